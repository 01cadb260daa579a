#include "dialogs/mixinputdlg.h"

MixInputDlg::MixInputDlg(QWidget *parent)
    : QDialog(parent)
{
    // A child panel of the main window: the hints, but no window type of its own.
    setWindowFlags(Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setObjectName(QStringLiteral("MixInputDlg"));
}

void MixInputDlg::InitMixData()
{
}

void MixInputDlg::RetranslateTexts()
{
}

void MixInputDlg::refreshFromModel()
{
    InitMixData();
}

void MixInputDlg::retranslate()
{
    RetranslateTexts();
}
