// A stopped connection through the main window against the simulated processor: a worker on its
// way to commLock as the connection stops serves nothing afterwards, a request flag found up as a
// connection starts is never served, and a processor unplugged in the middle of a request and
// plugged in again connects at once.

#include "dialogs/mcupreset_load_save_dlg.h"
#include "dialogs/savedlg.h"
#include "mainwindow/channel/ch_outroute.h"
#include "mainwindow/eq/outeqcontrols.h"
#include "mainwindow/shell/korrin.h"
#include "model/conversions.h"
#include "model/devicemodel.h"
#include "widgets/mypushbutton.h"
#include "widgets/numspin.h"
#include "widgets/theme.h"
#include "../dialogs/dialogtesttools.h"
#include "connectionrequests.h"
#include "gatedlinkclock.h"
#include "linkidle.h"
#include "loadingoverlay.h"
#include "msgboxanswer.h"
#include "simulatedsession.h"
#include "workerlockgate.h"

#include "link/datacommunication.h"
#include "link/deviceframe.h"
#include "link/framequeue.h"
#include "simulator/simulatedhidbackend.h"
#include "windowpanels.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMutexLocker>
#include <QPointer>
#include <QPushButton>
#include <QtTest>

#include <algorithm>
#include <functional>
#include <memory>

namespace {

const QString processorPath = QStringLiteral("sim-1:1.0");
constexpr int editedChannel = 0;
constexpr int editedBand = 5;

template <typename T>
QByteArray bytesOf(const T &record)
{
    return QByteArray(reinterpret_cast<const char *>(&record), int(sizeof record));
}

QByteArray presetsOf(const SimulatedProcessor &processor)
{
    QByteArray all;
    for (int g = 1; g <= userPresetCount; ++g)
        all += bytesOf(processor.preset(g));
    return all;
}

QString sceneNameOf(const PresetImage &image)
{
    return stringFromFixedBytes(image.name, sceneNameSize);
}

bool isIdentification(const LoggedRequest &request)
{
    return request.direction == DirectionRead && request.dataClass == ClassSystem
           && request.channel == SystemIdentification;
}

QString describe(const LoggedRequest &request)
{
    return QStringLiteral("direction %1, class %2, id %3, record %4, group %5")
        .arg(request.direction).arg(request.dataClass).arg(request.channel).arg(request.record)
        .arg(request.group);
}

int queuedFrames()
{
    QMutexLocker locker(&commLock);
    return frameQueue.size();
}

using RaiseFlags = std::function<void()>;

} // namespace

Q_DECLARE_METATYPE(RaiseFlags)

class TestStoppedConnection : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void stopUnderAWorkerOnItsWayToTheLock();
    void flagUpAtTheStartIsNeverServed_data();
    void flagUpAtTheStartIsNeverServed();
    void replugAfterAnUnplugInAChannelFrame();

private:
    myPushButton *usbButton() const;
    QLabel *sceneLabel() const;
    NumSpin *bandGainField(int band) const;
    NumSpin *stripGainField(int channel) const;
    bool connectByButton();
    bool disconnectByButton();
    bool pressUp(NumSpin *field);

    GatedLinkClock *clock = nullptr;
    SimulatedHidBackend *backend = nullptr;
    SimulatedProcessor *processor = nullptr;
    std::unique_ptr<Korrin> mainWindow;
    OverlayFadeFinisher fadeFinisher;
    WorkerLockGate lockGate;
};

void TestStoppedConnection::initTestCase()
{
    applyTheme(currentThemeId);
}

void TestStoppedConnection::init()
{
    processor = &startSimulatedSession(clock, backend, processorPath);
    tuneProcessorWithPresets(*processor, QStringLiteral("Stage"), 300);
    language = 2;
    {
        QMutexLocker locker(&commLock);
        clearFrameQueues();
        lowerRequestFlags();
    }
    mainWindow = std::make_unique<Korrin>();
    // As main does: the window's key filter sees every key.
    qApp->installEventFilter(mainWindow.get());
    mainWindow->show();
    mainWindow->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(mainWindow.get()));
    fadeFinisher.start();
}

