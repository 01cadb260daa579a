/*
 * Drives the editor window through a fixed sequence of states and has shooter capture every
 * window, menu and box, then saves the pictures and a contact sheet per language. run shoots the
 * unconnected window, connects, shoots every state in Chinese, switches to English, shoots again
 * and then the disconnect. Each shoot call gets a trigger, a finder that returns the window to
 * grab or null when there is none yet, and optionally a step that ends it and a step run on it
 * before the grab. Each step puts back the focus, mixer, lock, links and EQ mode it changed, so
 * later steps find the window as expected.
 */
#include "scenario.h"

#include "contactsheet.h"

#include "dialogs/upgradeprocessdlg.h"
#include "link/transportstate.h"
#include "link/upgradestate.h"
#include "mainwindow/menus/optionsmenubtn.h"
#include "mainwindow/menus/setlanguage.h"
#include "mainwindow/shell/korrin.h"
#include "model/devicemodel.h"
#include "widgets/numspin.h"
#include "widgets/qmsgbox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QMutexLocker>
#include <QPushButton>
#include <QRegExp>

#include <cstdio>

namespace {

template <typename W = QWidget>
W *child(QWidget *parent, const char *name)
{
    // Searches all descendants by object name; the type defaults to QWidget.
    return parent->findChild<W *>(QLatin1String(name));
}

// Pressed without the mouse: a synthetic click right after a menu closed may be taken for the
// press that closed it, or for a double click.
void click(QWidget *widget)
{
    // click() emits the button's pressed, released and clicked signals without sending any mouse
    // events.
    qobject_cast<QAbstractButton *>(widget)->click();
}

QString translated(const char *context, const char *text)
{
    return QCoreApplication::translate(context, text);
}

// Types the password into the open password dialog and confirms it: locks or unlocks the data.
void confirmPassword(QWidget *dialog)
{
    // Locking and unlocking both use this one fixed text.
    child<QLineEdit>(dialog, "QEdit_Encry")->setText(QStringLiteral("135790"));
    click(child(dialog, "QB_next"));
}

} // namespace

void Scenario::run(const QString &folder)
{
    // Creates the folder and any missing parents; an existing folder is fine.
    QDir().mkpath(folder);
    shooter.grab(QStringLiteral("main window, not connected"), &window);
    // The read-out runs under the loading overlay; its picture is taken on the way.
    shooter.shoot(QStringLiteral("loading overlay"),
                  [this] { QMetaObject::invokeMethod(&window, "SLOT_AutoConnectUSB"); },
                  [] { return WindowShooter::visibleTopLevel("LoadDisplayDlg"); }, nullptr, nullptr,
                  400);
    // Waits for the connection to finish and for the overlay to close before any connected state
    // is shot.
    WindowShooter::waitFor([] { return deviceConnected.load(); });
    WindowShooter::waitFor([] { return !WindowShooter::visibleTopLevel("LoadDisplayDlg"); });
    shootLanguage();
    // save also clears the shots, so the English pass starts with an empty list.
    save(folder, QStringLiteral("chinese"), QStringLiteral("Tarsel in Chinese"));

    language = 1;
    // Sets both the language global and the translator. settle gives the retranslated widgets time
    // to repaint.
    languageInstance()->setLanguage(1);
    WindowShooter::settle(300);
    shootLanguage();
    // With the device connected, the USB button disconnects it; the box it shows is captured, then
    // the window and file menu in their unconnected look.
    shooter.shoot(QStringLiteral("disconnected by the USB button"),
                  [this] { click(child(&window, "QBtn_LinkUSB")); },
                  [] { return WindowShooter::visibleTopLevel("QMsgBox"); });
    shooter.grab(QStringLiteral("main window, not connected"), &window);
    shootMenu(QStringLiteral("file menu, not connected"), child(&window, "QB_File_Menu"));
    save(folder, QStringLiteral("english"), QStringLiteral("Tarsel in English"));
}

void Scenario::shootLanguage()
{
    shootMainWindow();
    shootMenus();
    shootDialogs();
    shootMessageBoxes();
    shootLockedWindow();
    shootEditedWindow();
}

void Scenario::shootMainWindow()
{
    shooter.grab(QStringLiteral("main window, connected"), &window);
    // A focused value field beside one that has just lost the focus; without a window manager
    // the window is made the active one by hand.
    QApplication::setActiveWindow(&window);
    child<NumSpin>(&window, "QSpin_CH_Gain")->setFocus();
    // Focusing gain first and then frequency shows gain in the state of just having lost the
    // focus.
    child<NumSpin>(&window, "QSpin_Freq")->setFocus();
    shooter.grab(QStringLiteral("main window, a band frequency focused"), &window);
    // Takes the focus off the frequency field so later pictures don't show it focused.
    window.setFocus();

    click(child(&window, "QBtn_Mixer"));
    shooter.grab(QStringLiteral("main window with the mixer"), &window);
    // A second click hides the mixer again.
    click(child(&window, "QBtn_Mixer"));
}

