#include "dialogs/maingain_dlg.h"

MainGain_Dlg::MainGain_Dlg(QWidget *parent)
    : QWidget(parent)
{
}

void MainGain_Dlg::RefreshFromModel()
{
}

void MainGain_Dlg::RetranslateTexts()
{
}

void MainGain_Dlg::refreshFromModel()
{
    RefreshFromModel();
}

void MainGain_Dlg::retranslate()
{
    RetranslateTexts();
}

QList<NumSpin *> MainGain_Dlg::focusFields(bool) const
{
    return {};
}
