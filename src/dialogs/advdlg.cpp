#include "dialogs/advdlg.h"

AdvDlg::AdvDlg(QWidget *parent)
    : QDialog(parent)
{
    setWindowFlags(Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
}
