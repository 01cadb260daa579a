#include "dialogs/mcupresetdlg.h"

MCUPresetDlg::MCUPresetDlg(QWidget *parent)
    : QWidget(parent)
{
}

void MCUPresetDlg::RetranslateTexts()
{
}
