// The main window's connection control against the simulated processor, in virtual link time:
// connecting at start and by the button, the read-out under the loading overlay, the status
// adoption, hot-plug, and every way a connection ends with its message.

#include "dialogs/aboutdlg.h"
#include "dialogs/loaddisplaydlg.h"
#include "mainwindow/channel/ch_outroute.h"
#include "mainwindow/menus/optionsmenubtn.h"
#include "mainwindow/shell/korrin.h"
#include "model/conversions.h"
#include "model/devicemodel.h"
#include "widgets/mypushbutton.h"
#include "widgets/numspin.h"
#include "widgets/qcustomprogressbar.h"
#include "widgets/theme.h"
#include "../widgets/virtualtimeline.h"
#include "gatedlinkclock.h"
#include "linkidle.h"
#include "msgboxanswer.h"
#include "simulatedsession.h"

#include "link/datacommunication.h"
#include "link/deviceframe.h"
#include "link/framequeue.h"
#include "link/hid_usbtool.h"
#include "link/linkclock.h"
#include "link/manuallinkclock.h"
#include "link/transportstate.h"
#include "link/upgradestate.h"
#include "simulator/simulatedhidbackend.h"

#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QMutexLocker>
#include <QPainter>
#include <QPointer>
#include <QPropertyAnimation>
#include <QThread>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <memory>

namespace {

const QString processorPath = QStringLiteral("sim-1:1.0");

SystemBlock workingSystemNow()
{
    QMutexLocker locker(&commLock);
    return workingSystem;
}

SystemBlock systemMirrorNow()
{
    QMutexLocker locker(&commLock);
    return systemMirror;
}

QString outputPath(const QString &name)
{
    const QString dir = qEnvironmentVariable("TARSEL_TEST_OUTPUT", QDir::tempPath());
    QDir().mkpath(dir);
    return dir + QLatin1Char('/') + name;
}

LoadDisplayDlg *overlay()
{
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget *window : windows) {
        if (auto *found = qobject_cast<LoadDisplayDlg *>(window))
            return found;
    }
    return nullptr;
}

// What the overlay did while the read-out ran inside its modal loop, where the test's own waits
// do not look.
struct OverlayWatch {
    explicit OverlayWatch(QWidget *window)
    {
        sampler.setInterval(1);
        QObject::connect(&sampler, &QTimer::timeout, [this, window] {
            LoadDisplayDlg *shown = overlay();
            if (!shown || !shown->isVisible())
                return;
            visible = true;
            modal = modal || QApplication::activeModalWidget() == shown;
            geometry = shown->geometry();
            auto *pie = shown->findChild<QCustomProgressbar *>();
            highest = qMax(highest, pie->persent());
            pieMaximum = pie->maxRange();
            if (!grabbed) {
                grabbed = true;
                // What the user sees: the overlay laid over the window.
                QPixmap picture = window->grab();
                QPainter painter(&picture);
                painter.drawPixmap(0, 0, shown->grab());
                painter.end();
                picture.save(outputPath(QStringLiteral("connection-readout.png")));
            }
        });
        sampler.start();
    }

    QTimer sampler;
    bool visible = false;
    bool modal = false;
    bool grabbed = false;
    QRect geometry;
    int highest = 0;
    int pieMaximum = 0;
};

} // namespace

class TestConnection : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void roadEndToEnd();
    void sceneNameIsShownAsItsText();

    void failureTable_data();
    void failureTable();

    void statusAdoptionAfterLocalChange_data();
    void statusAdoptionAfterLocalChange();
    void statusAnswerCheckedEntryByEntry_data();
    void statusAnswerCheckedEntryByEntry();
    void shortStatusAnswerKeepsTheMasterOn();

    void removalOfAnotherPathChangesNothing_data();
    void removalOfAnotherPathChangesNothing();
    void removalAfterTheWorkerEndedForgetsThePath();
    void arrivalIgnoredWhileConnectedOrUpgrading();
    void firmwareRemovalRules_data();
    void firmwareRemovalRules();
    void staleUpgradeCommandDoesNotBlockANormalRemoval();

    void secondFailureDuringTheBoxShowsNothing();
    void staleSignalsOfAnEndedWorkerAreIgnored();
    void reconnectWaitsForTheLeavingWorker();
    void exitWithALiveConnectionJoinsTheWorker();
    void readOutCutOffLeavesTheModelAsItWas();
    void factoryResetCutOff_data();
    void factoryResetCutOff();
    void readOutEndingAtTheStopIsShown();

private:
    Korrin &window() { return *mainWindow; }
    myPushButton *usbButton() const;
    QLabel *sceneLabel() const;
    void connectAndReadOut();
    // Nothing more can come from a connection once its worker has left its thread and the
    // window has taken what it posted.
    bool workerLeft(const QPointer<DataCommunication> &worker);
    void shutDown();

    GatedLinkClock *clock = nullptr;
    SimulatedHidBackend *backend = nullptr;
    SimulatedProcessor *processor = nullptr;
    std::unique_ptr<Korrin> mainWindow;
};

void TestConnection::initTestCase()
{
    applyTheme(currentThemeId);
}

void TestConnection::init()
{
    processor = &startSimulatedSession(clock, backend, processorPath);
    language = 2;
    {
        QMutexLocker locker(&commLock);
        clearFrameQueues();
    }
    mainWindow = std::make_unique<Korrin>();
    mainWindow->show();
    QVERIFY(QTest::qWaitForWindowExposed(mainWindow.get()));
}

// The program's own way out: the worker is stopped and joined, the device closed.
void TestConnection::shutDown()
{
    runExitPath();
}

