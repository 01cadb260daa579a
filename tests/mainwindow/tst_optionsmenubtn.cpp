// The options menu in the main window, against the simulated processor in virtual link time: its
// entries in both languages, the language switch and what it turns into English, the toolkit's
// own file dialog in the language chosen, the factory
// reset with and without a processor, the dialogs it opens, and the firmware dialog's close a
// second after the firmware is ready.
//
// One main window serves every test: building it costs most of the time a test takes. Each test
// starts with the window disconnected, the model and the processor at their defaults and the
// texts in Chinese.

#include "link/datacommunication.h"
#include "link/framequeue.h"
#include "link/linkclock.h"
#include "link/transportstate.h"
#include "link/upgradestate.h"
#include "mainwindow/menus/optionsmenubtn.h"
#include "mainwindow/menus/presetfilebtn.h"
#include "mainwindow/menus/servicedialogs.h"
#include "mainwindow/menus/setlanguage.h"
#include "mainwindow/channel/ch_outroute.h"
#include "mainwindow/connection/deviceconnection.h"
#include "mainwindow/shell/korrin.h"
#include "dialogs/upgradedlg.h"
#include "model/conversions.h"
#include "model/devicemodel.h"
#include "widgets/numspin.h"
#include "simulator/simulatedhidbackend.h"
#include "widgets/mypushbutton.h"
#include "widgets/theme.h"
#include "fakemainwindow.h"
#include "gatedlinkclock.h"
#include "linkidle.h"
#include "loadingoverlay.h"
#include "msgboxanswer.h"
#include "simulatedsession.h"
#include "../dialogs/dialogtesttools.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QMutexLocker>
#include <QPointer>
#include <QScopeGuard>
#include <QSettings>
#include <QSignalSpy>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

const QString processorPath = QStringLiteral("sim-1:1.0");

enum Entry { Language, Advanced, Upgrade, FactoryReset, BootSource, About };

// Closes each modal dialog other than a message box as it opens, from inside its own loop, and
// records what it was.
class ModalCloser : public QObject {
public:
    struct Seen {
        QString className;
        bool parentless = false;
    };

    ModalCloser() { qApp->installEventFilter(this); }
    ~ModalCloser() override { qApp->removeEventFilter(this); }

    QVector<Seen> seen;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Show)
            return false;
        auto *dialog = qobject_cast<QDialog *>(watched);
        // Also a dialog that its flags made a child of its parent: it runs modally all the same.
        if (!dialog || !dialog->isModal() || qobject_cast<QMsgBox *>(dialog))
            return false;
        seen.append({ QLatin1String(dialog->metaObject()->className()), !dialog->parentWidget() });
        // Shown by exec(), whose loop runs next: the close comes from there.
        QTimer::singleShot(0, dialog, &QWidget::close);
        return false;
    }
};

// Clicks `button` and, once `menu` has dropped down, runs `look` from inside the menu's loop and
// closes the menu. False when the menu never showed.
bool clickAndLook(QWidget *button, QMenu *menu, const std::function<void()> &look)
{
    bool shown = false;
    const QMetaObject::Connection showing = QObject::connect(menu, &QMenu::aboutToShow, menu, [&] {
        // Before the menu is placed and shown; the menu's loop, which runs the timer, comes after.
        QTimer::singleShot(0, menu, [&] {
            shown = menu->isVisible();
            look();
            menu->close();
        });
    });
    QTest::mouseClick(button, Qt::LeftButton);
    QObject::disconnect(showing);
    return shown;
}

int storedLanguage()
{
    const QSettings settings(QString::fromLatin1(settingsOrganization),
                             QString::fromLatin1(settingsAppSetting));
    return settings.value(QString::fromLatin1(settingsKeyLang), 0).toInt();
}

QStringList entryTexts(const QMenu *menu)
{
    QStringList texts;
    const QList<QAction *> actions = menu->actions();
    for (const QAction *action : actions)
        texts << action->text();
    return texts;
}

bool anyWindowOf(const char *className)
{
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget *window : windows) {
        if (window->inherits(className))
            return true;
    }
    return false;
}

} // namespace

