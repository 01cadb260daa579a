// The main window's password button and device-preset panel against the simulated processor:
// locking covers the window and travels to the processor and back with the next read-out,
// unlocking needs the password; storing, recalling and deleting device presets run through the
// top bar, the loading overlay and the scene name.

#include "dialogs/encrypwd_dlg.h"
#include "dialogs/loaddisplaydlg.h"
#include "dialogs/mcupreset_load_save_dlg.h"
#include "dialogs/savedlg.h"
#include "files/jsonpresetfile.h"
#include "mainwindow/channel/ch_outroute.h"
#include "mainwindow/menus/presetfilebtn.h"
#include "mainwindow/shell/korrin.h"
#include "model/conversions.h"
#include "model/devicemodel.h"
#include "widgets/mypushbutton.h"
#include "widgets/numspin.h"
#include "widgets/qcustomprogressbar.h"
#include "widgets/theme.h"
#include "../dialogs/dialogtesttools.h"
#include "filedialoganswer.h"
#include "msgboxanswer.h"

#include "link/deviceframe.h"
#include "link/framequeue.h"
#include "link/linkclock.h"
#include "link/manuallinkclock.h"
#include "link/transportstate.h"
#include "simulator/simulatedhidbackend.h"

#include <QLabel>
#include <QLineEdit>
#include <QMutexLocker>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

const QString processorPath = QStringLiteral("sim-1:1.0");
const QByteArray password("aB3xY9");

LoadDisplayDlg *overlay()
{
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (auto *found = qobject_cast<LoadDisplayDlg *>(window))
            return found;
    }
    return nullptr;
}

void clickDialogButton(QWidget *dialog, const char *name)
{
    QTest::mouseClick(dialog->findChild<QPushButton *>(QLatin1String(name)), Qt::LeftButton);
}

void setPasswordText(QWidget *dialog, const QString &text)
{
    dialog->findChild<QLineEdit *>(QStringLiteral("QEdit_Encry"))->setText(text);
}

bool lockedScene(const PresetImage &scene)
{
    for (const OutputChannelRecord &channel : scene.outputs) {
        if (channel.lockMarker != lockMarkerLocked)
            return false;
    }
    return true;
}

// What the loading overlay showed while a transfer ran: seen as it is shown and hidden, so that
// no transfer is too quick to be seen.
class OverlayWatch : public QObject {
public:
    OverlayWatch() { overlay()->installEventFilter(this); }
    ~OverlayWatch() override { overlay()->removeEventFilter(this); }

    bool shown = false;
    bool hidden = false;
    int lastValue = 0;
    int maximum = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Show)
            shown = true;
        if (event->type() == QEvent::Hide && shown) {
            auto *pie = overlay()->findChild<QCustomProgressbar *>();
            hidden = true;
            lastValue = pie->persent();
            maximum = pie->maxRange();
        }
        return false;
    }
};

} // namespace

class TestLockAndPresets : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void lockCoversTheWindowAndComesBackWithTheReadOut();
    void refreshTellsAnOpenPasswordDialog();
    void clearingAsksAndLeavesACustomScene_data();
    void clearingAsksAndLeavesACustomScene();
    void presetsThroughTheTopBar();
    void storeCutOffIsToldAsUnfinished_data();
    void storeCutOffIsToldAsUnfinished();
    void fileCutOffAfterAFinishedStoreIsNoStore();
    void recallCutOffLeavesTheModelAsItWas();

private:
    myPushButton *button(const char *name) const;
    QLabel *sceneLabel() const;
    QLabel *lockCover() const;
    void connectAndReadOut();
    void reconnect();
    // Stores the scene as device preset `preset` under `name` through the top bar.
    void storePreset(int preset, const QString &name);
    // The worker has taken the answer to the last channel of the store of `preset`: it polls the
    // status after it.
    bool storeAnswered(int preset) const;

    ManualLinkClock *clock = nullptr;
    SimulatedHidBackend *backend = nullptr;
    SimulatedProcessor *processor = nullptr;
    std::unique_ptr<Korrin> mainWindow;
    // The overlay's fades run to their end at once, from inside its modal loop.
    QTimer fadeFinisher;
};

