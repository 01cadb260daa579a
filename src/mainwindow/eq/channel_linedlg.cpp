#include "mainwindow/eq/channel_linedlg.h"

Channel_LineDlg::Channel_LineDlg(QWidget *parent)
    : QWidget(parent)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("Channel_LineDlg"));
}

void Channel_LineDlg::retranslate()
{
}

void Channel_LineDlg::refreshFromModel()
{
}
