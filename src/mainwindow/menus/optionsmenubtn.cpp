/*
 * Options button of the top bar: a click pops a menu under it whose six actions each call one
 * slot, with texts set by retranslateMenu. The firmware dialog runs modally through
 * runUpgradeDialog. Its openProcess signal, queued, reaches SLOT_Show_UpgradeProcess, which shows
 * the progress and starts a single-shot timer that closes the dialog a second later. After exec
 * the timer is stopped and the dialog deleted later. A factory reset is confirmed, then checked
 * against the connection and the jobs under commLock before its job begins.
 */
#include "mainwindow/menus/optionsmenubtn.h"

#include "dialogs/aboutdlg.h"
#include "link/scenejobs.h"
#include "link/transportstate.h"
#include "mainwindow/menus/servicedialogs.h"
#include "mainwindow/menus/setlanguage.h"
#include "model/devicemodel.h"
#include "widgets/mainwindowseam.h"
#include "widgets/qmsgbox.h"
#include "widgets/scenejobrefusal.h"

#include <QAction>
#include <QDialog>
#include <QMenu>
#include <QMutexLocker>
#include <QSettings>
#include <QTimer>

#include <memory>

namespace {

// Delay between the progress being shown and the firmware dialog being closed.
constexpr int upgradeCloseMs = 1000;
constexpr int notFoundMs = 2200;

} // namespace

OptionsMenuBtn::OptionsMenuBtn(QWidget *parent)
    : QPushButton(parent),
      menu(nullptr),
      languageAction(nullptr),
      advancedAction(nullptr),
      upgradeAction(nullptr),
      factoryResetAction(nullptr),
      bootSourceAction(nullptr),
      aboutAction(nullptr),
      upgradeCloseTimer(new QTimer(this))
{
    setCursor(Qt::PointingHandCursor);
    upgradeCloseTimer->setObjectName(QStringLiteral("upgradeCloseTimer"));
    upgradeCloseTimer->setSingleShot(true);
    upgradeCloseTimer->setInterval(upgradeCloseMs);
    connect(upgradeCloseTimer, &QTimer::timeout, this, [this] {
        // The QPointer is null once the dialog is gone, so a late timeout closes nothing.
        if (upgradeDialog)
            upgradeDialog->close();
    });
    buildMenu();
}

void OptionsMenuBtn::buildMenu()
{
    menu = new QMenu(this);
    // Each action is owned by the button, appended to the menu in call order and wired to one
    // slot.
    const auto add = [this](void (OptionsMenuBtn::*slot)()) {
        auto *action = new QAction(this);
        menu->addAction(action);
        connect(action, &QAction::triggered, this, slot);
        return action;
    };
    languageAction = add(&OptionsMenuBtn::On_Open_Language_Dlg);
    advancedAction = add(&OptionsMenuBtn::On_Open_Advanced_Dlg);
    upgradeAction = add(&OptionsMenuBtn::On_Open_Upgrade_Dlg);
    factoryResetAction = add(&OptionsMenuBtn::ResetFactoryFunc);
    bootSourceAction = add(&OptionsMenuBtn::On_Open_DefaultSource_Dlg);
    aboutAction = add(&OptionsMenuBtn::ShowAboutDlg);
    // Called only once every action exists, since it sets the text of each.
    retranslateMenu();
    connect(this, &QPushButton::clicked, this, &OptionsMenuBtn::popupmenu);
}

void OptionsMenuBtn::retranslateMenu()
{
    // The language entry names the other language: "English" reads "中文" once in English.
    languageAction->setText(tr("English"));
    advancedAction->setText(tr("高级"));
    upgradeAction->setText(tr("固件更新"));
    factoryResetAction->setText(tr("恢复出厂设置"));
    bootSourceAction->setText(tr("开机默认音源"));
    aboutAction->setText(tr("关于"));
}

void OptionsMenuBtn::refreshFromModel()
{
}

void OptionsMenuBtn::retranslate()
{
    retranslateMenu();
}

void OptionsMenuBtn::popupmenu()
{
    // Opens at the button's bottom left corner and blocks until the menu closes.
    menu->exec(mapToGlobal(QPoint(0, height())));
}

void OptionsMenuBtn::ResetFactoryFunc()
{
    // Asks before anything else: a 0 answer ends here, before the connection is even checked.
    if (!showMsgBox(tr("是否恢复出厂设置？"), MsgBoxKind::Warning, MsgBoxButtons::YesNo, 0))
        return;
    if (!deviceConnected) {
        showMsgBox(tr("未找到设备！"), MsgBoxKind::Warning, MsgBoxButtons::OkOnly, notFoundMs);
        return;
    }
    if (SceneJobRefusal::refused())
        return;
    // The lock spans mayBegin, begin and raise, so no other job can begin between the check and
    // the start.
    QMutexLocker locker(&commLock);
    SceneJobs &jobs = sceneJobs();
    if (!jobs.mayBegin())
        return;
    jobs.begin(SceneJobs::Kind::FactoryReset);
    jobs.raise();
}

void OptionsMenuBtn::ShowAboutDlg()
{
    AboutDlg dialog(nullptr);
    dialog.exec();
}

void OptionsMenuBtn::On_Open_DefaultSource_Dlg()
{
    // The unique_ptr deletes the dialog after exec; a null dialog opens nothing.
    const std::unique_ptr<QDialog> dialog(createDefaultSourceDialog());
    if (dialog)
        dialog->exec();
}

void OptionsMenuBtn::On_Open_Language_Dlg()
{
    // Toggles 2 to 1 and anything else to 2: a stored 0 becomes 2.
    language = language == 2 ? 1 : 2;
    languageInstance()->setLanguage(language);
    // Recorded even when the translation could not be loaded and the texts stayed Chinese.
    QSettings settings(QString::fromLatin1(settingsOrganization),
                       QString::fromLatin1(settingsAppSetting));
    settings.setValue(QString::fromLatin1(settingsKeyLang), language);
}

void OptionsMenuBtn::On_Open_Advanced_Dlg()
{
    mainWindowInstance->openAdvancedDialog();
}

void OptionsMenuBtn::On_Open_Upgrade_Dlg()
{
    runUpgradeDialog(createUpgradeDialog());
}

void OptionsMenuBtn::runUpgradeDialog(QDialog *dialog)
{
    if (!dialog)
        return;
    // Kept so the close timer can reach the dialog while exec runs.
    upgradeDialog = dialog;
    // Queued: the slot runs from exec's event loop after the emit has returned, not inside the
    // dialog's own handler.
    connect(dialog, SIGNAL(openProcess()), this, SLOT(SLOT_Show_UpgradeProcess()),
            Qt::QueuedConnection);
    // Lets the deletion be skipped if the dialog was destroyed during exec.
    const QPointer<QDialog> alive(dialog);
    dialog->exec();
    // A close still pending belongs to this dialog, never to the next one.
    upgradeCloseTimer->stop();
    upgradeDialog = nullptr;
    if (alive)
        alive->deleteLater();
}

void OptionsMenuBtn::SLOT_Show_UpgradeProcess()
{
    // Restarts the countdown if it is already running, so the close always follows the latest
    // announcement by a second.
    upgradeCloseTimer->start();
    mainWindowInstance->showUpgradeProgress();
}
