#include "delay/newdelaydlg.h"

NewDelayDlg::NewDelayDlg(QWidget *parent)
    : QDialog(parent)
{
    setWindowFlags(Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
}
