#include "mainwindow/eq/outeqcontrols.h"

OutEQControls::OutEQControls(QWidget *parent)
    : QWidget(parent), channel(0), band(0)
{
}

void OutEQControls::setBand(int shown)
{
    band = shown;
}

void OutEQControls::refreshBand()
{
}

void OutEQControls::setFreqQEditable(bool)
{
}

void OutEQControls::setHighlighted(bool)
{
}

void OutEQControls::focusGainSpin()
{
}

void OutEQControls::updateBypassButton()
{
}
