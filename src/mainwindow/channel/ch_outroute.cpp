#include "mainwindow/channel/ch_outroute.h"

CH_OutRoute::CH_OutRoute(QWidget *parent)
    : QWidget(parent), channel(0)
{
}

void CH_OutRoute::setChannel(int outputChannel)
{
    channel = outputChannel;
}

void CH_OutRoute::refreshStrip()
{
}

void CH_OutRoute::refreshPhaseSpin()
{
}

void CH_OutRoute::refreshChannelType()
{
}

void CH_OutRoute::setSelected(bool)
{
    update();
}

void CH_OutRoute::setTypeLocked(bool)
{
}

void CH_OutRoute::repaintLinkButton()
{
}

void CH_OutRoute::applyDelayUnit()
{
}

void CH_OutRoute::retranslateStrip()
{
}

void CH_OutRoute::refreshFromModel()
{
    refreshStrip();
}

void CH_OutRoute::retranslate()
{
    retranslateStrip();
}

QList<NumSpin *> CH_OutRoute::focusFields(bool) const
{
    return {};
}
