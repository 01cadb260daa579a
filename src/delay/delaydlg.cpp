#include "delay/delaydlg.h"

#include "model/devicemodel.h"

DelayDlg::DelayDlg(QWidget *parent)
    : QDialog(parent)
{
    // A child panel, not a window of its own, whatever its base class.
    setWindowFlags(Qt::Widget | Qt::FramelessWindowHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint);
    delayDlgInstance = this;
}

DelayDlg::~DelayDlg()
{
    if (delayDlgInstance == this)
        delayDlgInstance = nullptr;
}

void DelayDlg::BindPositionButtons()
{
}

void DelayDlg::RetranslateDelayDlg()
{
}

void DelayDlg::refreshFromModel()
{
    BindPositionButtons();
}

void DelayDlg::retranslate()
{
    RetranslateDelayDlg();
}