void TestConnection::cleanup()
{
    shutDown();
    mainWindow.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    setHidBackend(nullptr);
    setLinkClock(nullptr);
    delete backend;
    delete clock;
    backend = nullptr;
    processor = nullptr;
    clock = nullptr;
}

myPushButton *TestConnection::usbButton() const
{
    return mainWindow->findChild<myPushButton *>(QStringLiteral("QBtn_LinkUSB"));
}

QLabel *TestConnection::sceneLabel() const
{
    return mainWindow->findChild<QLabel *>(QStringLiteral("QLabel_CurEffName"));
}

// Connects and waits for the read-out; the overlay's fades are run to their end at once, from
// inside its modal loop.
void TestConnection::connectAndReadOut()
{
    QTimer fadeFinisher;
    fadeFinisher.setInterval(1);
    connect(&fadeFinisher, &QTimer::timeout, [] {
        const auto fades = overlay()->findChildren<QPropertyAnimation *>();
        for (QPropertyAnimation *fade : fades)
            fade->setCurrentTime(fade->duration());
    });
    fadeFinisher.start();
    QMetaObject::invokeMethod(mainWindow.get(), "SLOT_AutoConnectUSB");
    QVERIFY(deviceConnected);
    QTRY_VERIFY(!sceneLabel()->text().isEmpty());
    QTRY_VERIFY(overlay()->isHidden());
}

bool TestConnection::workerLeft(const QPointer<DataCommunication> &worker)
{
    if (!QTest::qWaitFor([&worker] { return !worker || worker->isFinished(); }, 10000))
        return false;
    QCoreApplication::sendPostedEvents();
    return true;
}

void TestConnection::roadEndToEnd()
{
    PresetImage scene = processor->scene();
    writeFixedName(scene.name, 14, QStringLiteral("Rock"));
    scene.outputs[5].gain = 321;
    processor->setScene(scene);
    QVERIFY(!usbButton()->selectState());
    // An edit made while disconnected must not reach the device before it has identified itself.
    {
        QMutexLocker locker(&commLock);
        workingImage.outputs[2].gain = 17;
    }

    // The silent start: no word, the overlay over the window while the 29 requests are
    // answered, then every panel refreshed and the scene named.
    BoxRecorder recorder;
    OverlayWatch watch(mainWindow.get());
    QMetaObject::invokeMethod(mainWindow.get(), "SLOT_AutoConnectUSB");
    QVERIFY(deviceConnected);
    QVERIFY(usbButton()->selectState());
    QTRY_COMPARE(sceneLabel()->text(), QStringLiteral("当前音效：Rock"));
    QTRY_VERIFY(overlay()->isHidden());
    QVERIFY(watch.visible);
    QVERIFY(watch.modal);
    QCOMPARE(watch.geometry, mainWindow->geometry());
    QCOMPARE(watch.pieMaximum, 29);
    QCOMPARE(watch.highest, 29);
    QVERIFY(recorder.boxes.isEmpty());

    const auto log = processor->requestLog();
    QVERIFY(log.size() >= 30);
    QCOMPARE(int(log[0].channel), int(SystemIdentification));
    for (int ch = 0; ch < outputChannelCount; ++ch) {
        const auto &request = log[14 + ch];
        QCOMPARE(int(request.dataClass), int(ClassOutputChannel));
        QCOMPARE(int(request.channel), ch);
    }
    {
        QMutexLocker locker(&commLock);
        QCOMPARE(workingImage.outputs[5].gain, quint16(321));
        QCOMPARE(deviceMirror.outputs[5].gain, quint16(321));
        QCOMPARE(deviceIdText, QString::fromLatin1(expectedDeviceId));
    }
    {
        AboutDlg about;
        QCOMPARE(about.findChild<QLabel *>(QStringLiteral("QLabel_About_DrivceVersion"))->text(),
                 QString::fromLatin1(expectedDeviceId));
    }

    // The status is then polled, and a change made on the processor reaches the model.
    const int pollsBefore = statusPolls(*processor);
    QTRY_VERIFY(statusPolls(*processor) > pollsBefore);
    SystemBlock onDevice = processor->system();
    onDevice.inputSource = SourceBluetooth;
    onDevice.masterVolume[SourceBluetooth] = 41;
    onDevice.mixerSource = SourcePlayer;
    processor->setSystem(onDevice);
    QTRY_COMPARE(workingSystemNow().inputSource, quint8(SourceBluetooth));
    QTRY_COMPARE(workingSystemNow().masterVolume[SourceBluetooth], quint8(41));
    QTRY_COMPARE(workingSystemNow().mixerSource, quint8(SourcePlayer));
    QCOMPARE(systemMirrorNow().inputSource, quint8(SourceBluetooth));
    QCOMPARE(systemMirrorNow().mixerSource, quint8(SourcePlayer));

    // Pulling the processor ends the connection with the message.
    backend->unplug(processorPath);
    QTRY_COMPARE(recorder.boxes.size(), 1);
    QCOMPARE(recorder.boxes[0].text, QStringLiteral("USB连接已断开！"));
    QCOMPARE(recorder.boxes[0].autoCloseMs, 2200);
    QVERIFY(!deviceConnected);
    QVERIFY(!usbButton()->selectState());
    QVERIFY(sceneLabel()->text().isEmpty());
    QVERIFY(currentDevicePath.isEmpty());

    // Nothing there: the button says so.
    QTest::mouseClick(usbButton(), Qt::LeftButton);
    QTRY_COMPARE(recorder.boxes.size(), 2);
    QCOMPARE(recorder.boxes[1].text, QStringLiteral("未找到设备！"));
    QVERIFY(!deviceConnected);

    // Plugged in again it connects by itself; the button then disconnects and connects.
    backend->plug(processorPath);
    QTRY_VERIFY(deviceConnected);
    QTRY_COMPARE(sceneLabel()->text(), QStringLiteral("当前音效：Rock"));
    QTRY_VERIFY(overlay()->isHidden());
    QTest::mouseClick(usbButton(), Qt::LeftButton);
    QTRY_COMPARE(recorder.boxes.size(), 3);
    QCOMPARE(recorder.boxes[2].text, QStringLiteral("USB连接已断开！"));
    QVERIFY(!deviceConnected);
    QVERIFY(!backend->isOpen(processorPath));
    QTest::mouseClick(usbButton(), Qt::LeftButton);
    QVERIFY(deviceConnected);
    QVERIFY(usbButton()->selectState());
    QTRY_COMPARE(sceneLabel()->text(), QStringLiteral("当前音效：Rock"));
    QTRY_VERIFY(overlay()->isHidden());
    QCOMPARE(recorder.boxes.size(), 3);
}