void Scenario::shootMenus()
{
    shootMenu(QStringLiteral("file menu"), child(&window, "QB_File_Menu"));
    shootMenu(QStringLiteral("options menu"), child(&window, "QB_Option_Menu"));
    shootMenu(QStringLiteral("channel-type menu"), child(&window, "QB_CH_TypeName"));
    shootTypeSubMenu();
    auto *link = child(&window, "QBtn_Link");
    // The link menu opens through the button's slot being invoked, not through a click.
    shooter.shoot(QStringLiteral("link menu"),
                  [link] { QMetaObject::invokeMethod(link, "slotTimerTimeOut"); },
                  WindowShooter::activePopup, WindowShooter::closePopups);
    shootComboPopup(QStringLiteral("crossover slope list"), "QComBox_HiOct");
    shootComboPopup(QStringLiteral("crossover type list"), "QComBox_LoType");
    shootComboPopup(QStringLiteral("input source list"), "Qcom_InputSource");
    shootComboPopup(QStringLiteral("delay unit list"), "QCOMBOX_DelayUint");
}

// With an item under the pointer: the second, unless it opens a sub-menu.
void Scenario::shootMenu(const QString &name, QWidget *button)
{
    shooter.shoot(name, [button] { click(button); }, WindowShooter::activePopup,
                  WindowShooter::closePopups, [](QWidget *popup) {
                      auto *menu = qobject_cast<QMenu *>(popup);
                      if (!menu || menu->actions().size() < 2)
                          return;
                      QAction *second = menu->actions().at(1);
                      // A menu with fewer than two items is left as it is.
                      menu->setActiveAction(second->menu() ? menu->actions().first() : second);
                  });
}

// The front speakers' sub-menu, with its section titles.
void Scenario::shootTypeSubMenu()
{
    auto *typeButton = child(&window, "QB_CH_TypeName");
    // The finder gets called until it returns a window. While the top popup's second item carries
    // a sub-menu, it opens that sub-menu beside the item and returns null. A popup whose second
    // item is missing or has no sub-menu is returned for the picture.
    const auto subMenu = []() -> QWidget * {
        auto *menu = qobject_cast<QMenu *>(WindowShooter::activePopup());
        if (!menu)
            return nullptr;
        QAction *front = menu->actions().value(1);
        if (!front || !front->menu())
            return menu;
        if (!front->menu()->isVisible()) {
            menu->setActiveAction(front);
            // Placed at the item's top-right corner, mapped to global coordinates.
            front->menu()->popup(menu->mapToGlobal(menu->actionGeometry(front).topRight()));
        }
        return nullptr;
    };
    shooter.shoot(QStringLiteral("channel-type menu, front"), [typeButton] { click(typeButton); },
                  subMenu, WindowShooter::closePopups);
}

void Scenario::shootComboPopup(const QString &name, const char *comboName)
{
    auto *combo = child<QComboBox>(&window, comboName);
    // Combo popups are opened and closed through the combo's own calls rather than closePopups.
    shooter.shoot(name, [combo] { combo->showPopup(); }, WindowShooter::activePopup,
                  [combo](QWidget *) { combo->hidePopup(); });
}