void TestLockAndPresets::initTestCase()
{
    applyTheme(currentThemeId);
    fadeFinisher.setInterval(1);
    connect(&fadeFinisher, &QTimer::timeout, [] {
        if (LoadDisplayDlg *shown = overlay()) {
            for (QPropertyAnimation *fade : shown->findChildren<QPropertyAnimation *>())
                fade->setCurrentTime(fade->duration());
        }
    });
}

void TestLockAndPresets::init()
{
    clock = new ManualLinkClock;
    setLinkClock(clock);
    backend = new SimulatedHidBackend;
    setHidBackend(backend);
    processor = &backend->addProcessor(processorPath);
    resetDeviceModel();
    dataLocked = 0;
    currentDevicePath.clear();
    language = 2;
    {
        QMutexLocker locker(&commLock);
        clearFrameQueues();
    }
    mainWindow = std::make_unique<Korrin>();
    mainWindow->show();
    QVERIFY(QTest::qWaitForWindowExposed(mainWindow.get()));
    fadeFinisher.start();
}

void TestLockAndPresets::cleanup()
{
    fadeFinisher.stop();
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    qApp->exec();
    mainWindow.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (qobject_cast<MCUPreset_Load_Save_Dlg *>(window))
            delete window;
    }
    setHidBackend(nullptr);
    setLinkClock(nullptr);
    delete backend;
    delete clock;
}

myPushButton *TestLockAndPresets::button(const char *name) const
{
    return mainWindow->findChild<myPushButton *>(QLatin1String(name));
}

QLabel *TestLockAndPresets::sceneLabel() const
{
    return mainWindow->findChild<QLabel *>(QStringLiteral("QLabel_CurEffName"));
}

QLabel *TestLockAndPresets::lockCover() const
{
    return mainWindow->findChild<QLabel *>(QStringLiteral("LabelEncryDlg"));
}

void TestLockAndPresets::connectAndReadOut()
{
    QMetaObject::invokeMethod(mainWindow.get(), "SLOT_AutoConnectUSB");
    QVERIFY(deviceConnected);
    QTRY_VERIFY(!sceneLabel()->text().isEmpty());
    QTRY_VERIFY(overlay()->isHidden());
}

void TestLockAndPresets::reconnect()
{
    MsgBoxAnswerer answerer(clickButton("QB_next"));
    QTest::mouseClick(button("QBtn_LinkUSB"), Qt::LeftButton);
    QTRY_VERIFY(!deviceConnected);
    QTRY_COMPARE(answerer.texts.size(), 1);
    // Edits of the last connection that never reached the processor are forgotten with it.
    resetDeviceModel();
    mainWindow->refreshFromModel(false);
    QVERIFY(lockCover()->isHidden());
    QTest::mouseClick(button("QBtn_LinkUSB"), Qt::LeftButton);
    QVERIFY(deviceConnected);
    QTRY_VERIFY(!sceneLabel()->text().isEmpty());
    QTRY_VERIFY(overlay()->isHidden());
}

