#include "mainwindow/eq/outeqcontrols.h"

#include "model/devicemodel.h"

#include <QMutexLocker>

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

void OutEQControls::refreshFromModel()
{
    bool graphic;
    {
        QMutexLocker locker(&commLock);
        graphic = workingImage.outputs[currentOutputChannel].geqMode != 0;
    }
    channel = currentOutputChannel;
    refreshBand();
    setFreqQEditable(!graphic);
}

void OutEQControls::retranslate()
{
}

QList<NumSpin *> OutEQControls::focusFields(bool) const
{
    return {};
}