void Scenario::shootDialogs()
{
    const auto topLevel = [](const char *className) {
        // Captures a pointer to a string literal, which stays valid for the whole run.
        return [className] { return WindowShooter::visibleTopLevel(className); };
    };
    auto *options = child<OptionsMenuBtn>(&window, "QB_Option_Menu");

    shooter.shoot(QStringLiteral("delay dialog"),
                  [this] { QMetaObject::invokeMethod(&window, "SLOT_Show_NewDelayDlg"); },
                  topLevel("NewDelayDlg"));
    // The noise field has just lost the focus to the attenuation field.
    shooter.shoot(QStringLiteral("advanced dialog, attenuation focused"),
                  [this] { window.openAdvancedDialog(); }, topLevel("AdvDlg"),
                  WindowShooter::rejectWindow, [](QWidget *dialog) {
                      // Noise is focused first so that it shows the state of just having lost the
                      // focus to attenuation.
                      child(dialog, "QSpin_noise")->setFocus();
                      child(dialog, "QSpin_MainSourceDec")->setFocus();
                  });
    shooter.shoot(QStringLiteral("power-on source dialog"),
                  [options] { options->On_Open_DefaultSource_Dlg(); }, topLevel("DefaultSourceDlg"));
    shooter.shoot(QStringLiteral("about box"), [options] { options->ShowAboutDlg(); },
                  topLevel("AboutDlg"));
    shooter.shoot(QStringLiteral("firmware dialog"), [options] { options->On_Open_Upgrade_Dlg(); },
                  topLevel("UpgradeDlg"));
    // The progress window as a transfer of 200 frames shows it after 74 of them; no firmware
    // connection is made.
    shooter.shoot(QStringLiteral("firmware progress window"),
                  [] {
                      {
                          // The total step count is written under commLock.
                          QMutexLocker locker(&commLock);
                          upgradeTotalSteps = 200;
                      }
                      UpgradeProcessDlg progress(nullptr);
                      progress.setHexPersent(74);
                      // exec() runs a modal loop until something closes the dialog, so the
                      // stack-allocated dialog lives as long as it is shown.
                      progress.exec();
                  },
                  topLevel("UpgradeProcessDlg"));

    // The device-preset dialog is modeless; the name dialog opens from its store mode.
    shooter.shoot(QStringLiteral("device presets, recall"),
                  [this] { click(child(&window, "QB_Read_MCUPreset")); },
                  topLevel("MCUPreset_Load_Save_Dlg"), nullptr);
    shooter.shoot(QStringLiteral("device presets, store"),
                  [this] { click(child(&window, "QB_Write_MCUPreset")); },
                  topLevel("MCUPreset_Load_Save_Dlg"), nullptr);
    QWidget *presets = WindowShooter::visibleTopLevel("MCUPreset_Load_Save_Dlg");
    // If the presets dialog is not visible, the name dialog shot is skipped.
    if (presets) {
        shooter.shoot(QStringLiteral("preset name dialog"),
                      [presets] { click(child(presets, "QB_UserID2")); }, topLevel("SaveDlg"));
        presets->close();
    }

    // The toolkit's file dialog under the program's sheet.
    shooter.shoot(QStringLiteral("scene file dialog"),
                  [this] { QMetaObject::invokeMethod(child(&window, "QB_File_Menu"), "OnOpenSiglePreset"); },
                  topLevel("QFileDialog"));

    // The toolkit's own box, which a value field shows for a value outside its range.
    shooter.shoot(QStringLiteral("data error box"),
                  [] {
                      NumSpin field;
                      field.setValueRange(0, 10);
                      // 20 is outside the range 0–10, so the field shows the toolkit's box, found
                      // as the active modal window.
                      field.setCheckedValue(20);
                  },
                  WindowShooter::activeModal);
}

void Scenario::shootMessageBoxes()
{
    struct Box {
        const char *name;
        const char *context;
        const char *text;
        int kind;
        int buttons;
    };
    // Each row holds the picture name, the translation context and source text, the box kind and
    // the button set.
    static const Box boxes[] = {
        {"message, warning, yes/no", "OptionsMenuBtn", "是否恢复出厂设置？", MsgBoxKind::Warning,
         MsgBoxButtons::YesNo},
        {"message, information, ok", "Korrin", "数据已加密", MsgBoxKind::Information,
         MsgBoxButtons::OkOnly},
        {"message, error, ok/cancel", "SaveDlg", "字符长度错误！", MsgBoxKind::Error,
         MsgBoxButtons::OkCancel},
        {"message, firmware failed", "Korrin", "固件更新失败", MsgBoxKind::UpgradeFailed,
         MsgBoxButtons::OkOnly},
        {"message, firmware done", "Korrin", "固件更新完成！", MsgBoxKind::UpgradeSucceeded,
         MsgBoxButtons::OkOnly},
        {"message, USB disconnected", "Korrin", "USB连接已断开！", MsgBoxKind::UsbDisconnected,
         MsgBoxButtons::OkOnly},
        {"message, clear/default/cancel", "Korrin", "输出配置清空或恢复默认",
         MsgBoxKind::Information, MsgBoxButtons::ClearDefaultCancel},
        {"message, ignore/ok/cancel", "Korrin", "确认重置所有均衡？", MsgBoxKind::Warning,
         MsgBoxButtons::IgnoreOkCancel},
        {"message, exit", "Korrin", "USB连接已断开！", MsgBoxKind::Warning,
         MsgBoxButtons::ExitOnly},
    };
    for (const Box &box : boxes) {
        // Translated at run time, so the same table gives the English texts in the second pass.
        // translate returns the source text when no translation matches.
        const QString text = translated(box.context, box.text);
        shooter.shoot(QString::fromUtf8(box.name),
                      [text, box] { showMsgBox(text, box.kind, box.buttons, 0); },
                      [] { return WindowShooter::visibleTopLevel("QMsgBox"); });
    }
}

