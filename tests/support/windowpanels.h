#pragma once

// The main window's band columns and channel strips found by what they show, so that a test
// reaches a field where the user sees it, whatever the order the window built them in.

#include "mainwindow/channel/ch_outroute.h"
#include "mainwindow/eq/outeqcontrols.h"

#include <QWidget>

#include <algorithm>

// The column showing `band`, or null.
inline OutEQControls *bandColumn(const QWidget *window, int band)
{
    const auto columns = window->findChildren<OutEQControls *>();
    const auto found = std::find_if(columns.begin(), columns.end(),
                                    [band](OutEQControls *c) { return c->shownBand() == band; });
    return found == columns.end() ? nullptr : *found;
}

// The strip of output `channel`, or null.
inline CH_OutRoute *channelStrip(const QWidget *window, int channel)
{
    const auto strips = window->findChildren<CH_OutRoute *>();
    const auto found = std::find_if(strips.begin(), strips.end(),
                                    [channel](CH_OutRoute *s) { return s->outputChannel() == channel; });
    return found == strips.end() ? nullptr : *found;
}
