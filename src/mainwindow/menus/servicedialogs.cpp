#include "mainwindow/menus/servicedialogs.h"

#include "dialogs/defaultsourcedlg.h"

QDialog *createUpgradeDialog()
{
    return nullptr;     // the firmware dialog: return new UpgradeDlg(nullptr);
}

QDialog *createDefaultSourceDialog()
{
    return new DefaultSourceDlg(nullptr);
}