// What the firmware dialog does at the end of its preparation, and no more.
class StandInUpgradeDlg : public QDialog {
    Q_OBJECT

signals:
    void openProcess();
};

Q_DECLARE_METATYPE(Entry)

class TestOptionsMenuBtn : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void entriesAndTheWindowInBothLanguages();
    void languageToggledTwice();
    void toolkitDialogsSpeakTheChosenLanguage_data();
    void toolkitDialogsSpeakTheChosenLanguage();

    void factoryReset_data();
    void factoryReset();
    void factoryResetShowsWhatTheProcessorHolds();

    void dialogEntries_data();
    void dialogEntries();

    void upgradeDialogClosesASecondAfterTheFirmwareIsReady();
    void upgradeDialogGoneBeforeItsClose();

private:
    OptionsMenuBtn *options() const;
    QMenu *menu() const { return options()->findChild<QMenu *>(); }
    QAction *entry(Entry which) const { return menu()->actions().at(which); }
    DeviceConnection *connection() const { return mainWindow->findChild<DeviceConnection *>(); }
    void connectAndReadOut();

    GatedLinkClock *clock = nullptr;
    SimulatedHidBackend *backend = nullptr;
    SimulatedProcessor *processor = nullptr;
    std::unique_ptr<Korrin> mainWindow;
    OverlayFadeFinisher fadeFinisher;
};

void TestOptionsMenuBtn::initTestCase()
{
    applyTheme(currentThemeId);
    // The screen is compared before and after: no blinking text cursor may tell them apart.
    QApplication::setCursorFlashTime(0);
    processor = &startSimulatedSession(clock, backend, processorPath);
    language = 2;
    languageInstance()->setLanguage(2);
    fadeFinisher.start();
    mainWindow = std::make_unique<Korrin>();
    mainWindow->show();
    QVERIFY(QTest::qWaitForWindowExposed(mainWindow.get()));
}

void TestOptionsMenuBtn::init()
{
    const SimulatedProcessor factory;
    processor->setScene(factory.scene());
    processor->setSystem(factory.system());
    for (int g = 1; g <= userPresetCount; ++g)
        processor->setPreset(g, factory.preset(g));
    {
        QMutexLocker locker(&commLock);
        resetDeviceModel();
        lowerRequestFlags();
        clearFrameQueues();
    }
    mainWindow->refreshFromModel(false);
}

void TestOptionsMenuBtn::cleanup()
{
    // Every test leaves its connection idle: a box here would tell of a request cut off.
    BoxRecorder recorder;
    const QPointer<DataCommunication> worker = connection()->currentWorker();
    connection()->disconnectDevice(false);
    QVERIFY(!deviceConnected);
    // The worker deletes itself once its thread has ended.
    QTRY_VERIFY_WITH_TIMEOUT(!worker, 10000);
    QCOMPARE(recorder.texts(), QStringList());
    language = 2;
    languageInstance()->setLanguage(2);
}

void TestOptionsMenuBtn::cleanupTestCase()
{
    runExitPath();
    mainWindow.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    fadeFinisher.stop();
    setHidBackend(nullptr);
    setLinkClock(nullptr);
    delete backend;
    delete clock;
    backend = nullptr;
    processor = nullptr;
    clock = nullptr;
}

OptionsMenuBtn *TestOptionsMenuBtn::options() const
{
    return mainWindow->findChild<OptionsMenuBtn *>(QStringLiteral("QB_Option_Menu"));
}

// Until the read-out has ended and its overlay has gone.
void TestOptionsMenuBtn::connectAndReadOut()
{
    QSignalSpy readOut(connection(), &DeviceConnection::readOutFinished);
    QMetaObject::invokeMethod(mainWindow.get(), "SLOT_AutoConnectUSB");
    QVERIFY(deviceConnected);
    QTRY_COMPARE_WITH_TIMEOUT(readOut.count(), 1, 10000);
    QTRY_VERIFY(loadingOverlay()->isHidden());
}

