#pragma once

// The "选项" button of the top bar. Its menu switches the interface language, opens the advanced
// settings, the firmware update, the power-on source and the about box, and asks the processor
// for a factory reset.

#include "widgets/editorpanel.h"

#include <QPointer>
#include <QPushButton>

class QAction;
class QDialog;
class QMenu;
class QTimer;

class OptionsMenuBtn : public QPushButton, public EditorPanel {
    Q_OBJECT

public:
    explicit OptionsMenuBtn(QWidget *parent = nullptr);

    void refreshFromModel() override;
    void retranslate() override;

    void retranslateMenu();
    // Runs the firmware dialog modally and deletes it afterwards. The dialog announces the
    // prepared firmware with its signal openProcess().
    void runUpgradeDialog(QDialog *dialog);

public slots:
    void popupmenu();
    void ResetFactoryFunc();
    void ShowAboutDlg();
    void On_Open_DefaultSource_Dlg();
    void On_Open_Language_Dlg();
    void On_Open_Advanced_Dlg();
    void On_Open_Upgrade_Dlg();
    void SLOT_Show_UpgradeProcess();

private:
    void buildMenu();

    QMenu *menu;
    QAction *languageAction;
    QAction *advancedAction;
    QAction *upgradeAction;
    QAction *factoryResetAction;
    QAction *bootSourceAction;
    QAction *aboutAction;
    // Guarded: the dialog may be gone before its close timer runs out.
    QPointer<QDialog> upgradeDialog;
    QTimer *upgradeCloseTimer;
};