void TestLockAndPresets::lockCoversTheWindowAndComesBackWithTheReadOut()
{
    connectAndReadOut();
    QVERIFY(lockCover()->isHidden());
    QVERIFY(!button("QBtn_entry")->selectState());

    // Locking: accepted, the window refreshed and covered below the top bar.
    {
        WhenShown<EncryPwd_Dlg> locker([](EncryPwd_Dlg *dialog) {
            QCOMPARE(dialog->windowTitle(), QStringLiteral("加密"));
            setPasswordText(dialog, QString::fromLatin1(password));
            clickDialogButton(dialog, "QB_next");
        });
        QTest::mouseClick(button("QBtn_entry"), Qt::LeftButton);
        QCOMPARE(locker.times, 1);
    }
    QVERIFY(lockCover()->isVisible());
    QCOMPARE(lockCover()->geometry(), QRect(0, 58, 1280, 672));
    QVERIFY(button("QBtn_entry")->selectState());
    QVERIFY(!shownWindow<EncryPwd_Dlg>());
    QTRY_VERIFY(lockedScene(processor->scene()));
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(processor->scene().outputs[0].password), 6),
             password);
    mainWindow->grab().save(outputPath(QStringLiteral("korrin-locked.png")));

    // The lock lives in the processor's data: the next read-out brings it back.
    reconnect();
    QVERIFY(lockCover()->isVisible());
    QVERIFY(button("QBtn_entry")->selectState());
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(lockPassword), 6), password);

    // Unlocking: a wrong password is refused and keeps the cover, the right one removes it.
    QStringList refusals;
    {
        WhenShown<EncryPwd_Dlg> unlocker([&refusals](EncryPwd_Dlg *dialog) {
            QCOMPARE(dialog->windowTitle(), QStringLiteral("解密"));
            {
                MsgBoxAnswerer answerer(clickButton("QB_next"));
                setPasswordText(dialog, QStringLiteral("AB3XY9"));
                clickDialogButton(dialog, "QB_next");
                refusals = answerer.texts;
            }
            QVERIFY(dialog->isVisible());
            setPasswordText(dialog, QString::fromLatin1(password));
            clickDialogButton(dialog, "QB_next");
        });
        QTest::mouseClick(button("QBtn_entry"), Qt::LeftButton);
        QCOMPARE(unlocker.times, 1);
    }
    QCOMPARE(refusals, QStringList{ "密码错误!" });
    QVERIFY(lockCover()->isHidden());
    QVERIFY(!button("QBtn_entry")->selectState());
    QTRY_COMPARE(processor->scene().outputs[15].lockMarker, quint8(lockMarkerUnlocked));
    mainWindow->grab().save(outputPath(QStringLiteral("korrin-unlocked.png")));

    // Cancelling changes nothing and refreshes nothing.
    {
        WhenShown<EncryPwd_Dlg> canceller([](EncryPwd_Dlg *dialog) { clickDialogButton(dialog, "QB_skip"); });
        QTest::mouseClick(button("QBtn_entry"), Qt::LeftButton);
        QCOMPARE(canceller.times, 1);
    }
    QVERIFY(lockCover()->isHidden());
    QVERIFY(!anyLockMarker());
}

void TestLockAndPresets::refreshTellsAnOpenPasswordDialog()
{
    connectAndReadOut();
    QString titleAfter;
    QString skipAfter;
    bool stillOpen = false;
    WhenShown<EncryPwd_Dlg> watcher([&](EncryPwd_Dlg *dialog) {
        // Locked data arrive while the dialog is open, as a read-out brings them.
        {
            QMutexLocker locker(&commLock);
            setLockMarkers(true);
        }
        mainWindow->refreshFromModel(false);
        titleAfter = dialog->windowTitle();
        skipAfter = dialog->findChild<QPushButton *>(QStringLiteral("QB_skip"))->text();
        // What is labelled "清除数据" now clears; nothing was cleared before.
        stillOpen = dialog->isVisible();
        dialog->close();
    });
    QTest::mouseClick(button("QBtn_entry"), Qt::LeftButton);
    QCOMPARE(watcher.times, 1);
    QVERIFY(stillOpen);
    QCOMPARE(titleAfter, QStringLiteral("解密"));
    QCOMPARE(skipAfter, QStringLiteral("清除数据"));
    QVERIFY(lockCover()->isVisible());
}

void TestLockAndPresets::clearingAsksAndLeavesACustomScene_data()
{
    QTest::addColumn<bool>("confirmed");
    QTest::newRow("cancel") << false;
    QTest::newRow("ok") << true;
}

