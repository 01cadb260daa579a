#include "mainwindow/menus/servicedialogs.h"

QDialog *createUpgradeDialog()
{
    return nullptr;     // the firmware dialog: return new UpgradeDlg(nullptr);
}

QDialog *createDefaultSourceDialog()
{
    return nullptr;     // the power-on source dialog: return new DefaultSourceDlg(nullptr);
}