enum class Ending {
    ButtonWithoutProcessor,
    SilentStartWithoutProcessor,
    WorkerFailure,
    WrongIdentification,
    DeviceRemoved,
    ButtonWhileConnected,
    FirmwareFailure
};
Q_DECLARE_METATYPE(Ending)

// The processor's name is text, whatever it looks like: markup in it is shown, not applied.
void TestConnection::sceneNameIsShownAsItsText()
{
    PresetImage scene = processor->scene();
    writeFixedName(scene.name, 14, QStringLiteral("<h1>BIG</h1>"));
    processor->setScene(scene);
    connectAndReadOut();
    QLabel *label = sceneLabel();
    QCOMPARE(label->text(), QStringLiteral("当前音效：<h1>BIG</h1>"));
    // As markup the heading would stand on a line of its own, in a larger font, and the tags
    // would take no room.
    const QSize shown = label->sizeHint();
    QVERIFY2(shown.width() >= label->fontMetrics().horizontalAdvance(label->text()), "the tags take no room");
    QVERIFY2(shown.height() < 2 * label->fontMetrics().height(), "the name takes a line of its own");
}

void TestConnection::failureTable_data()
{
    QTest::addColumn<Ending>("ending");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("autoCloseMs");

    const QString disconnected = QStringLiteral("USB连接已断开！");
    const QString usbTitle = QStringLiteral("USB连接已断开");
    QTest::newRow("button, nothing found") << Ending::ButtonWithoutProcessor
                                           << QStringLiteral("未找到设备！")
                                           << QStringLiteral("警告") << 2000;
    QTest::newRow("silent start, nothing found") << Ending::SilentStartWithoutProcessor
                                                 << QString() << QString() << 0;
    QTest::newRow("worker failure") << Ending::WorkerFailure << disconnected << usbTitle << 2200;
    QTest::newRow("wrong identification") << Ending::WrongIdentification << disconnected
                                          << usbTitle << 2200;
    QTest::newRow("open device removed") << Ending::DeviceRemoved << disconnected << usbTitle
                                         << 2200;
    QTest::newRow("button while connected") << Ending::ButtonWhileConnected << disconnected
                                            << usbTitle << 2200;
    QTest::newRow("firmware connection fails") << Ending::FirmwareFailure
                                               << QStringLiteral("固件更新失败")
                                               << QStringLiteral("固件更新失败") << 0;
}

void TestConnection::failureTable()
{
    QFETCH(Ending, ending);
    QFETCH(QString, text);
    QFETCH(QString, title);
    QFETCH(int, autoCloseMs);

    BoxRecorder recorder;
    HID_UsbTool tool;
    switch (ending) {
    case Ending::ButtonWithoutProcessor:
        backend->unplug(processorPath);
        QTest::mouseClick(usbButton(), Qt::LeftButton);
        break;
    case Ending::SilentStartWithoutProcessor:
        backend->unplug(processorPath);
        QMetaObject::invokeMethod(mainWindow.get(), "SLOT_AutoConnectUSB");
        break;
    case Ending::WorkerFailure:
        connectAndReadOut();
        backend->failReads(processorPath);
        break;
    case Ending::WrongIdentification:
        processor->setIdentification("XYZDSP16-A1");
        QMetaObject::invokeMethod(mainWindow.get(), "SLOT_AutoConnectUSB");
        break;
    case Ending::DeviceRemoved:
        connectAndReadOut();
        backend->unplug(processorPath);
        break;
    case Ending::ButtonWhileConnected:
        connectAndReadOut();
        QTest::mouseClick(usbButton(), Qt::LeftButton);
        break;
    case Ending::FirmwareFailure:
        // The window's side of a firmware connection whose transfer reports a failure.
        currentDevicePath = processorPath;
        QVERIFY(tool.OpenUsbDevice());
        deviceConnected = true;
        upgradeMode = 1;
        upgradeSession = 1;
        currentUpgradeCommand = UpgradePanelData;
        QMetaObject::invokeMethod(mainWindow.get(), "SLOT_USB_UnLink");
        break;
    }
    const QPointer<DataCommunication> worker = mainWindow->currentWorker();

    if (text.isEmpty()) {
        QVERIFY(recorder.boxes.isEmpty());
    } else {
        QTRY_COMPARE(recorder.boxes.size(), 1);
        QCOMPARE(recorder.boxes[0].text, text);
        QCOMPARE(recorder.boxes[0].title, title);
        QCOMPARE(recorder.boxes[0].autoCloseMs, autoCloseMs);
    }
    QVERIFY(!deviceConnected);
    QVERIFY(!deviceOpen);
    QVERIFY(!backend->isOpen(processorPath));
    QVERIFY(!usbButton()->selectState());
    QVERIFY(sceneLabel()->text().isEmpty());
    QVERIFY(overlay()->isHidden());
    QCOMPARE(upgradeMode.load(), 0);
    QCOMPARE(upgradeSession.load(), 0);
    QCOMPARE(currentUpgradeCommand.load(), 0);
    if (ending == Ending::WrongIdentification) {
        QMutexLocker locker(&commLock);
        QVERIFY(deviceIdText.isEmpty());
    }
    QVERIFY(workerLeft(worker));
    QCOMPARE(recorder.boxes.size(), text.isEmpty() ? 0 : 1);
}