void Scenario::shootLockedWindow()
{
    const auto passwordDialog = [] { return WindowShooter::visibleTopLevel("EncryPwd_Dlg"); };
    const auto openPassword = [this] { click(child(&window, "QBtn_entry")); };
    shooter.shoot(QStringLiteral("password dialog, lock"), openPassword, passwordDialog,
                  confirmPassword);
    // The lock is only grabbed once the flag shows the data locked. The unlock below waits for the
    // flag to clear, and settle lets the window repaint.
    WindowShooter::waitFor([] { return dataLocked != 0; });
    shooter.grab(QStringLiteral("main window, locked"), &window);
    // The buttons below the top bar answer with a box instead.
    shooter.shoot(QStringLiteral("locked: the mixer button's answer"),
                  [this] { click(child(&window, "QBtn_Mixer")); },
                  [] { return WindowShooter::visibleTopLevel("QMsgBox"); });
    shooter.shoot(QStringLiteral("password dialog, unlock"), openPassword, passwordDialog,
                  confirmPassword);
    WindowShooter::waitFor([] { return dataLocked == 0; });
    WindowShooter::settle(300);
}

// Linked channels, a solo channel and the graphic EQ, whose band frequencies are not editable.
void Scenario::shootEditedWindow()
{
    // Linked first, then solo, then GEQ; these are undone in reverse order after the picture.
    linkFirstStrips(1);
    auto *solo = child<QAbstractButton>(&window, "QRbtn_Solo");
    solo->click();
    switchEqMode(QStringLiteral("question, PEQ to GEQ"));
    shooter.grab(QStringLiteral("main window, GEQ, channels 1 and 2 linked, 1 solo"), &window);
    switchEqMode(QStringLiteral("question, GEQ to PEQ"));
    solo->click();
    linkFirstStrips(0);
}

// As the link menu's rows do it: the menu announces the chosen row.
void Scenario::linkFirstStrips(int group)
{
    const QList<QPushButton *> links = window.findChildren<QPushButton *>(QStringLiteral("QBtn_Link"));
    for (int strip = 0; strip < 2; ++strip) {
        auto *menu = links.at(strip)->findChild<QMenu *>(QStringLiteral("QMenu_LinkBtn"));
        for (QAction *row : menu->actions()) {
            // Each link-menu row carries its group number in its data. Emitting triggered with the
            // matching row acts like picking it, and group 0 undoes the link.
            if (row->data().toInt() == group)
                QMetaObject::invokeMethod(menu, "triggered", Q_ARG(QAction *, row));
        }
    }
    // Called after both strips change, to refresh the display of the current link group.
    window.highlightCurrentLinkGroup();
}

void Scenario::switchEqMode(const QString &name)
{
    // Switching the EQ mode asks first; the box is grabbed and then confirmed with its QB_next
    // button.
    shooter.shoot(name, [this] { click(child(&window, "QBtn_PEQ_GEQ")); },
                  [] { return WindowShooter::visibleTopLevel("QMsgBox"); },
                  [](QWidget *box) { click(child(box, "QB_next")); });
}

void Scenario::save(const QString &folder, const QString &tag, const QString &title)
{
    const QString shotFolder = folder + QLatin1Char('/') + tag;
    QDir().mkpath(shotFolder);
    int number = 0;
    for (const auto &shot : shooter.shots()) {
        QString file = shot.first;
        // Each run of characters other than letters and digits becomes one hyphen: "main window,
        // not connected" turns into "main-window-not-connected".
        file.replace(QRegExp(QStringLiteral("[^A-Za-z0-9]+")), QStringLiteral("-"));
        // A two-digit number with a leading zero, such as "07", keeps the files in shot order when
        // sorted by name.
        shot.second.save(QStringLiteral("%1/%2-%3.png")
                             .arg(shotFolder)
                             .arg(++number, 2, 10, QLatin1Char('0'))
                             .arg(file));
    }
    const QString sheetPath = QStringLiteral("%1/contact-sheet-%2.png").arg(folder, tag);
    // The sheet is 2640 pixels wide and saved beside the language folder as
    // contact-sheet-<tag>.png.
    composeContactSheet(title, shooter.shots(), 2640).save(sheetPath);
    std::printf("%s: %d windows\n", qPrintable(sheetPath), int(shooter.shots().size()));
    // Clearing the shots keeps this language's pictures out of the next pass.
    shooter.clear();
}