// The buttons' own texts are drawn, not shown by the toolkit: a button shows the texts of the
// language when it looks exactly as it does with those texts set by hand.
static bool showsTexts(myPushButton *button, const QString &text, const QString &selected)
{
    const auto faces = [button] {
        const bool was = button->selectState();
        button->setSelectState(false, false);
        const QImage normal = button->grab().toImage();
        button->setSelectState(true, false);
        const QImage chosen = button->grab().toImage();
        button->setSelectState(was, false);
        return qMakePair(normal, chosen);
    };
    const auto shown = faces();
    button->setButtonTexts(text, selected);
    return faces() == shown;
}

void TestOptionsMenuBtn::entriesAndTheWindowInBothLanguages()
{
    QCOMPARE(entryTexts(menu()), (QStringList{ QStringLiteral("English"), QStringLiteral("高级"),
                                               QStringLiteral("固件更新"), QStringLiteral("恢复出厂设置"),
                                               QStringLiteral("开机默认音源"), QStringLiteral("关于") }));
    QVERIFY(mainWindow->grab().save(outputPath(QStringLiteral("mainwindow-chinese.png"))));

    // The menu drops down under the button's bottom-left corner (with the window where the small
    // offscreen screen leaves room for it).
    mainWindow->move(0, 0);
    QPoint shownAt;
    QVERIFY(clickAndLook(options(), menu(), [&] {
        shownAt = menu()->pos();
        menu()->grab().save(outputPath(QStringLiteral("optionsmenu-chinese.png")));
    }));
    QCOMPARE(shownAt, options()->mapToGlobal(QPoint(0, options()->height())));

    entry(Language)->trigger();
    QCOMPARE(language, 1);
    QCOMPARE(entryTexts(menu()), (QStringList{ QStringLiteral("中文"), QStringLiteral("Advanced"),
                                               QStringLiteral("Firmware update"),
                                               QStringLiteral("Restore factory settings"),
                                               QStringLiteral("Boot default source"),
                                               QStringLiteral("About") }));
    const QList<QAction *> fileEntries =
        mainWindow->findChild<PresetFileBtn *>()->findChild<QMenu *>()->actions();
    QCOMPARE(fileEntries.first()->text(), QStringLiteral("Load PC Preset"));
    QCOMPARE(mainWindow->findChild<QPushButton *>(QStringLiteral("QB_File_Menu"))->text(),
             QStringLiteral("File"));
    QCOMPARE(options()->text(), QStringLiteral("Option"));
    QCOMPARE(channelTypeNames[22], QStringLiteral("L-Subwoofer"));
    QVERIFY(mainWindow->grab().save(outputPath(QStringLiteral("mainwindow-english.png"))));
    QVERIFY(clickAndLook(options(), menu(), [this] {
        menu()->grab().save(outputPath(QStringLiteral("optionsmenu-english.png")));
    }));

    const auto button = [this](const char *name) {
        return mainWindow->findChild<myPushButton *>(QLatin1String(name));
    };
    QVERIFY(showsTexts(button("QBtn_LinkUSB"), QStringLiteral("Not connect"), QStringLiteral("Connected")));
    QVERIFY(showsTexts(button("QB_Reset_map"), QStringLiteral("Reset"), QString()));
    QVERIFY(showsTexts(button("QBtn_DelayDlg"), QStringLiteral("Delay "), QString()));
    QVERIFY(showsTexts(button("QBtn_Mixer"), QStringLiteral("Mixer "), QStringLiteral("EQ")));
    QVERIFY(showsTexts(button("QBtn_entry"), QStringLiteral("Encrypt"), QStringLiteral("Decrypt")));
    // The test itself tells a wrong text.
    QVERIFY(!showsTexts(button("QB_Reset_map"), QStringLiteral("重置"), QString()));
    button("QB_Reset_map")->setButtonTexts(QStringLiteral("Reset"), QString());

    entry(Language)->trigger();
    QCOMPARE(language, 2);
    QCOMPARE(entry(Language)->text(), QStringLiteral("English"));
    QVERIFY(showsTexts(button("QBtn_LinkUSB"), QStringLiteral("未连接"), QStringLiteral("已连接")));
    QVERIFY(showsTexts(button("QBtn_entry"), QStringLiteral("加密"), QStringLiteral("解密")));
    QCOMPARE(channelTypeNames[22], QStringLiteral("左超低频"));
}