void TestConnection::statusAdoptionAfterLocalChange_data()
{
    QTest::addColumn<int>("afterMs");
    QTest::addColumn<bool>("adopted");
    QTest::newRow("900 ms after the change") << 900 << false;
    QTest::newRow("1100 ms after the change") << 1100 << true;
}

void TestConnection::statusAdoptionAfterLocalChange()
{
    QFETCH(int, afterMs);
    QFETCH(bool, adopted);

    // The rule on its own, without a worker: the status answers are put in place by hand.
    deviceConnected = true;
    auto *timer = mainWindow->findChild<QTimer *>(QStringLiteral("localChangeTimer"));
    QVERIFY(timer);
    VirtualTimeline timeline({ timer });
    const SystemBlock mirrorBefore = systemMirrorNow();

    mainWindow->startLocalChangeTimer();
    timeline.sync();
    timeline.advance(afterMs);
    {
        QMutexLocker locker(&commLock);
        std::fill(std::begin(statusValues), std::end(statusValues), 0);
        statusValues[0] = SourceLowLevel;
        for (int i = 0; i < 6; ++i)
            statusValues[2 + i] = 30 + i;
        statusValues[14] = 0;
        statusValues[17] = SourceCoaxial;
    }
    QMetaObject::invokeMethod(mainWindow.get(), "SLOT_ReLampDataOver");

    const SystemBlock working = workingSystemNow();
    const SystemBlock mirror = systemMirrorNow();
    QCOMPARE(working.inputSource == SourceLowLevel, adopted);
    QCOMPARE(working.mixerSource == SourceCoaxial, adopted);
    QCOMPARE(working.masterVolume[4] == 34, adopted);
    QCOMPARE(working.masterOn == 0, adopted);
    QCOMPARE(mirror.inputSource == SourceLowLevel, adopted);
    QCOMPARE(mirror.mixerSource == SourceCoaxial, adopted);
    // The volumes and the mute never go into the mirror.
    QVERIFY(std::equal(std::begin(mirror.masterVolume), std::end(mirror.masterVolume),
                       std::begin(mirrorBefore.masterVolume)));
    QCOMPARE(mirror.masterOn, mirrorBefore.masterOn);
    deviceConnected = false;
}

void TestConnection::statusAnswerCheckedEntryByEntry_data()
{
    QTest::addColumn<int>("inputSource");
    QTest::addColumn<int>("mixerSource");
    QTest::addColumn<int>("volume");
    QTest::addColumn<int>("masterOn");
    QTest::addColumn<bool>("sourceAdopted");
    QTest::addColumn<bool>("mixerAdopted");
    QTest::addColumn<bool>("volumeAdopted");
    QTest::addColumn<bool>("masterOnAdopted");

    QTest::newRow("all in range") << 5 << 255 << 66 << 0 << true << true << true << true;
    QTest::newRow("sources out of range") << 6 << 6 << 10 << 0 << false << false << true << true;
    QTest::newRow("volume and mute out of range") << 2 << 0 << 67 << 2 << true << true << false
                                                  << false;
    QTest::newRow("nothing carried") << -1 << -1 << -1 << -1 << false << false << false << false;
}

void TestConnection::statusAnswerCheckedEntryByEntry()
{
    QFETCH(int, inputSource);
    QFETCH(int, mixerSource);
    QFETCH(int, volume);
    QFETCH(int, masterOn);
    QFETCH(bool, sourceAdopted);
    QFETCH(bool, mixerAdopted);
    QFETCH(bool, volumeAdopted);
    QFETCH(bool, masterOnAdopted);

    deviceConnected = true;
    const SystemBlock before = workingSystemNow();
    {
        QMutexLocker locker(&commLock);
        std::fill(std::begin(statusValues), std::end(statusValues), -1);
        statusValues[0] = inputSource;
        statusValues[17] = mixerSource;
        statusValues[3] = volume;
        statusValues[14] = masterOn;
    }
    QMetaObject::invokeMethod(mainWindow.get(), "SLOT_ReLampDataOver");
    const SystemBlock after = workingSystemNow();
    QCOMPARE(after.inputSource, sourceAdopted ? quint8(inputSource) : before.inputSource);
    QCOMPARE(after.mixerSource, mixerAdopted ? quint8(mixerSource) : before.mixerSource);
    QCOMPARE(after.masterVolume[1], volumeAdopted ? quint8(volume) : before.masterVolume[1]);
    QCOMPARE(after.masterOn, masterOnAdopted ? quint8(masterOn) : before.masterOn);
    // Entries the answer did not carry keep what the window has.
    QCOMPARE(after.masterVolume[0], before.masterVolume[0]);
    deviceConnected = false;
}

