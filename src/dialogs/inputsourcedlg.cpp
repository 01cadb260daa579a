#include "dialogs/inputsourcedlg.h"

InputSourceDlg::InputSourceDlg(QWidget *parent)
    : QWidget(parent)
{
}

void InputSourceDlg::RefreshFromModel()
{
}

void InputSourceDlg::RetranslateTexts()
{
}

void InputSourceDlg::refreshFromModel()
{
    RefreshFromModel();
}

void InputSourceDlg::retranslate()
{
    RetranslateTexts();
}