void TestOptionsMenuBtn::languageToggledTwice()
{
    QSignalSpy switched(languageInstance(), &SetLanguage::LanguageChaned);
    entry(Language)->trigger();
    QCOMPARE(storedLanguage(), 1);
    QCOMPARE(languageInstance()->current(), 1);
    QCOMPARE(switched.size(), 1);
    QCOMPARE(QCoreApplication::translate("OptionsMenuBtn", "高级"), QStringLiteral("Advanced"));
    entry(Language)->trigger();
    QCOMPARE(storedLanguage(), 2);
    QCOMPARE(languageInstance()->current(), 2);
    QCOMPARE(language, 2);
    QCOMPARE(switched.size(), 2);
    QCOMPARE(QCoreApplication::translate("OptionsMenuBtn", "高级"), QStringLiteral("高级"));
}

void TestOptionsMenuBtn::toolkitDialogsSpeakTheChosenLanguage_data()
{
    QTest::addColumn<int>("switches");
    QTest::addColumn<QStringList>("texts");
    const QStringList chinese{ QStringLiteral("请选择固件文件"), QStringLiteral("查找范围："),
                               QStringLiteral("文件名称(&N)："), QStringLiteral("文件类型："),
                               QStringLiteral("打开(&O)"), QStringLiteral("取消") };
    QTest::newRow("Chinese") << 0 << chinese;
    QTest::newRow("English") << 1
                             << QStringList{ QStringLiteral("Please select the firmware file"),
                                             QStringLiteral("Look in:"), QStringLiteral("File &name:"),
                                             QStringLiteral("Files of type:"), QStringLiteral("&Open"),
                                             QStringLiteral("Cancel") };
    QTest::newRow("Chinese again") << 2 << chinese;
}

// The toolkit's own file dialog, opened by the firmware dialog's browse button, speaks the
// language the menu chose, beside the program's own caption: Chinese from the start, English
// after a switch and Chinese again after the switch back, with nothing left of the other.
void TestOptionsMenuBtn::toolkitDialogsSpeakTheChosenLanguage()
{
    QFETCH(int, switches);
    QFETCH(QStringList, texts);
    // A file chosen before: cancelling the browser asks for none.
    const QString keptFile = lastFirmwareFile;
    const auto back = qScopeGuard([keptFile] { lastFirmwareFile = keptFile; });
    lastFirmwareFile = QStringLiteral("/nowhere/panel.bin");
    for (int i = 0; i < switches; ++i)
        entry(Language)->trigger();
    QStringList shown;
    WhenShown<QFileDialog> browser([&shown](QFileDialog *dialog) {
        shown << dialog->windowTitle();
        for (const char *label : { "lookInLabel", "fileNameLabel", "fileTypeLabel" })
            shown << dialog->findChild<QLabel *>(QLatin1String(label))->text();
        const auto *buttons = dialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
        shown << buttons->button(QDialogButtonBox::Open)->text()
              << buttons->button(QDialogButtonBox::Cancel)->text();
        dialog->reject();
    });
    WhenShown<UpgradeDlg> upgrade([](UpgradeDlg *dialog) {
        // Closed also when the browser never came: the test fails then instead of waiting.
        const auto close = qScopeGuard([dialog] { dialog->close(); });
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("m_bBrowse")), Qt::LeftButton);
    });
    entry(Upgrade)->trigger();
    QCOMPARE(upgrade.times, 1);
    QCOMPARE(browser.times, 1);
    QCOMPARE(shown, texts);
}

void TestOptionsMenuBtn::factoryReset_data()
{
    QTest::addColumn<bool>("connected");
    QTest::addColumn<bool>("confirmed");
    QTest::addColumn<QStringList>("texts");
    const QString question = QStringLiteral("是否恢复出厂设置？");
    QTest::newRow("processor, yes") << true << true << QStringList{ question };
    QTest::newRow("processor, no") << true << false << QStringList{ question };
    QTest::newRow("no processor, yes") << false << true
                                       << QStringList{ question, QStringLiteral("未找到设备！") };
    QTest::newRow("no processor, no") << false << false << QStringList{ question };
}