void TestConnection::shortStatusAnswerKeepsTheMasterOn()
{
    // Every status answer of the connection, the first included, carries ten bytes: the source
    // and the volumes, but neither the master mute nor the mixer source.
    processor->setStatusPayload(processor->statusPayload().left(10));
    connectAndReadOut();
    const SystemBlock readOut = workingSystemNow();
    QCOMPARE(readOut.masterOn, quint8(1));

    QByteArray status = processor->statusPayload();
    status[2 + SourceHighLevel] = 22;
    processor->setStatusPayload(status);
    QTRY_COMPARE(workingSystemNow().masterVolume[SourceHighLevel], quint8(22));
    QVERIFY(runLinkUntilIdle(*clock, *processor));
    QCOMPARE(workingSystemNow().masterOn, quint8(1));
    QCOMPARE(workingSystemNow().mixerSource, readOut.mixerSource);
    QCOMPARE(processor->system().masterOn, quint8(1));
}

void TestConnection::removalOfAnotherPathChangesNothing_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("another device") << QStringLiteral("sim-2:1.0");
    QTest::newRow("same path, other letter case") << QStringLiteral("SIM-1:1.0");
}

void TestConnection::removalOfAnotherPathChangesNothing()
{
    QFETCH(QString, path);
    connectAndReadOut();
    BoxRecorder recorder;
    emit backend->deviceRemoved(path);
    QVERIFY(runLinkUntilIdle(*clock, *processor));
    QVERIFY(recorder.boxes.isEmpty());
    QVERIFY(deviceConnected);
    QVERIFY(deviceOpen);
    QVERIFY(usbButton()->selectState());
    QCOMPARE(currentDevicePath, processorPath);
}

// The worker may find the processor gone before the window hears of its removal, and end the
// connection first: the removal that follows forgets the path all the same, and says nothing more.
void TestConnection::removalAfterTheWorkerEndedForgetsThePath()
{
    BoxRecorder recorder;
    connectAndReadOut();
    const QPointer<DataCommunication> worker = mainWindow->currentWorker();
    backend->failReads(processorPath);
    QTRY_COMPARE(recorder.boxes.size(), 1);
    QCOMPARE(recorder.boxes[0].text, QStringLiteral("USB连接已断开！"));
    QVERIFY(!deviceConnected);
    QVERIFY(workerLeft(worker));
    QCOMPARE(currentDevicePath, processorPath);

    backend->unplug(processorPath);
    QCoreApplication::sendPostedEvents();
    QVERIFY(currentDevicePath.isEmpty());
    QCOMPARE(recorder.boxes.size(), 1);
}

void TestConnection::arrivalIgnoredWhileConnectedOrUpgrading()
{
    const QString second = QStringLiteral("sim-2:1.0");
    SimulatedProcessor &other = backend->addProcessor(second);
    Q_UNUSED(other)
    connectAndReadOut();
    backend->unplug(second);
    backend->plug(second);
    QVERIFY(runLinkUntilIdle(*clock, *processor));
    QCOMPARE(backend->openCount(second), 0);
    QCOMPARE(currentDevicePath, processorPath);

    // No connection, but a firmware connection is being prepared.
    {
        const QPointer<DataCommunication> worker = mainWindow->currentWorker();
        BoxRecorder recorder;
        QTest::mouseClick(usbButton(), Qt::LeftButton);
        QTRY_COMPARE(recorder.boxes.size(), 1);
        QVERIFY(workerLeft(worker));
    }
    upgradeSession = 1;
    backend->unplug(second);
    backend->plug(second);
    QCoreApplication::sendPostedEvents();
    QVERIFY(!deviceConnected);
    QCOMPARE(backend->openCount(second), 0);
}

void TestConnection::firmwareRemovalRules_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<bool>("stillConnected");
    QTest::addColumn<bool>("stillOpen");
    QTest::newRow("restart into the loader") << int(UpgradeRestart) << true << false;
    QTest::newRow("connect pulse") << int(UpgradeConnectPulse) << true << true;
    QTest::newRow("panel data") << int(UpgradePanelData) << false << false;
}

void TestConnection::firmwareRemovalRules()
{
    QFETCH(int, command);
    QFETCH(bool, stillConnected);
    QFETCH(bool, stillOpen);

    // A firmware connection as far as the window's rules see it; its transfer is not running.
    HID_UsbTool tool;
    currentDevicePath = processorPath;
    QVERIFY(tool.OpenUsbDevice());
    deviceConnected = true;
    upgradeMode = 1;
    upgradeSession = 1;
    currentUpgradeCommand = command;

    BoxRecorder recorder;
    emit backend->deviceRemoved(processorPath);
    QCoreApplication::sendPostedEvents();
    QCOMPARE(bool(deviceConnected), stillConnected);
    QCOMPARE(bool(deviceOpen), stillOpen);
    if (stillConnected) {
        QVERIFY(recorder.boxes.isEmpty());
        QCOMPARE(currentDevicePath, processorPath);
        tool.CloseUsbDevice();
    } else {
        QTRY_COMPARE(recorder.boxes.size(), 1);
        QCOMPARE(recorder.boxes[0].text, QStringLiteral("固件更新失败"));
        QCOMPARE(recorder.boxes[0].autoCloseMs, 0);
        QVERIFY(!backend->isOpen(processorPath));
        QCOMPARE(upgradeMode.load(), 0);
        QCOMPARE(upgradeSession.load(), 0);
        QCOMPARE(currentUpgradeCommand.load(), 0);
    }
}

void TestConnection::staleUpgradeCommandDoesNotBlockANormalRemoval()
{
    // Left behind by a firmware connection that ended some other way.
    currentUpgradeCommand = UpgradeRestart;
    connectAndReadOut();
    BoxRecorder recorder;
    backend->unplug(processorPath);
    QTRY_COMPARE(recorder.boxes.size(), 1);
    QCOMPARE(recorder.boxes[0].text, QStringLiteral("USB连接已断开！"));
    QVERIFY(!deviceConnected);
    backend->plug(processorPath);
    QTRY_VERIFY(deviceConnected);
    QTRY_VERIFY(!sceneLabel()->text().isEmpty());
}