// "清除数据" sits next to the unlocking button and wipes all sixteen channels: it asks first.
// Cleared, the scene is no stored preset any more: "Custom" on the screen and in the processor.
void TestLockAndPresets::clearingAsksAndLeavesACustomScene()
{
    QFETCH(bool, confirmed);
    PresetImage scene = processor->scene();
    for (OutputChannelRecord &channel : scene.outputs)
        channel.lockMarker = lockMarkerLocked;
    std::memcpy(scene.outputs[0].password, password.constData(), 6);
    scene.outputs[3].gain = 250;
    writeFixedName(scene.name, 14, QStringLiteral("Rock"));
    processor->setScene(scene);
    SystemBlock system = processor->system();
    system.currentPreset = 3;
    processor->setSystem(system);
    connectAndReadOut();
    QVERIFY(lockCover()->isVisible());
    QCOMPARE(sceneLabel()->text(), QStringLiteral("当前音效：Rock"));

    QStringList asked;
    bool openAfterAnswer = false;
    {
        WhenShown<EncryPwd_Dlg> clearer([&](EncryPwd_Dlg *dialog) {
            MsgBoxAnswerer answerer([confirmed](QMsgBox *box) {
                box->grab().save(outputPath(QStringLiteral("korrin-clear-question.png")));
                clickButton(confirmed ? "QB_next" : "QB_cancel")(box);
            });
            clickDialogButton(dialog, "QB_skip");
            asked = answerer.texts;
            openAfterAnswer = dialog->isVisible();
            if (openAfterAnswer)
                dialog->close();
        });
        QTest::mouseClick(button("QBtn_entry"), Qt::LeftButton);
        QCOMPARE(clearer.times, 1);
    }
    QCOMPARE(asked, QStringList{ QStringLiteral("是否清除所有通道的数据？") });
    QCOMPARE(openAfterAnswer, !confirmed);
    if (!confirmed) {
        QVERIFY(lockCover()->isVisible());
        QCOMPARE(sceneLabel()->text(), QStringLiteral("当前音效：Rock"));
        QMutexLocker locker(&commLock);
        QVERIFY(anyLockMarker());
        QCOMPARE(workingImage.outputs[3].gain, quint16(250));
        QCOMPARE(int(workingSystem.currentPreset), 3);
        return;
    }
    QVERIFY(lockCover()->isHidden());
    QCOMPARE(sceneLabel()->text(), QStringLiteral("当前音效：自定义"));
    QTRY_COMPARE(stringFromFixedBytes(processor->scene().name, sceneNameSize),
                 QStringLiteral("Custom"));
    QTRY_COMPARE(processor->system().currentPreset, quint8(0));
    QTRY_VERIFY(!lockedScene(processor->scene()));
    QCOMPARE(processor->scene().outputs[3].gain, defaultImage.outputs[3].gain);
}