void TestOptionsMenuBtn::factoryReset()
{
    QFETCH(bool, connected);
    QFETCH(bool, confirmed);
    QFETCH(QStringList, texts);
    PresetImage tuned = processor->scene();
    tuned.outputs[5].gain = 321;
    processor->setScene(tuned);
    if (connected)
        connectAndReadOut();
    const int logBefore = int(processor->requestLog().size());
    QSignalSpy readOut(connection(), &DeviceConnection::readOutFinished);

    BoxRecorder recorder(confirmed ? "QB_next" : "QB_cancel");
    entry(FactoryReset)->trigger();
    QCOMPARE(recorder.boxes.size(), texts.size());
    for (int i = 0; i < texts.size(); ++i) {
        QCOMPARE(recorder.boxes[i].text, texts[i]);
        QCOMPARE(recorder.boxes[i].title, QStringLiteral("警告"));
    }
    QCOMPARE(recorder.boxes[0].autoCloseMs, 0);
    if (texts.size() > 1)
        QCOMPARE(recorder.boxes[1].autoCloseMs, 2200);

    if (connected && confirmed) {
        // The processor takes the reset, then it is read out again.
        QTRY_COMPARE_WITH_TIMEOUT(readOut.count(), 1, 10000);
        QVERIFY(processor->scene().outputs[5].gain != 321);
        QTRY_VERIFY(loadingOverlay()->isHidden());
    } else if (connected) {
        QVERIFY(runLinkUntilIdle(*clock, *processor));
        const auto log = processor->requestLog();
        for (int i = logBefore; i < log.size(); ++i)
            QVERIFY(log[i].channel != SystemFactoryReset || log[i].dataClass != ClassSystem);
        QCOMPARE(processor->scene().outputs[5].gain, quint16(321));
    } else {
        QMutexLocker locker(&commLock);
        QCOMPARE(factoryResetRequest, quint8(0));
    }
}

// After the reset the processor is read out as after connecting: the windows show its factory
// state, its scene name included, and no link of the tuning before.
void TestOptionsMenuBtn::factoryResetShowsWhatTheProcessorHolds()
{
    const PresetImage factory = SimulatedProcessor().scene();
    PresetImage tuned = processor->scene();
    tuned.outputs[5].gain = 321;
    writeFixedName(tuned.name, 14, QStringLiteral("Tuned"));
    processor->setScene(tuned);
    connectAndReadOut();
    auto *label = mainWindow->findChild<QLabel *>(QStringLiteral("QLabel_CurEffName"));
    QCOMPARE(label->text(), QStringLiteral("当前音效：Tuned"));
    linkGroups[5] = linkGroups[6] = 2;

    QSignalSpy readOut(connection(), &DeviceConnection::readOutFinished);
    BoxRecorder recorder;
    entry(FactoryReset)->trigger();
    QCOMPARE(recorder.texts(), QStringList{ QStringLiteral("是否恢复出厂设置？") });
    QTRY_COMPARE_WITH_TIMEOUT(readOut.count(), 1, 10000);
    QCOMPARE(label->text(), QStringLiteral("当前音效：") + stringFromFixedBytes(factory.name, sceneNameSize));
    QTRY_VERIFY(loadingOverlay()->isHidden());
    {
        QMutexLocker locker(&commLock);
        QCOMPARE(workingImage.outputs[5].gain, factory.outputs[5].gain);
    }
    QCOMPARE(linkGroups[5], 0);
    CH_OutRoute *strip = nullptr;
    for (CH_OutRoute *found : mainWindow->findChildren<CH_OutRoute *>()) {
        if (found->outputChannel() == 5)
            strip = found;
    }
    QVERIFY(strip);
    QCOMPARE(strip->focusFields(false).first()->value(), int(factory.outputs[5].gain));
    QCOMPARE(recorder.boxes.size(), 1);
}

void TestOptionsMenuBtn::dialogEntries_data()
{
    QTest::addColumn<Entry>("which");
    QTest::addColumn<QString>("className");
    QTest::newRow("about") << About << QStringLiteral("AboutDlg");
    QTest::newRow("advanced") << Advanced << QStringLiteral("AdvDlg");
    QTest::newRow("boot source") << BootSource << QStringLiteral("DefaultSourceDlg");
}