void TestConnection::secondFailureDuringTheBoxShowsNothing()
{
    connectAndReadOut();
    const QPointer<DataCommunication> worker = mainWindow->currentWorker();
    int boxes = 0;
    bool connectedWhileBoxOpen = true;
    bool deviceOpenWhileBoxOpen = true;
    MsgBoxAnswerer answerer([&](QMsgBox *box) {
        ++boxes;
        connectedWhileBoxOpen = deviceConnected;
        deviceOpenWhileBoxOpen = backend->isOpen(processorPath);
        // The same connection fails again while its box is up.
        QMetaObject::invokeMethod(mainWindow.get(), "SLOT_USB_UnLink");
        emit backend->deviceRemoved(processorPath);
        QCoreApplication::sendPostedEvents();
        clickButton("QB_next")(box);
    });
    QMetaObject::invokeMethod(mainWindow.get(), "SLOT_USB_UnLink");
    QTRY_COMPARE(boxes, 1);
    QVERIFY(!connectedWhileBoxOpen);
    QVERIFY(!deviceOpenWhileBoxOpen);
    QVERIFY(workerLeft(worker));
    QCOMPARE(boxes, 1);
}

// A worker that has been replaced can still deliver what it sent just before it stopped; it must
// not end or cover the connection that followed it.
void TestConnection::staleSignalsOfAnEndedWorkerAreIgnored()
{
    connectAndReadOut();
    DataCommunication ended;
    QVERIFY(connect(&ended, SIGNAL(USB_Closed()), mainWindow.get(), SLOT(SLOT_USB_UnLink())));
    QVERIFY(connect(&ended, SIGNAL(showProcessBar()), mainWindow.get(), SLOT(SLOT_showProcessBar())));
    BoxRecorder recorder;
    // An overlay shown for a transfer that never comes would wait for ever; hidden here so that
    // the test fails instead.
    bool overlayShown = false;
    QTimer overlayGuard;
    connect(&overlayGuard, &QTimer::timeout, [&overlayShown] {
        if (overlay()->isVisible()) {
            overlayShown = true;
            overlay()->hide();
        }
    });
    overlayGuard.start(5);
    emit ended.showProcessBar();
    emit ended.USB_Closed();
    QVERIFY(runLinkUntilIdle(*clock, *processor));
    QVERIFY(!overlayShown);
    QVERIFY(recorder.boxes.isEmpty());
    QVERIFY(deviceConnected);
}

// A connection asked for while the previous worker is still finishing its turn waits for that
// worker to leave the device, with the window answering meanwhile, and then opens by itself.
void TestConnection::reconnectWaitsForTheLeavingWorker()
{
    connectAndReadOut();
    BoxRecorder recorder;
    QPointer<DataCommunication> leaving = mainWindow->currentWorker();
    QVERIFY(leaving);
    clock->hold();
    QTRY_VERIFY(clock->waitingThreads() > 0);

    QTest::mouseClick(usbButton(), Qt::LeftButton);
    QTRY_COMPARE(recorder.boxes.size(), 1);
    QVERIFY(!deviceConnected);
    QVERIFY(leaving->isRunning());

    const int opens = backend->openCount(processorPath);
    QTest::mouseClick(usbButton(), Qt::LeftButton);
    // The click returned with the worker still there: the window was not blocked on it.
    QVERIFY(leaving && leaving->isRunning());
    bool turned = false;
    QTimer::singleShot(0, [&turned] { turned = true; });
    QTRY_VERIFY(turned);
    QCOMPARE(backend->openCount(processorPath), opens);
    QVERIFY(!deviceConnected);

    QTimer fadeFinisher;
    fadeFinisher.setInterval(1);
    connect(&fadeFinisher, &QTimer::timeout, [] {
        const auto fades = overlay()->findChildren<QPropertyAnimation *>();
        for (QPropertyAnimation *fade : fades)
            fade->setCurrentTime(fade->duration());
    });
    fadeFinisher.start();
    clock->release();
    QTRY_VERIFY(deviceConnected);
    QTRY_VERIFY(!sceneLabel()->text().isEmpty());
    QTRY_VERIFY(overlay()->isHidden());
    QCOMPARE(backend->openCount(processorPath), opens + 1);
    QVERIFY(usbButton()->selectState());
    QVERIFY(mainWindow->currentWorker() != leaving);
    QCOMPARE(recorder.boxes.size(), 1);
}

// The way out with a connection running: the worker is stopped and has left its thread, the device
// is closed and the stored path removed before the event loop ends.
void TestConnection::exitWithALiveConnectionJoinsTheWorker()
{
    connectAndReadOut();
    QSettings usb(QString::fromLatin1(settingsOrganization), QString::fromLatin1(settingsAppUsb));
    QVERIFY(usb.contains(QString::fromLatin1(settingsKeyPath)));
    QPointer<DataCommunication> worker = mainWindow->currentWorker();
    QVERIFY(worker);
    QVERIFY(worker->isRunning());
    bool workerFinished = false;
    connect(worker, &QThread::finished, [&workerFinished] { workerFinished = true; });
    shutDown();
    QVERIFY(workerFinished);
    QVERIFY(!deviceConnected);
    QVERIFY(!deviceOpen);
    QVERIFY(!backend->isOpen(processorPath));
    usb.sync();
    QVERIFY(!usb.contains(QString::fromLatin1(settingsKeyPath)));
}