void TestLockAndPresets::presetsThroughTheTopBar()
{
    PresetImage fifth = processor->preset(5);
    fifth.outputs[3].gain = 250;
    for (OutputChannelRecord &channel : fifth.outputs)
        channel.lockMarker = lockMarkerLocked;
    std::memcpy(fifth.outputs[0].password, password.constData(), 6);
    processor->setPreset(5, fifth);
    connectAndReadOut();
    QCOMPARE(sceneLabel()->text(), QStringLiteral("当前音效：Factory"));

    // Store: the name asked for, the transfer under the overlay, the scene named after it.
    auto *write = mainWindow->findChild<QPushButton *>(QStringLiteral("QB_Write_MCUPreset"));
    QTest::mouseClick(write, Qt::LeftButton);
    MCUPreset_Load_Save_Dlg *presets = shownWindow<MCUPreset_Load_Save_Dlg>();
    QVERIFY(presets);
    QCOMPARE(presets->windowTitle(), QStringLiteral("另存为机器预置场景"));
    {
        OverlayWatch watch;
        WhenShown<SaveDlg> typer([](SaveDlg *dialog) {
            auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("QEdit_Name"));
            edit->selectAll();
            typeText(edit, QStringLiteral("现场Live"));
            clickDialogButton(dialog, "QB_next");
        });
        QTest::mouseClick(presets->findChild<myPushButton *>(QStringLiteral("QB_UserID2")),
                          Qt::LeftButton);
        QCOMPARE(typer.times, 1);
        QTRY_VERIFY(watch.hidden);
        QTRY_COMPARE(stringFromFixedBytes(processor->preset(2).name, sceneNameSize),
                     QStringLiteral("现场Live"));
        QTRY_COMPARE(sceneLabel()->text(), QStringLiteral("当前音效：现场Live"));
        // Two names, sixteen channels and the number.
        QCOMPARE(watch.maximum, 19);
        QCOMPARE(watch.lastValue, 19);
    }
    QTRY_COMPARE(processor->system().currentPreset, quint8(2));
    QVERIFY(std::memcmp(processor->preset(2).outputs, processor->scene().outputs,
                        sizeof processor->scene().outputs) == 0);

    // Recall preset 5, which holds locked data: the windows refresh and the cover follows.
    auto *read = mainWindow->findChild<QPushButton *>(QStringLiteral("QB_Read_MCUPreset"));
    QTest::mouseClick(read, Qt::LeftButton);
    presets = shownWindow<MCUPreset_Load_Save_Dlg>();
    QVERIFY(presets);
    QCOMPARE(presets->windowTitle(), QStringLiteral("加载机器预置场景"));
    presets->grab().save(outputPath(QStringLiteral("korrin-presets-recall.png")));
    {
        OverlayWatch watch;
        QTest::mouseClick(presets->findChild<myPushButton *>(QStringLiteral("QB_UserID5")),
                          Qt::LeftButton);
        QTRY_VERIFY(watch.hidden);
        QTRY_VERIFY(lockCover()->isVisible());
        // Mute, sixteen reads, the name, the number, unmute.
        QCOMPARE(watch.maximum, 20);
        QCOMPARE(watch.lastValue, 20);
    }
    QTRY_COMPARE(sceneLabel()->text(), QStringLiteral("当前音效：Preset 5"));
    {
        QMutexLocker locker(&commLock);
        QCOMPARE(workingImage.outputs[3].gain, quint16(250));
        QCOMPARE(int(workingSystem.currentPreset), 5);
    }
    QTRY_COMPARE(processor->system().masterOn, quint8(1));
    QTRY_COMPARE(processor->system().currentPreset, quint8(5));

    // Delete the current preset with a right press: the scene becomes "Custom".
    {
        MsgBoxAnswerer answerer(clickButton("QB_next"));
        auto *fifthButton = presets->findChild<myPushButton *>(QStringLiteral("QB_UserID5"));
        QTest::mousePress(fifthButton, Qt::RightButton);
        QTest::mouseRelease(fifthButton, Qt::RightButton);
        QCOMPARE(answerer.texts, QStringList{ "是否删除第5组预置场景？" });
    }
    QTRY_COMPARE(sceneLabel()->text(), QStringLiteral("当前音效：自定义"));
    QTRY_COMPARE(QByteArray(reinterpret_cast<const char *>(processor->preset(5).name), 16),
                 QByteArray(16, '\0'));
    QTRY_COMPARE(processor->system().currentPreset, quint8(0));
    QCOMPARE(stringFromFixedBytes(processor->scene().name, sceneNameSize), QStringLiteral("Custom"));
}

// The processor is pulled after it has taken six of the sixteen channels of a store: the user hears
// that the preset was not stored whole. A store that has finished is not spoken of again when the
// connection ends later.
void TestLockAndPresets::storePreset(int preset, const QString &name)
{
    QTest::mouseClick(mainWindow->findChild<QPushButton *>(QStringLiteral("QB_Write_MCUPreset")),
                      Qt::LeftButton);
    MCUPreset_Load_Save_Dlg *presets = shownWindow<MCUPreset_Load_Save_Dlg>();
    QVERIFY(presets);
    WhenShown<SaveDlg> typer([name](SaveDlg *dialog) {
        auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("QEdit_Name"));
        edit->selectAll();
        typeText(edit, name);
        clickDialogButton(dialog, "QB_next");
    });
    QTest::mouseClick(presets->findChild<myPushButton *>(QStringLiteral("QB_UserID%1").arg(preset)),
                      Qt::LeftButton);
    QCOMPARE(typer.times, 1);
}

