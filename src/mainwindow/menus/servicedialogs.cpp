/*
 * Builds the firmware and power-on source dialogs; having no parent, each must be deleted by its
 * caller.
 */
#include "mainwindow/menus/servicedialogs.h"

#include "dialogs/defaultsourcedlg.h"
#include "dialogs/upgradedlg.h"

QDialog *createUpgradeDialog()
{
    return new UpgradeDlg(nullptr);
}

QDialog *createDefaultSourceDialog()
{
    return new DefaultSourceDlg(nullptr);
}
