#include "dialogs/mcupresetdlg.h"

MCUPresetDlg::MCUPresetDlg(QWidget *parent)
    : QWidget(parent)
{
}

void MCUPresetDlg::RetranslateTexts()
{
}

void MCUPresetDlg::refreshFromModel()
{
}

void MCUPresetDlg::retranslate()
{
    RetranslateTexts();
}