bool TestLockAndPresets::storeAnswered(int preset) const
{
    const RequestLog log = processor->requestLog();
    int lastChannel = -1;
    for (int i = log.firstKept(); i < log.size(); ++i) {
        const LoggedRequest &request = log[i];
        if (request.direction == DirectionWrite && request.dataClass == ClassOutputChannel
            && request.group == preset && request.channel == 15)
            lastChannel = i;
        else if (lastChannel >= 0 && request.dataClass == ClassSystem && request.channel == SystemStatus)
            return true;
    }
    return false;
}

void TestLockAndPresets::storeCutOffIsToldAsUnfinished_data()
{
    QTest::addColumn<int>("preset");
    QTest::addColumn<QString>("message");
    QTest::newRow("preset 1") << 1 << QStringLiteral("第1组预置场景存储未完成，处理器中的该预置不完整！");
    QTest::newRow("preset 2") << 2 << QStringLiteral("第2组预置场景存储未完成，处理器中的该预置不完整！");
}

void TestLockAndPresets::storeCutOffIsToldAsUnfinished()
{
    QFETCH(int, preset);
    QFETCH(QString, message);
    connectAndReadOut();

    const PresetImage untouched = processor->preset(preset);
    backend->unplugOnRequest(processorPath, [preset](const LoggedRequest &request) {
        return request.direction == DirectionWrite && request.dataClass == ClassOutputChannel
               && request.group == preset && request.channel == 5;
    });
    {
        BoxRecorder recorder;
        storePreset(preset, QStringLiteral("Stored"));
        QTRY_COMPARE(recorder.boxes.size(), 1);
        QCOMPARE(recorder.boxes[0].text, message);
        QCOMPARE(recorder.boxes[0].title, QStringLiteral("错误"));
        QCOMPARE(recorder.boxes[0].autoCloseMs, 0);
        QVERIFY(!deviceConnected);
        QVERIFY(overlay()->isHidden());
    }
    // What the processor was left with: the new name and the first six channels.
    const PresetImage halfStored = processor->preset(preset);
    QCOMPARE(stringFromFixedBytes(halfStored.name, sceneNameSize), QStringLiteral("Stored"));
    QVERIFY(std::memcmp(&halfStored.outputs[6], &untouched.outputs[6], sizeof(OutputChannelRecord) * 10) == 0);

    backend->plug(processorPath);
    QTRY_VERIFY(deviceConnected);
    QTRY_VERIFY(!sceneLabel()->text().isEmpty());
    QTRY_VERIFY(overlay()->isHidden());
    storePreset(3, QStringLiteral("Whole"));
    QTRY_COMPARE(stringFromFixedBytes(processor->preset(3).name, sceneNameSize), QStringLiteral("Whole"));
    QTRY_VERIFY(overlay()->isHidden());
    QTRY_VERIFY(storeAnswered(3));
    QVERIFY(std::memcmp(processor->preset(3).outputs, processor->scene().outputs,
                        sizeof processor->scene().outputs) == 0);
    BoxRecorder recorder;
    backend->unplug(processorPath);
    QTRY_COMPARE(recorder.boxes.size(), 1);
    QCOMPARE(recorder.boxes[0].text, QStringLiteral("USB连接已断开！"));
}

