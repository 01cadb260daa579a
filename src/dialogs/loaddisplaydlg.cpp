#include "loaddisplaydlg.h"

LoadDisplayDlg::LoadDisplayDlg(QWidget *parent)
    : QDialog(parent)
{
}
