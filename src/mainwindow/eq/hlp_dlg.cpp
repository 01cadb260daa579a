#include "mainwindow/eq/hlp_dlg.h"

HLP_Dlg::HLP_Dlg(QWidget *parent)
    : QWidget(parent)
{
}

void HLP_Dlg::refreshCrossover()
{
}

void HLP_Dlg::showFilterHandleValue(int)
{
}

void HLP_Dlg::retranslateCrossover()
{
}

void HLP_Dlg::refreshFromModel()
{
    refreshCrossover();
}

void HLP_Dlg::retranslate()
{
    retranslateCrossover();
}

QList<NumSpin *> HLP_Dlg::focusFields(bool) const
{
    return {};
}