namespace {

// What a read-out writes, for comparing a whole model at once.
struct ModelState {
    PresetImage working;
    PresetImage mirror;
    PresetImage presets[userPresetCount];
    SystemBlock system;
    SystemBlock mirroredSystem;
};

ModelState modelNow()
{
    QMutexLocker locker(&commLock);
    ModelState state;
    state.working = workingImage;
    state.mirror = deviceMirror;
    std::copy(std::begin(userPresets), std::end(userPresets), std::begin(state.presets));
    state.system = workingSystem;
    state.mirroredSystem = systemMirror;
    return state;
}

template <typename T>
QByteArray bytesOf(const T &value)
{
    return QByteArray(reinterpret_cast<const char *>(&value), int(sizeof value));
}

// The processor holds a tuning of its own: channel gains 300 + channel, the scene name, master
// volume 20 on the first source and noise gate 30.
void tuneProcessor(SimulatedProcessor &processor, const QString &name)
{
    PresetImage tuned = processor.scene();
    for (int ch = 0; ch < outputChannelCount; ++ch)
        tuned.outputs[ch].gain = quint16(300 + ch);
    writeFixedName(tuned.name, 14, name);
    processor.setScene(tuned);
    SystemBlock tunedSystem = processor.system();
    tunedSystem.masterVolume[0] = 20;
    tunedSystem.noiseGate = 30;
    processor.setSystem(tunedSystem);
}

} // namespace

// The processor is pulled while the read-out has brought the system records, the names and five
// of the sixteen channels: the model is the one from before the connection again, whole, and the
// strips show it; nothing of the processor's is left half in it for a scene file to take.
void TestConnection::readOutCutOffLeavesTheModelAsItWas()
{
    tuneProcessor(*processor, QStringLiteral("Rock"));
    {
        QMutexLocker locker(&commLock);
        for (int ch = 0; ch < outputChannelCount; ++ch)
            workingImage.outputs[ch].gain = quint16(100 + ch);
        writeFixedName(workingImage.name, 14, QStringLiteral("Before"));
        deviceMirror = workingImage;
        workingSystem.masterVolume[0] = 50;
        systemMirror = workingSystem;
    }
    mainWindow->refreshFromModel(false);
    const ModelState before = modelNow();

    backend->unplugOnRequest(processorPath, [](const LoggedRequest &request) {
        return request.direction == DirectionRead && request.dataClass == ClassOutputChannel
               && request.channel == 5;
    });
    BoxRecorder recorder;
    QMetaObject::invokeMethod(mainWindow.get(), "SLOT_AutoConnectUSB");
    QTRY_COMPARE(recorder.boxes.size(), 1);
    QCOMPARE(recorder.boxes[0].text, QStringLiteral("USB连接已断开！"));
    QVERIFY(!deviceConnected);
    QVERIFY(overlay()->isHidden());
    // The cut came where it was meant to: the system records, the seven names and channels 0 to 4
    // had been answered.
    QCOMPARE(processor->requestLog().size(), 1 + 6 + 7 + 6);

    const ModelState after = modelNow();
    QCOMPARE(bytesOf(after.working), bytesOf(before.working));
    QCOMPARE(bytesOf(after.mirror), bytesOf(before.mirror));
    QCOMPARE(bytesOf(after.presets), bytesOf(before.presets));
    QCOMPARE(bytesOf(after.system), bytesOf(before.system));
    QCOMPARE(bytesOf(after.mirroredSystem), bytesOf(before.mirroredSystem));
    const auto strips = mainWindow->findChildren<CH_OutRoute *>();
    QCOMPARE(strips.size(), outputChannelCount);
    for (CH_OutRoute *strip : strips) {
        auto *gain = strip->findChild<NumSpin *>(QStringLiteral("QSpin_CH_Gain"));
        QCOMPARE(gain->value(), int(after.working.outputs[strip->outputChannel()].gain));
    }

    // The next read-out that finishes takes the processor's values as before.
    backend->plug(processorPath);
    QTRY_COMPARE(sceneLabel()->text(), QStringLiteral("当前音效：Rock"));
    QTRY_VERIFY(overlay()->isHidden());
    {
        QMutexLocker locker(&commLock);
        QCOMPARE(workingImage.outputs[15].gain, quint16(315));
        QCOMPARE(workingSystem.masterVolume[0], quint8(20));
        // An edit after the read-out.
        workingImage.outputs[3].gain = 250;
    }

    // The copy went with the read-out's end: a later cut puts nothing back, neither the values
    // from before the connection nor under the edit.
    backend->unplug(processorPath);
    QTRY_COMPARE(recorder.boxes.size(), 2);
    QCOMPARE(recorder.boxes[1].text, QStringLiteral("USB连接已断开！"));
    QMutexLocker locker(&commLock);
    QCOMPARE(workingImage.outputs[15].gain, quint16(315));
    QCOMPARE(workingImage.outputs[3].gain, quint16(250));
    QCOMPARE(workingSystem.masterVolume[0], quint8(20));
    QCOMPARE(stringFromFixedBytes(workingImage.name, sceneNameSize), QStringLiteral("Rock"));
}

namespace {

void compareStripsWithTheModel(Korrin &window)
{
    const PresetImage working = modelNow().working;
    const auto strips = window.findChildren<CH_OutRoute *>();
    QCOMPARE(strips.size(), outputChannelCount);
    for (CH_OutRoute *strip : strips) {
        auto *gain = strip->findChild<NumSpin *>(QStringLiteral("QSpin_CH_Gain"));
        QCOMPARE(gain->value(), int(working.outputs[strip->outputChannel()].gain));
    }
}

} // namespace