// Each opens its dialog without parent, modally, and nothing of it is left once it is closed.
void TestOptionsMenuBtn::dialogEntries()
{
    QFETCH(Entry, which);
    QFETCH(QString, className);
    if (which == BootSource && !std::unique_ptr<QDialog>(createDefaultSourceDialog()))
        QSKIP("this build has no power-on source dialog");
    ModalCloser closer;
    entry(which)->trigger();
    QCOMPARE(closer.seen.size(), 1);
    QCOMPARE(closer.seen[0].className, className);
    QVERIFY(closer.seen[0].parentless);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!anyWindowOf(qPrintable(className)));
}

void TestOptionsMenuBtn::upgradeDialogClosesASecondAfterTheFirmwareIsReady()
{
    MainWindowSeam *const window = mainWindowInstance;
    // Put back after the fake has gone, also when a check fails: the next test has the window.
    const auto back = qScopeGuard([window] { mainWindowInstance = window; });
    FakeMainWindow fake;
    auto *dialog = new StandInUpgradeDlg;
    const QPointer<QDialog> alive(dialog);
    auto *closeTimer = options()->findChild<QTimer *>(QStringLiteral("upgradeCloseTimer"));
    QVERIFY(closeTimer);
    const int ownInterval = closeTimer->interval();
    const auto restore = qScopeGuard([closeTimer, ownInterval] { closeTimer->setInterval(ownInterval); });

    int progressAtSignal = -1;
    int closeInterval = 0;
    bool singleShot = false;
    bool visibleThen = false;
    QTimer::singleShot(0, dialog, [&] {
        // Queued behind the menu's own connection, made before the dialog's loop began: this
        // runs once the menu has taken the signal.
        connect(dialog, &StandInUpgradeDlg::openProcess, dialog, [&] {
            closeInterval = closeTimer->isActive() ? closeTimer->interval() : -1;
            singleShot = closeTimer->isSingleShot();
            visibleThen = dialog->isVisible();
            // The second is up.
            closeTimer->start(0);
        }, Qt::QueuedConnection);
        emit dialog->openProcess();
        // Queued: the progress comes from the dialog's own event loop, after the signal.
        progressAtSignal = fake.count(QStringLiteral("showUpgradeProgress"));
    });
    options()->runUpgradeDialog(dialog);

    QCOMPARE(progressAtSignal, 0);
    QCOMPARE(fake.calls, QStringList{ QStringLiteral("showUpgradeProgress") });
    QCOMPARE(closeInterval, 1000);
    QVERIFY(singleShot);
    QVERIFY(visibleThen);
    QVERIFY(alive);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!alive);
}

// Closed by the user before its second is up, the dialog is gone: no close is left pending that
// would reach it, or the next firmware dialog.
void TestOptionsMenuBtn::upgradeDialogGoneBeforeItsClose()
{
    MainWindowSeam *const window = mainWindowInstance;
    // Put back after the fake has gone, also when a check fails: the next test has the window.
    const auto back = qScopeGuard([window] { mainWindowInstance = window; });
    FakeMainWindow fake;
    auto *closeTimer = options()->findChild<QTimer *>(QStringLiteral("upgradeCloseTimer"));
    auto *first = new StandInUpgradeDlg;
    const QPointer<QDialog> firstAlive(first);
    bool closePending = false;
    QTimer::singleShot(0, first, [&] {
        // Queued behind the menu's own connection: the user closes the dialog once its close has
        // been started.
        connect(first, &StandInUpgradeDlg::openProcess, first, [&] {
            closePending = closeTimer->isActive();
            first->reject();
        }, Qt::QueuedConnection);
        emit first->openProcess();
    });
    options()->runUpgradeDialog(first);
    QVERIFY(closePending);
    QCOMPARE(fake.count(QStringLiteral("showUpgradeProgress")), 1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!firstAlive);
    QVERIFY(!closeTimer->isActive());

}

QTEST_MAIN(TestOptionsMenuBtn)
#include "tst_optionsmenubtn.moc"