// A store is over once its last frame has been answered, also when a later transfer sends the
// same frame again: a whole-device file of the same state, cut while its preset 1 goes out, is
// told as the file, not as the store.
void TestLockAndPresets::fileCutOffAfterAFinishedStoreIsNoStore()
{
    connectAndReadOut();
    storePreset(2, QStringLiteral("Stored"));
    QTRY_VERIFY(storeAnswered(2));
    QTRY_VERIFY(overlay()->isHidden());

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("Same.jsah"));
    QVERIFY(JsonPresetFile().SaveFile(path, false));
    {
        // The file carries preset 2 as stored, so its transfer repeats the store's last frame.
        const PresetImage stored = processor->preset(2);
        QMutexLocker locker(&commLock);
        QVERIFY(std::memcmp(&userPresets[1].outputs[15], &stored.outputs[15], sizeof(OutputChannelRecord)) == 0);
    }

    backend->unplugOnRequest(processorPath, [](const LoggedRequest &request) {
        return request.direction == DirectionWrite && request.dataClass == ClassOutputChannel
               && request.group == 1 && request.channel == 3;
    });
    BoxRecorder recorder;
    FileDialogAnswerer answerer({ path });
    QMetaObject::invokeMethod(mainWindow->findChild<PresetFileBtn *>(QStringLiteral("QB_File_Menu")),
                              "OnOpenAllPreset");
    QCOMPARE(answerer.seen.size(), 1);
    QTRY_COMPARE(recorder.boxes.size(), 1);
    QCOMPARE(recorder.boxes[0].text, QStringLiteral("整机场景未发送完成，处理器中的场景和预置不完整！"));
    QVERIFY(!deviceConnected);
    // The cut came where it was meant to: the file's preset 2, its repeated frame among them, had
    // not gone out.
    const RequestLog log = processor->requestLog();
    QCOMPARE(std::count_if(log.begin(), log.end(), [](const LoggedRequest &request) {
                 return request.direction == DirectionWrite && request.dataClass == ClassOutputChannel
                        && request.group == 2 && request.channel == 15;
             }),
             std::ptrdiff_t(1));
}

// The processor is pulled after it has answered channels 1 to 6 of a recall: the model holds the
// scene from before the recall again, whole, the strips show it, and the user is told that the
// processor holds part of the recall.
void TestLockAndPresets::recallCutOffLeavesTheModelAsItWas()
{
    PresetImage scene = processor->scene();
    PresetImage first = processor->preset(1);
    for (int ch = 0; ch < outputChannelCount; ++ch) {
        scene.outputs[ch].gain = quint16(300 + ch);
        first.outputs[ch].gain = quint16(500 + ch);
    }
    processor->setScene(scene);
    processor->setPreset(1, first);
    connectAndReadOut();
    PresetImage before;
    {
        QMutexLocker locker(&commLock);
        before = workingImage;
        QVERIFY(std::memcmp(deviceMirror.outputs, before.outputs, sizeof before.outputs) == 0);
    }
    QCOMPARE(before.outputs[15].gain, quint16(315));

    backend->unplugOnRequest(processorPath, [](const LoggedRequest &request) {
        return request.direction == DirectionRead && request.dataClass == ClassOutputChannel
               && request.group == 1 && request.channel == 6;
    });
    BoxRecorder recorder;
    QTest::mouseClick(mainWindow->findChild<QPushButton *>(QStringLiteral("QB_Read_MCUPreset")),
                      Qt::LeftButton);
    MCUPreset_Load_Save_Dlg *presets = shownWindow<MCUPreset_Load_Save_Dlg>();
    QVERIFY(presets);
    QTest::mouseClick(presets->findChild<myPushButton *>(QStringLiteral("QB_UserID1")), Qt::LeftButton);
    QTRY_COMPARE(recorder.boxes.size(), 1);
    QCOMPARE(recorder.boxes[0].text, QStringLiteral("第1组预置场景调用未完成，处理器中的场景不完整，与显示的不同！"));
    QVERIFY(!deviceConnected);
    QVERIFY(overlay()->isHidden());
    // The cut came where it was meant to: the processor took the first six channels.
    for (int ch = 0; ch < 6; ++ch)
        QCOMPARE(processor->scene().outputs[ch].gain, quint16(500 + ch));

    QMutexLocker locker(&commLock);
    QVERIFY(std::memcmp(workingImage.outputs, before.outputs, sizeof before.outputs) == 0);
    QVERIFY(std::memcmp(deviceMirror.outputs, before.outputs, sizeof before.outputs) == 0);
    const auto strips = mainWindow->findChildren<CH_OutRoute *>();
    QCOMPARE(strips.size(), outputChannelCount);
    for (CH_OutRoute *strip : strips) {
        auto *gain = strip->findChild<NumSpin *>(QStringLiteral("QSpin_CH_Gain"));
        QCOMPARE(gain->value(), int(workingImage.outputs[strip->outputChannel()].gain));
    }
}

QTEST_MAIN(TestLockAndPresets)
#include "tst_lockandpresets.moc"