void TestStoppedConnection::cleanup()
{
    fadeFinisher.stop();
    lockGate.release();
    clock->release();
    runExitPath();
    qApp->removeEventFilter(mainWindow.get());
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

myPushButton *TestStoppedConnection::usbButton() const
{
    return mainWindow->findChild<myPushButton *>(QStringLiteral("QBtn_LinkUSB"));
}

QLabel *TestStoppedConnection::sceneLabel() const
{
    return mainWindow->findChild<QLabel *>(QStringLiteral("QLabel_CurEffName"));
}

NumSpin *TestStoppedConnection::bandGainField(int band) const
{
    OutEQControls *column = bandColumn(mainWindow.get(), band);
    return column ? column->findChild<NumSpin *>(QStringLiteral("QSpin_EQDB")) : nullptr;
}

NumSpin *TestStoppedConnection::stripGainField(int channel) const
{
    CH_OutRoute *strip = channelStrip(mainWindow.get(), channel);
    return strip ? strip->findChild<NumSpin *>(QStringLiteral("QSpin_CH_Gain")) : nullptr;
}

bool TestStoppedConnection::connectByButton()
{
    QTest::mouseClick(usbButton(), Qt::LeftButton);
    const bool shown = QTest::qWaitFor([this] {
        return deviceConnected && sceneLabel()->text() == QStringLiteral("当前音效：Stage")
               && loadingOverlay()->isHidden();
    });
    return shown && runLinkUntilIdle(*clock, *processor);
}

bool TestStoppedConnection::disconnectByButton()
{
    BoxRecorder recorder;
    QTest::mouseClick(usbButton(), Qt::LeftButton);
    return !deviceConnected && QTest::qWaitFor([&recorder] {
        return recorder.texts() == QStringList{ QStringLiteral("USB连接已断开！") };
    });
}

// The user steps the field up by one with its key, sent to the window as a keyboard sends it.
bool TestStoppedConnection::pressUp(NumSpin *field)
{
    if (!field)
        return false;
    // The loading overlay took the activation with it when it closed.
    mainWindow->activateWindow();
    if (!QTest::qWaitForWindowActive(mainWindow.get()))
        return false;
    field->setFocus(Qt::OtherFocusReason);
    if (!QTest::qWaitFor([field] { return field->hasFocus(); }))
        return false;
    QTest::keyClick(mainWindow->windowHandle(), Qt::Key_Up);
    return true;
}

// The worker has passed its stop test and is on its way to commLock, with an EQ edit not yet
// sent, when the user ends the connection with the USB button. Let go after the stop, the worker
// leaves the flags, the queue and the mirror as the stop left them; on the next connection a
// plain gain change is sent alone, and the processor's scene keeps its name and preset number.
void TestStoppedConnection::stopUnderAWorkerOnItsWayToTheLock()
{
    QVERIFY(connectByButton());
    const PresetImage tunedScene = processor->scene();
    const QByteArray tunedPresets = presetsOf(*processor);
    const quint16 bandGainBefore = tunedScene.outputs[editedChannel].bands[editedBand].gain;
    const QPointer<DataCommunication> worker = mainWindow->currentWorker();
    QVERIFY(worker);

    // At its pause, the worker has done its last transaction; its next pass is the write step.
    clock->hold();
    QTRY_VERIFY(clock->waitingThreads() > 0);
    lockGate.arm();
    clock->release();
    QTRY_VERIFY(lockGate.isHeld());

    QVERIFY(pressUp(bandGainField(editedBand)));
    quint16 editedGain = 0;
    {
        QMutexLocker locker(&commLock);
        editedGain = workingImage.outputs[editedChannel].bands[editedBand].gain;
        QCOMPARE(deviceMirror.outputs[editedChannel].bands[editedBand].gain, bandGainBefore);
    }
    QVERIFY(editedGain != bandGainBefore);
    QVERIFY(disconnectByButton());
    QVERIFY(everyRequestLowered());
    QCOMPARE(queuedFrames(), 0);

    lockGate.release();
    QTRY_VERIFY(!worker || worker->isFinished());
    QCoreApplication::sendPostedEvents();
    QVERIFY(everyRequestLowered());
    QCOMPARE(queuedFrames(), 0);
    {
        QMutexLocker locker(&commLock);
        QCOMPARE(deviceMirror.outputs[editedChannel].bands[editedBand].gain, bandGainBefore);
        QCOMPARE(workingImage.outputs[editedChannel].bands[editedBand].gain, editedGain);
    }
    QCOMPARE(bytesOf(processor->scene()), bytesOf(tunedScene));

    const int from = processor->requestLog().size();
    QVERIFY(connectByButton());
    QVERIFY(pressUp(stripGainField(editedChannel)));
    quint16 channelGain = 0;
    {
        QMutexLocker locker(&commLock);
        channelGain = workingImage.outputs[editedChannel].gain;
    }
    QVERIFY(channelGain != tunedScene.outputs[editedChannel].gain);
    QTRY_COMPARE(processor->scene().outputs[editedChannel].gain, channelGain);
    QVERIFY(runLinkUntilIdle(*clock, *processor));

    const PresetImage scene = processor->scene();
    QCOMPARE(sceneNameOf(scene), QStringLiteral("Stage"));
    QCOMPARE(int(processor->system().currentPreset), 4);
    PresetImage expected = tunedScene;
    expected.outputs[editedChannel].gain = channelGain;
    QCOMPARE(bytesOf(scene), bytesOf(expected));
    QCOMPARE(presetsOf(*processor), tunedPresets);
    const RequestLog log = processor->requestLog();
    int written = 0;
    for (int i = from; i < log.size(); ++i) {
        if (isOwnRequestOfAConnection(log[i]))
            continue;
        ++written;
        QVERIFY2(log[i].direction == DirectionWrite && log[i].dataClass == ClassOutputChannel
                     && log[i].channel == editedChannel && log[i].record == 31,
                 qPrintable(describe(log[i])));
    }
    QCOMPARE(written, 1);
    QCOMPARE(sceneLabel()->text(), QStringLiteral("当前音效：Stage"));
}

void TestStoppedConnection::flagUpAtTheStartIsNeverServed_data()
{
    QTest::addColumn<RaiseFlags>("raise");
    QTest::newRow("preset edited") << RaiseFlags([] { presetEdited = 1; });
    QTest::newRow("scene name") << RaiseFlags([] { sendNameRequest = 1; });
    QTest::newRow("factory reset") << RaiseFlags([] { factoryResetRequest = 1; });
    QTest::newRow("presets read") << RaiseFlags([] { readUserPresetsRequest = 1; });
    QTest::newRow("delete of preset 3") << RaiseFlags([] { deletePresetRequest = 3; });
    QTest::newRow("store on preset 2") << RaiseFlags([] {
        presetRequest = 1;
        storeDevicePresetRequest = 1;
        selectedDevicePreset = 2;
    });
    QTest::newRow("recall of preset 1") << RaiseFlags([] {
        presetRequest = 1;
        recallDevicePresetRequest = 1;
        selectedDevicePreset = 1;
    });
    QTest::newRow("scene file") << RaiseFlags([] {
        presetRequest = 1;
        sendSceneRequest = 1;
    });
    QTest::newRow("whole-device file") << RaiseFlags([] {
        presetRequest = 1;
        sendWholeDeviceRequest = 1;
    });
    QTest::newRow("hold-off alone") << RaiseFlags([] { presetRequest = 1; });
}

// Between two connections a request flag is up, which nothing the user did asked for. The next
// connection lowers it before it sends its identification: it sends only its own requests and
// then the user's gain change, and the processor's scene, presets and system block are as before
// but for that gain.
void TestStoppedConnection::flagUpAtTheStartIsNeverServed()
{
    QFETCH(RaiseFlags, raise);
    QVERIFY(connectByButton());
    const QPointer<DataCommunication> worker = mainWindow->currentWorker();
    QVERIFY(disconnectByButton());
    QTRY_VERIFY(!worker || worker->isFinished());
    const PresetImage tunedScene = processor->scene();
    const QByteArray tunedPresets = presetsOf(*processor);
    const QByteArray tunedSystem = bytesOf(processor->system());
    {
        QMutexLocker locker(&commLock);
        raise();
    }

    const int from = processor->requestLog().size();
    QVERIFY(connectByButton());
    QVERIFY(everyRequestLowered());
    QVERIFY(pressUp(stripGainField(editedChannel)));
    quint16 channelGain = 0;
    {
        QMutexLocker locker(&commLock);
        channelGain = workingImage.outputs[editedChannel].gain;
    }
    QTRY_COMPARE(processor->scene().outputs[editedChannel].gain, channelGain);
    QVERIFY(runLinkUntilIdle(*clock, *processor));

    const RequestLog log = processor->requestLog();
    QVERIFY(log.size() > from);
    QVERIFY2(isIdentification(log[from]), qPrintable(describe(log[from])));
    int written = 0;
    for (int i = from; i < log.size(); ++i) {
        if (isOwnRequestOfAConnection(log[i]))
            continue;
        ++written;
        QVERIFY2(log[i].direction == DirectionWrite && log[i].dataClass == ClassOutputChannel
                     && log[i].record == 31 && log[i].group == 0,
                 qPrintable(QStringLiteral("request %1: ").arg(i - from) + describe(log[i])));
    }
    QCOMPARE(written, 1);
    PresetImage expected = tunedScene;
    expected.outputs[editedChannel].gain = channelGain;
    QCOMPARE(bytesOf(processor->scene()), bytesOf(expected));
    QCOMPARE(presetsOf(*processor), tunedPresets);
    QCOMPARE(bytesOf(processor->system()), tunedSystem);
}

// The processor is pulled while it has taken two of the five reports of a store's first channel
// frame, and plugged in again: the new connection is identified and read out at once, with no
// time-out and no second "USB连接已断开！".
void TestStoppedConnection::replugAfterAnUnplugInAChannelFrame()
{
    QVERIFY(connectByButton());
    backend->unplugInRequest(processorPath, 2);
    const int from = processor->requestLog().size();
    auto *storeButton = mainWindow->findChild<QPushButton *>(QStringLiteral("QB_Write_MCUPreset"));
    QTest::mouseClick(storeButton, Qt::LeftButton);
    auto *presets = shownWindow<MCUPreset_Load_Save_Dlg>();
    QVERIFY(presets);
    auto recorder = std::make_unique<BoxRecorder>();
    {
        WhenShown<SaveDlg> typer([](SaveDlg *dialog) {
            auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("QEdit_Name"));
            edit->selectAll();
            typeText(edit, QStringLiteral("Stored"));
            QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("QB_next")), Qt::LeftButton);
        });
        QTest::mouseClick(presets->findChild<myPushButton *>(QStringLiteral("QB_UserID2")), Qt::LeftButton);
        QCOMPARE(typer.times, 1);
    }
    QTRY_VERIFY(!deviceConnected);
    QTRY_VERIFY(!recorder->boxes.isEmpty());
    // The cut came where it was meant to: the two names were taken, the first channel was not.
    const RequestLog cut = processor->requestLog();
    QVERIFY(cut.size() > from);
    QCOMPARE(int(cut.last().dataClass), int(ClassSystem));
    QCOMPARE(int(cut.last().channel), int(SystemSceneName));
    QCOMPARE(int(cut.last().group), 0);
    recorder = std::make_unique<BoxRecorder>();

    const int replugged = processor->requestLog().size();
    backend->plug(processorPath);
    const QString name = QStringLiteral("当前音效：") + sceneNameOf(processor->scene());
    QVERIFY(QTest::qWaitFor([&] {
        return !recorder->boxes.isEmpty() || (deviceConnected && sceneLabel()->text() == name);
    }, 10000));
    QVERIFY2(recorder->texts().isEmpty(), qPrintable(recorder->texts().join(QLatin1Char(' '))));
    QVERIFY(deviceConnected);
    QTRY_VERIFY(loadingOverlay()->isHidden());
    QVERIFY(runLinkUntilIdle(*clock, *processor));
    QVERIFY(deviceConnected);
    QVERIFY2(recorder->texts().isEmpty(), qPrintable(recorder->texts().join(QLatin1Char(' '))));
    const RequestLog log = processor->requestLog();
    QVERIFY(log.size() > replugged);
    QVERIFY2(isIdentification(log[replugged]), qPrintable(describe(log[replugged])));
    QVERIFY(mainWindow->grab().save(outputPath(QStringLiteral("stoppedconnection-replugged.png"))));
}

QTEST_MAIN(TestStoppedConnection)
#include "tst_stoppedconnection.moc"