void TestConnection::factoryResetCutOff_data()
{
    QTest::addColumn<bool>("resetAnswered");
    QTest::addColumn<QString>("told");
    QTest::newRow("the read-out after the reset cut") << true << QStringLiteral("USB连接已断开！");
    QTest::newRow("the reset itself unanswered")
        << false << QStringLiteral("恢复出厂设置未完成，处理器可能已恢复出厂设置！");
}

// Once the processor has acknowledged the factory reset it no longer holds the tuning from before:
// a cut in the read-out that follows leaves the model at the defaults, not at that tuning, and the
// strips show them. A reset cut off before its answer is not known to have been taken: the model
// is put back, and the user is told that the processor may have been reset.
void TestConnection::factoryResetCutOff()
{
    QFETCH(bool, resetAnswered);
    QFETCH(QString, told);
    tuneProcessor(*processor, QStringLiteral("Tuned"));
    connectAndReadOut();
    const ModelState before = modelNow();
    QCOMPARE(before.working.outputs[15].gain, quint16(315));
    QVERIFY(defaultImage.outputs[15].gain != 315);

    backend->unplugOnRequest(processorPath, [resetAnswered](const LoggedRequest &request) {
        if (!resetAnswered)
            return request.dataClass == ClassSystem && request.channel == SystemFactoryReset;
        return request.direction == DirectionRead && request.dataClass == ClassOutputChannel
               && request.channel == 5;
    });
    BoxRecorder recorder;
    auto *options = mainWindow->findChild<OptionsMenuBtn *>(QStringLiteral("QB_Option_Menu"));
    options->findChild<QMenu *>()->actions().at(3)->trigger();
    QTRY_COMPARE(recorder.boxes.size(), 2);
    QCOMPARE(recorder.texts(), (QStringList{ QStringLiteral("是否恢复出厂设置？"), told }));
    QVERIFY(!deviceConnected);
    QVERIFY(overlay()->isHidden());

    const ModelState after = modelNow();
    if (resetAnswered) {
        QCOMPARE(bytesOf(after.working), bytesOf(defaultImage));
        QCOMPARE(bytesOf(after.mirror), bytesOf(defaultImage));
        QCOMPARE(bytesOf(after.system), bytesOf(defaultSystemBlock()));
        QCOMPARE(bytesOf(after.mirroredSystem), bytesOf(defaultSystemBlock()));
    } else {
        QCOMPARE(bytesOf(after.working), bytesOf(before.working));
        QCOMPARE(bytesOf(after.mirror), bytesOf(before.mirror));
        QCOMPARE(bytesOf(after.system), bytesOf(before.system));
        QCOMPARE(bytesOf(after.mirroredSystem), bytesOf(before.mirroredSystem));
    }
    // The reset is not known to clear the stored presets; their names stay as they were read.
    QCOMPARE(bytesOf(after.presets), bytesOf(before.presets));
    compareStripsWithTheModel(window());
}

// The read-out's last answer has been taken in the worker, and the connection ends before the
// window has had the news. The window ends showing what the model holds, the read-out, also when
// the news only comes after a next connection has begun, which drops it as the old worker's.
void TestConnection::readOutEndingAtTheStopIsShown()
{
    PresetImage onDevice = processor->scene();
    for (int ch = 0; ch < outputChannelCount; ++ch)
        onDevice.outputs[ch].gain = quint16(300 + ch);
    processor->setScene(onDevice);
    {
        QMutexLocker locker(&commLock);
        for (int ch = 0; ch < outputChannelCount; ++ch)
            workingImage.outputs[ch].gain = quint16(100 + ch);
        deviceMirror = workingImage;
    }
    mainWindow->refreshFromModel(false);

    // Held at the pause after the last channel's answer, which has then been parsed.
    clock->holdWhen([this] {
        const RequestLog log = processor->requestLog();
        return std::any_of(log.begin(), log.end(), [](const LoggedRequest &request) {
            return request.direction == DirectionRead && request.dataClass == ClassOutputChannel
                   && request.channel == outputChannelCount - 1;
        });
    });
    QMetaObject::invokeMethod(mainWindow.get(), "SLOT_AutoConnectUSB");
    const QPointer<DataCommunication> first = mainWindow->currentWorker();
    QVERIFY(first);
    // Waited for outside the event loop, which would hand the window the news.
    const QDeadlineTimer deadline(10000);
    while (clock->waitingThreads() == 0 && !deadline.hasExpired())
        QThread::yieldCurrentThread();
    QVERIFY(clock->waitingThreads() > 0);
    QCOMPARE(modelNow().working.outputs[15].gain, quint16(315));

    // Ended quietly, as the firmware dialog ends a connection; the next one begins once the worker
    // has left, and ends at the identification.
    QMetaObject::invokeMethod(mainWindow.get(), "SLOT_USB_UnLink", Qt::DirectConnection, Q_ARG(bool, false));
    clock->release();
    QVERIFY(first->wait(10000));
    processor->setIdentification("XYZDSP16-A1");
    BoxRecorder recorder;
    QMetaObject::invokeMethod(mainWindow.get(), "SLOT_AutoConnectUSB");
    QVERIFY(mainWindow->currentWorker() != first);
    QTRY_COMPARE(recorder.boxes.size(), 1);
    QCOMPARE(recorder.boxes[0].text, QStringLiteral("USB连接已断开！"));
    QVERIFY(workerLeft(mainWindow->currentWorker()));

    QCOMPARE(modelNow().working.outputs[15].gain, quint16(315));
    compareStripsWithTheModel(window());
}

QTEST_MAIN(TestConnection)
#include "tst_connection.moc"
