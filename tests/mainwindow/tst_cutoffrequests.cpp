// What the user asks of a connection that then ends, through the main window against the
// simulated processor: a job asked while the processor had stopped answering is never carried
// out on the next connection, and a store or delete dropped so is told as not done and put back;
// a recall cut off gives back the scene's name and number with its channels, also when a second
// recall was clicked close behind it; a preset asked for before the connection's read-out has
// ended is answered as with no processor; and the end of a connection tells the window of no
// read-out it has already shown.

#include "dialogs/mcupreset_load_save_dlg.h"
#include "dialogs/savedlg.h"
#include "files/jsonpresetfile.h"
#include "mainwindow/menus/optionsmenubtn.h"
#include "mainwindow/menus/presetfilebtn.h"
#include "mainwindow/connection/deviceconnection.h"
#include "mainwindow/shell/korrin.h"
#include "link/datacommunication.h"
#include "model/conversions.h"
#include "model/devicemodel.h"
#include "widgets/mypushbutton.h"
#include "widgets/theme.h"
#include "../dialogs/dialogtesttools.h"
#include "connectionrequests.h"
#include "filedialoganswer.h"
#include "gatedlinkclock.h"
#include "linkidle.h"
#include "loadingoverlay.h"
#include "msgboxanswer.h"
#include "simulatedsession.h"

#include "link/deviceframe.h"
#include "link/framequeue.h"
#include "simulator/simulatedhidbackend.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMutexLocker>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>

namespace {

using Fault = SimulatedProcessor::AnswerFault;

const QString processorPath = QStringLiteral("sim-1:1.0");

enum class Job { FactoryReset, Recall, Store, Delete, SceneFile, DeviceFile, DeviceSave };

// Everything the processor holds, to be compared byte for byte.
QByteArray processorState(const SimulatedProcessor &processor)
{
    QByteArray state;
    const PresetImage scene = processor.scene();
    state.append(reinterpret_cast<const char *>(&scene), sizeof scene);
    for (int g = 1; g <= userPresetCount; ++g) {
        const PresetImage preset = processor.preset(g);
        state.append(reinterpret_cast<const char *>(&preset), sizeof preset);
    }
    const SystemBlock system = processor.system();
    state.append(reinterpret_cast<const char *>(&system), sizeof system);
    return state;
}

bool requestRaised(Job job)
{
    QMutexLocker locker(&commLock);
    switch (job) {
    case Job::FactoryReset:
        return factoryResetRequest != 0;
    case Job::Recall:
        return presetRequest && recallDevicePresetRequest;
    case Job::Store:
        return presetRequest && storeDevicePresetRequest;
    case Job::Delete:
        return deletePresetRequest == 3;
    case Job::SceneFile:
        return presetRequest && sendSceneRequest;
    case Job::DeviceFile:
        return presetRequest && sendWholeDeviceRequest;
    case Job::DeviceSave:
        return readUserPresetsRequest != 0;
    }
    return false;
}

struct PresetsAndScene {
    QByteArray presets;
    QString name;
    int currentPreset = 0;
};

// The local preset records and the scene's name and number.
PresetsAndScene presetsAndScene()
{
    QMutexLocker locker(&commLock);
    PresetsAndScene model;
    model.presets = QByteArray(reinterpret_cast<const char *>(userPresets), sizeof userPresets);
    model.name = stringFromFixedBytes(workingImage.name, sceneNameSize);
    model.currentPreset = workingSystem.currentPreset;
    return model;
}

QByteArray workingOutputs()
{
    QMutexLocker locker(&commLock);
    return QByteArray(reinterpret_cast<const char *>(workingImage.outputs), sizeof workingImage.outputs);
}

QByteArray mirroredOutputs()
{
    QMutexLocker locker(&commLock);
    return QByteArray(reinterpret_cast<const char *>(deviceMirror.outputs), sizeof deviceMirror.outputs);
}

QByteArray outputsOf(const PresetImage &image)
{
    return QByteArray(reinterpret_cast<const char *>(image.outputs), sizeof image.outputs);
}

bool isPresetRead(const LoggedRequest &request, int preset, int channel)
{
    return request.direction == DirectionRead && request.dataClass == ClassOutputChannel
           && request.group == preset && request.record == 0 && request.channel == channel;
}

int presetReads(const RequestLog &log, int preset)
{
    int count = 0;
    for (int i = 0; i < log.size(); ++i) {
        for (int ch = 0; ch < outputChannelCount; ++ch)
            count += isPresetRead(log[i], preset, ch) ? 1 : 0;
    }
    return count;
}

// Runs `act` once in the GUI thread, as the first of the worker's queued commands is delivered
// after `when` holds: in the moment between the change detection's request and the frames that
// the command queues.
class BeforeNextCommand : public QObject {
public:
    BeforeNextCommand(std::function<bool()> when, std::function<void()> act)
        : when(std::move(when)), act(std::move(act))
    {
        qApp->installEventFilter(this);
    }
    ~BeforeNextCommand() override { qApp->removeEventFilter(this); }

    bool done = false;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!done && event->type() == QEvent::MetaCall && qobject_cast<DataCommunication *>(watched)
            && when()) {
            done = true;
            act();
        }
        return false;
    }

private:
    std::function<bool()> when;
    std::function<void()> act;
};

// A poll that the change detection asked for earlier is queued just before a job's frames once
// `served` holds, and the processor falls silent on it: the worker waits for its answer. Once
// `frames` frames or more wait in the queue, `look` sees the queue and the model (commLock held)
// and the wait runs out. From a timer, since a modal loop may run meanwhile.
class SilentPollAhead {
public:
    SilentPollAhead(GatedLinkClock &clock, SimulatedProcessor &processor, DeviceConnection &connection,
                    std::function<bool()> served, int frames, std::function<void()> look)
        : poll(std::move(served), [&clock, &processor, &connection] {
              clock.holdWaits();
              processor.injectFault(Fault::Silent, 1000000);
              connection.currentWorker()->SendSYSID(SystemStatus);
          })
    {
        releaser.setInterval(1);
        QObject::connect(&releaser, &QTimer::timeout, [this, &clock, frames, look = std::move(look)] {
            QMutexLocker locker(&commLock);
            if (!poll.done || frameQueue.size() < frames || clock.waitingThreads() == 0)
                return;
            look();
            locker.unlock();
            releaser.stop();
            clock.release();
        });
        releaser.start();
    }

private:
    BeforeNextCommand poll;
    QTimer releaser;
};

} // namespace

Q_DECLARE_METATYPE(Job)

class TestCutOffRequests : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void askedThenCutIsNotCarriedOutNext_data();
    void askedThenCutIsNotCarriedOutNext();
    void cutRecallGivesBackTheSceneNameAndNumber();
    void secondRecallCutGivesBackTheFirst();
    void recallQueuedBehindAnotherIsItsOwn();
    void deleteOfTheCurrentPresetQueuedBehindAnother();
    void recallsMergedBeforeServedKeepTheLast();
    void twoAskedBeforeServedAreBothSent_data();
    void twoAskedBeforeServedAreBothSent();
    void presetsAskedInTheHandshakeAreRefused_data();
    void presetsAskedInTheHandshakeAreRefused();
    void endOfAConnectionShowsNoReadOutAgain();

private:
    QString sceneNameOfASavedFile(const QString &fileName);
    myPushButton *button(const char *name) const;
    QLabel *sceneLabel() const;
    PresetFileBtn *fileMenu() const;
    void connectAndReadOut();
    MCUPreset_Load_Save_Dlg *openPresets(const char *panelButton);
    void ask(Job job);

    GatedLinkClock *clock = nullptr;
    SimulatedHidBackend *backend = nullptr;
    SimulatedProcessor *processor = nullptr;
    std::unique_ptr<Korrin> mainWindow;
    QTemporaryDir files;
    OverlayFadeFinisher fadeFinisher;
};

void TestCutOffRequests::initTestCase()
{
    applyTheme(currentThemeId);
    QVERIFY(files.isValid());
}

void TestCutOffRequests::init()
{
    processor = &startSimulatedSession(clock, backend, processorPath);
    tuneProcessorWithPresets(*processor, QStringLiteral("Rock"), 200);
    language = 2;
    {
        QMutexLocker locker(&commLock);
        clearFrameQueues();
        lowerRequestFlags();
    }
    mainWindow = std::make_unique<Korrin>();
    mainWindow->show();
    QVERIFY(QTest::qWaitForWindowExposed(mainWindow.get()));
    fadeFinisher.start();
}

void TestCutOffRequests::cleanup()
{
    fadeFinisher.stop();
    clock->release();
    runExitPath();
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

myPushButton *TestCutOffRequests::button(const char *name) const
{
    return mainWindow->findChild<myPushButton *>(QLatin1String(name));
}

QLabel *TestCutOffRequests::sceneLabel() const
{
    return mainWindow->findChild<QLabel *>(QStringLiteral("QLabel_CurEffName"));
}

PresetFileBtn *TestCutOffRequests::fileMenu() const
{
    return mainWindow->findChild<PresetFileBtn *>(QStringLiteral("QB_File_Menu"));
}

void TestCutOffRequests::connectAndReadOut()
{
    QTest::mouseClick(button("QBtn_LinkUSB"), Qt::LeftButton);
    QVERIFY(deviceConnected);
    QTRY_COMPARE(sceneLabel()->text(), QStringLiteral("当前音效：Rock"));
    QTRY_VERIFY(loadingOverlay()->isHidden());
}

MCUPreset_Load_Save_Dlg *TestCutOffRequests::openPresets(const char *panelButton)
{
    QTest::mouseClick(mainWindow->findChild<QPushButton *>(QLatin1String(panelButton)), Qt::LeftButton);
    return shownWindow<MCUPreset_Load_Save_Dlg>();
}

// The user's way to each job, through the window; every question is answered yes.
void TestCutOffRequests::ask(Job job)
{
    const QString sceneFile = files.filePath(QStringLiteral("Scene.jssh"));
    const QString deviceFile = files.filePath(QStringLiteral("Device.jsah"));
    switch (job) {
    case Job::FactoryReset: {
        auto *options = mainWindow->findChild<OptionsMenuBtn *>(QStringLiteral("QB_Option_Menu"));
        const auto actions = options->findChild<QMenu *>()->actions();
        const auto reset = std::find_if(actions.begin(), actions.end(), [](QAction *action) {
            return action->text() == QStringLiteral("恢复出厂设置");
        });
        QVERIFY(reset != actions.end());
        (*reset)->trigger();
        break;
    }
    case Job::Recall: {
        MCUPreset_Load_Save_Dlg *presets = openPresets("QB_Read_MCUPreset");
        QVERIFY(presets);
        QTest::mouseClick(presets->findChild<myPushButton *>(QStringLiteral("QB_UserID1")), Qt::LeftButton);
        break;
    }
    case Job::Store: {
        MCUPreset_Load_Save_Dlg *presets = openPresets("QB_Write_MCUPreset");
        QVERIFY(presets);
        WhenShown<SaveDlg> typer([](SaveDlg *dialog) {
            auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("QEdit_Name"));
            edit->selectAll();
            typeText(edit, QStringLiteral("Stored"));
            QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("QB_next")), Qt::LeftButton);
        });
        QTest::mouseClick(presets->findChild<myPushButton *>(QStringLiteral("QB_UserID2")), Qt::LeftButton);
        QCOMPARE(typer.times, 1);
        break;
    }
    case Job::Delete: {
        MCUPreset_Load_Save_Dlg *presets = openPresets("QB_Read_MCUPreset");
        QVERIFY(presets);
        auto *third = presets->findChild<myPushButton *>(QStringLiteral("QB_UserID3"));
        QTest::mousePress(third, Qt::RightButton);
        QTest::mouseRelease(third, Qt::RightButton);
        break;
    }
    case Job::SceneFile: {
        FileDialogAnswerer answerer({ sceneFile });
        QMetaObject::invokeMethod(fileMenu(), "OnOpenSiglePreset");
        QCOMPARE(answerer.seen.size(), 1);
        break;
    }
    case Job::DeviceFile: {
        FileDialogAnswerer answerer({ deviceFile });
        QMetaObject::invokeMethod(fileMenu(), "OnOpenAllPreset");
        QCOMPARE(answerer.seen.size(), 1);
        break;
    }
    case Job::DeviceSave: {
        FileDialogAnswerer answerer({ files.filePath(QStringLiteral("Saved.jsah")) });
        QMetaObject::invokeMethod(fileMenu(), "OnSaveAllPreset");
        QCOMPARE(answerer.seen.size(), 1);
        break;
    }
    }
}

void TestCutOffRequests::askedThenCutIsNotCarriedOutNext_data()
{
    QTest::addColumn<Job>("job");
    QTest::addColumn<QString>("told");
    const QString disconnected = QStringLiteral("USB连接已断开！");
    QTest::newRow("factory reset") << Job::FactoryReset << disconnected;
    QTest::newRow("recall of preset 1") << Job::Recall << disconnected;
    QTest::newRow("store on preset 2") << Job::Store
                                       << QStringLiteral("第2组预置场景存储未完成，处理器中的该预置未改变！");
    QTest::newRow("delete of preset 3") << Job::Delete
                                        << QStringLiteral("第3组预置场景删除未完成，处理器中的该预置未改变！");
    QTest::newRow("scene file opened") << Job::SceneFile << disconnected;
    QTest::newRow("whole-device file opened") << Job::DeviceFile << disconnected;
    QTest::newRow("whole-device file saved") << Job::DeviceSave << disconnected;
}

QString TestCutOffRequests::sceneNameOfASavedFile(const QString &fileName)
{
    const QString path = files.filePath(fileName);
    QFile::remove(path);
    {
        FileDialogAnswerer answerer({ path });
        BoxRecorder recorder;
        QMetaObject::invokeMethod(fileMenu(), "OnSaveSiglePreset");
        if (!QTest::qWaitFor([&] { return recorder.texts() == QStringList{ QStringLiteral("保存场景成功！") }; }))
            return QStringLiteral("(not saved: %1)").arg(recorder.texts().join(QLatin1Char('|')));
    }
    QMutexLocker locker(&commLock);
    const PresetImage kept = workingImage;
    std::memset(workingImage.name, 0, sceneNameSize);
    locker.unlock();
    const bool loaded = JsonPresetFile().LoadFile(path, true);
    locker.relock();
    const QString name = loaded ? stringFromFixedBytes(workingImage.name, sceneNameSize)
                                : QStringLiteral("(not loaded)");
    workingImage = kept;
    return name;
}

// The processor stops answering, and while the worker waits for it the user asks for a job. The
// connection ends as the wait runs out; the next connection, with nothing changed by the user,
// sends only its own identification, read-out and status polls, and the processor keeps its
// tuning and its presets.
void TestCutOffRequests::askedThenCutIsNotCarriedOutNext()
{
    QFETCH(Job, job);
    QFETCH(QString, told);
    // Files whose scene differs from the processor's, written from the editor's defaults.
    QVERIFY(JsonPresetFile().SaveFile(files.filePath(QStringLiteral("Scene.jssh")), true));
    QVERIFY(JsonPresetFile().SaveFile(files.filePath(QStringLiteral("Device.jsah")), false));
    connectAndReadOut();
    QString sceneName;
    int currentPreset = 0;
    {
        QMutexLocker locker(&commLock);
        sceneName = stringFromFixedBytes(workingImage.name, sceneNameSize);
        currentPreset = workingSystem.currentPreset;
    }
    const QByteArray tuning = processorState(*processor);
    const PresetsAndScene before = presetsAndScene();

    clock->holdWaits();
    processor->injectFault(Fault::Silent, 1000000);
    QTRY_VERIFY(clock->waitingThreads() > 0);
    {
        BoxRecorder recorder;
        ask(job);
        QVERIFY(requestRaised(job));
        QVERIFY(deviceConnected);
        clock->release();
        QTRY_VERIFY(!deviceConnected);
        QTRY_VERIFY(recorder.texts().contains(told));
        // Told once, and as what it was.
        QCOMPARE(recorder.texts().count(told), 1);
        if (told != QStringLiteral("USB连接已断开！"))
            QVERIFY(!recorder.texts().contains(QStringLiteral("USB连接已断开！")));
    }
    QVERIFY(everyRequestLowered());
    if (job == Job::Recall || job == Job::Store || job == Job::Delete) {
        // Nothing of it reached the processor: the presets and the scene are still the
        // processor's, under the scene's own name and number, also in a scene file saved now.
        const PresetsAndScene after = presetsAndScene();
        QCOMPARE(after.name, sceneName);
        QCOMPARE(after.currentPreset, currentPreset);
        QVERIFY2(after.presets == before.presets, "the local preset records");
        QCOMPARE(sceneNameOfASavedFile(QStringLiteral("Not sent.jssh")), sceneName);
    }

    processor->clearFaults();
    const int from = processor->requestLog().size();
    connectAndReadOut();
    QVERIFY(runLinkUntilIdle(*clock, *processor));
    const RequestLog log = processor->requestLog();
    for (int i = from; i < log.size(); ++i) {
        const LoggedRequest &request = log[i];
        QVERIFY2(isOwnRequestOfAConnection(request),
                 qPrintable(QStringLiteral("request %1: direction %2, class %3, id %4, group %5")
                                .arg(i - from).arg(request.direction).arg(request.dataClass)
                                .arg(request.channel).arg(request.group)));
    }
    QVERIFY(processorState(*processor) == tuning);
}

// The processor is pulled after it has answered six channels of a recall of preset 1: the scene's
// name and current preset are the ones from before the recall, with its channels, and so is what
// a scene file saved now carries.
void TestCutOffRequests::cutRecallGivesBackTheSceneNameAndNumber()
{
    connectAndReadOut();
    backend->unplugOnRequest(processorPath, [](const LoggedRequest &request) {
        return request.direction == DirectionRead && request.dataClass == ClassOutputChannel
               && request.group == 1 && request.record == 0 && request.channel == 6;
    });
    MCUPreset_Load_Save_Dlg *presets = openPresets("QB_Read_MCUPreset");
    QVERIFY(presets);
    {
        BoxRecorder recorder;
        QTest::mouseClick(presets->findChild<myPushButton *>(QStringLiteral("QB_UserID1")), Qt::LeftButton);
        QTRY_COMPARE(recorder.texts(), QStringList{ QStringLiteral("USB连接已断开！") });
    }
    QVERIFY(!deviceConnected);
    // The cut came where it was meant to: preset 1's first channels had come.
    QCOMPARE(processor->scene().outputs[0].gain, quint16(420));
    {
        QMutexLocker locker(&commLock);
        QCOMPARE(stringFromFixedBytes(workingImage.name, sceneNameSize), QStringLiteral("Rock"));
        QCOMPARE(int(workingSystem.currentPreset), 4);
        QCOMPARE(workingImage.outputs[0].gain, quint16(200));
    }
    QVERIFY(!sceneLabel()->text().contains(QStringLiteral("Bank 1")));

    const QString path = files.filePath(QStringLiteral("After the cut.jssh"));
    {
        FileDialogAnswerer answerer({ path });
        BoxRecorder recorder;
        QMetaObject::invokeMethod(fileMenu(), "OnSaveSiglePreset");
        QTRY_COMPARE(recorder.texts(), QStringList{ QStringLiteral("保存场景成功！") });
    }
    {
        QMutexLocker locker(&commLock);
        std::memset(workingImage.name, 0, sceneNameSize);
    }
    QVERIFY(JsonPresetFile().LoadFile(path, true));
    QMutexLocker locker(&commLock);
    QCOMPARE(stringFromFixedBytes(workingImage.name, sceneNameSize), QStringLiteral("Rock"));
}

// Preset 1 is clicked, and in the moment after the worker has served the recall and before the
// window has queued its frames, preset 2. The first recall reads preset 1 and ends; the processor
// is pulled in the second. The scene is preset 1, with its name and number.
void TestCutOffRequests::secondRecallCutGivesBackTheFirst()
{
    connectAndReadOut();
    MCUPreset_Load_Save_Dlg *presets = openPresets("QB_Read_MCUPreset");
    QVERIFY(presets);
    const auto served = [] {
        QMutexLocker locker(&commLock);
        return !recallDevicePresetRequest;
    };
    BeforeNextCommand second(served, [presets] {
        QTest::mouseClick(presets->findChild<myPushButton *>(QStringLiteral("QB_UserID2")), Qt::LeftButton);
    });
    backend->unplugOnRequest(processorPath, [](const LoggedRequest &request) {
        return isPresetRead(request, 2, 4);
    });
    {
        BoxRecorder recorder;
        QTest::mouseClick(presets->findChild<myPushButton *>(QStringLiteral("QB_UserID1")), Qt::LeftButton);
        QTRY_COMPARE(recorder.texts(), QStringList{ QStringLiteral("USB连接已断开！") });
    }
    QVERIFY(second.done);
    QVERIFY(!deviceConnected);
    // The first recall had read the whole of preset 1, the second four channels of preset 2.
    const RequestLog log = processor->requestLog();
    QCOMPARE(presetReads(log, 1), outputChannelCount);
    QCOMPARE(presetReads(log, 2), 5);
    const PresetsAndScene model = presetsAndScene();
    QCOMPARE(model.name, QStringLiteral("Bank 1"));
    QCOMPARE(model.currentPreset, 1);
    QVERIFY2(workingOutputs() == outputsOf(processor->preset(1)), "the working channels");
    QVERIFY2(mirroredOutputs() == outputsOf(processor->preset(1)), "the mirrored channels");
    QCOMPARE(sceneNameOfASavedFile(QStringLiteral("Preset 1.jssh")), QStringLiteral("Bank 1"));
}

// A recall of preset 1 queued behind a status poll that the processor never answers: cut before it
// began, the window is told the model was put back and shows the scene's own name and channels.
void TestCutOffRequests::recallQueuedBehindAnotherIsItsOwn()
{
    connectAndReadOut();
    QVERIFY(runLinkUntilIdle(*clock, *processor));
    const QByteArray channels = workingOutputs();
    MCUPreset_Load_Save_Dlg *presets = openPresets("QB_Read_MCUPreset");
    QVERIFY(presets);
    auto *connection = mainWindow->findChild<DeviceConnection *>();
    QVERIFY(connection);
    const auto served = [] {
        QMutexLocker locker(&commLock);
        return !recallDevicePresetRequest;
    };
    // Once the recall's frames wait behind the poll, the wait runs out.
    bool behindThePoll = false;
    SilentPollAhead poll(*clock, *processor, *connection, served, outputChannelCount + 1,
                         [&behindThePoll] { behindThePoll = linkidle::isStatusPollFrame(frameQueue.first()); });
    QSignalSpy undone(connection, &DeviceConnection::readOutUndone);
    BoxRecorder recorder;
    QTest::mouseClick(presets->findChild<myPushButton *>(QStringLiteral("QB_UserID1")), Qt::LeftButton);
    QTRY_COMPARE(recorder.texts(), QStringList{ QStringLiteral("USB连接已断开！") });
    QVERIFY(behindThePoll);
    QCOMPARE(presetReads(processor->requestLog(), 1), 0);
    QCOMPARE(undone.count(), 1);
    const PresetsAndScene model = presetsAndScene();
    QCOMPARE(model.name, QStringLiteral("Rock"));
    QCOMPARE(model.currentPreset, 4);
    QVERIFY2(workingOutputs() == channels, "the working channels");
    QCOMPARE(sceneNameOfASavedFile(QStringLiteral("Not recalled.jssh")), QStringLiteral("Rock"));
}

// The current preset 4 is deleted, and its frames wait behind a poll that the processor leaves
// unanswered. Queued, the delete made the scene "Custom" with no current preset; cut before it
// began, it reached nothing: the user is told so, preset 4 keeps its name, and the scene is the
// processor's own again, under its name and number, also in a scene file saved now.
void TestCutOffRequests::deleteOfTheCurrentPresetQueuedBehindAnother()
{
    connectAndReadOut();
    QVERIFY(runLinkUntilIdle(*clock, *processor));
    const PresetsAndScene before = presetsAndScene();
    QCOMPARE(before.currentPreset, 4);
    MCUPreset_Load_Save_Dlg *presets = openPresets("QB_Read_MCUPreset");
    QVERIFY(presets);
    auto *connection = mainWindow->findChild<DeviceConnection *>();
    QVERIFY(connection);
    // The delete has been asked and served, and its frames are on their way to the queue.
    const auto served = [] {
        QMutexLocker locker(&commLock);
        return std::any_of(askedPresetRequests.begin(), askedPresetRequests.end(),
                           [](const AskedPresetRequest &asked) {
                               return asked.kind == AskedPresetRequest::Kind::Delete && asked.served;
                           });
    };
    bool renamedWhileQueued = false;
    SilentPollAhead poll(*clock, *processor, *connection, served, 2,
                         [&renamedWhileQueued] { renamedWhileQueued = workingSystem.currentPreset == 0; });
    BoxRecorder recorder;
    auto *fourth = presets->findChild<myPushButton *>(QStringLiteral("QB_UserID4"));
    QTest::mousePress(fourth, Qt::RightButton);
    QTest::mouseRelease(fourth, Qt::RightButton);
    QTRY_VERIFY(!deviceConnected);
    QTRY_VERIFY2(recorder.texts().contains(QStringLiteral("第4组预置场景删除未完成，处理器中的该预置未改变！")),
                 qPrintable(recorder.texts().join(QLatin1Char('|'))));
    QVERIFY(renamedWhileQueued);
    const PresetsAndScene after = presetsAndScene();
    QCOMPARE(after.name, QStringLiteral("Rock"));
    QCOMPARE(after.currentPreset, 4);
    QVERIFY2(after.presets == before.presets, "the local preset records");
    QCOMPARE(sceneNameOfASavedFile(QStringLiteral("Not deleted.jssh")), QStringLiteral("Rock"));
}

// Presets 1 and 2 are clicked before the worker has served the first: one recall, of preset 2,
// runs to its end, and a later unplug leaves the scene preset 2, with its name and number.
void TestCutOffRequests::recallsMergedBeforeServedKeepTheLast()
{
    connectAndReadOut();
    QVERIFY(runLinkUntilIdle(*clock, *processor));
    MCUPreset_Load_Save_Dlg *presets = openPresets("QB_Read_MCUPreset");
    QVERIFY(presets);
    clock->hold();
    QTRY_VERIFY(clock->waitingThreads() > 0);
    QTest::mouseClick(presets->findChild<myPushButton *>(QStringLiteral("QB_UserID1")), Qt::LeftButton);
    QTest::mouseClick(presets->findChild<myPushButton *>(QStringLiteral("QB_UserID2")), Qt::LeftButton);
    clock->release();
    QTRY_COMPARE(presetReads(processor->requestLog(), 2), outputChannelCount);
    QTRY_VERIFY(loadingOverlay()->isHidden());
    QVERIFY(runLinkUntilIdle(*clock, *processor));
    QCOMPARE(presetReads(processor->requestLog(), 1), 0);
    {
        BoxRecorder recorder;
        backend->unplug(processorPath);
        QTRY_COMPARE(recorder.texts(), QStringList{ QStringLiteral("USB连接已断开！") });
    }
    const PresetsAndScene model = presetsAndScene();
    QCOMPARE(model.name, QStringLiteral("Bank 2"));
    QCOMPARE(model.currentPreset, 2);
    QVERIFY2(workingOutputs() == outputsOf(processor->preset(2)), "the working channels");
}

void TestCutOffRequests::twoAskedBeforeServedAreBothSent_data()
{
    QTest::addColumn<Job>("job");
    QTest::newRow("stores on presets 2 and 5") << Job::Store;
    QTest::newRow("deletes of presets 3 and 5") << Job::Delete;
}

// Two stores, or two deletes, asked while the worker is between two transactions: both reach the
// processor, and a later unplug has nothing to tell of them.
void TestCutOffRequests::twoAskedBeforeServedAreBothSent()
{
    QFETCH(Job, job);
    connectAndReadOut();
    QVERIFY(runLinkUntilIdle(*clock, *processor));
    const int first = job == Job::Store ? 2 : 3;
    const int second = 5;
    MCUPreset_Load_Save_Dlg *presets = openPresets(job == Job::Store ? "QB_Write_MCUPreset" : "QB_Read_MCUPreset");
    QVERIFY(presets);
    clock->hold();
    QTRY_VERIFY(clock->waitingThreads() > 0);
    for (int preset : { first, second }) {
        auto *button = presets->findChild<myPushButton *>(QStringLiteral("QB_UserID%1").arg(preset));
        if (job == Job::Store) {
            WhenShown<SaveDlg> typer([preset](SaveDlg *dialog) {
                auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("QEdit_Name"));
                edit->selectAll();
                typeText(edit, QStringLiteral("Stored %1").arg(preset));
                QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("QB_next")), Qt::LeftButton);
            });
            QTest::mouseClick(button, Qt::LeftButton);
            QCOMPARE(typer.times, 1);
        } else {
            BoxRecorder recorder;
            QTest::mousePress(button, Qt::RightButton);
            QTest::mouseRelease(button, Qt::RightButton);
            QCOMPARE(recorder.texts().size(), 1);
        }
    }
    clock->release();
    const QString firstName = job == Job::Store ? QStringLiteral("Stored %1").arg(first) : QString();
    const QString secondName = job == Job::Store ? QStringLiteral("Stored %1").arg(second) : QString();
    QTRY_COMPARE(stringFromFixedBytes(processor->preset(first).name, sceneNameSize), firstName);
    QTRY_COMPARE(stringFromFixedBytes(processor->preset(second).name, sceneNameSize), secondName);
    QTRY_VERIFY(loadingOverlay()->isHidden());
    QVERIFY(runLinkUntilIdle(*clock, *processor));
    if (job == Job::Store) {
        QVERIFY(outputsOf(processor->preset(first)) == outputsOf(processor->scene()));
        QVERIFY(outputsOf(processor->preset(second)) == outputsOf(processor->scene()));
    }
    BoxRecorder recorder;
    backend->unplug(processorPath);
    QTRY_COMPARE(recorder.texts(), QStringList{ QStringLiteral("USB连接已断开！") });
}

void TestCutOffRequests::presetsAskedInTheHandshakeAreRefused_data()
{
    QTest::addColumn<Job>("job");
    QTest::addColumn<QStringList>("told");
    QTest::newRow("recall of preset 1") << Job::Recall << QStringList{ QStringLiteral("未连接设备！") };
    QTest::newRow("store on preset 2") << Job::Store << QStringList{ QStringLiteral("未连接设备！") };
    QTest::newRow("delete of preset 3")
        << Job::Delete << QStringList{ QStringLiteral("是否删除第3组预置场景？"), QStringLiteral("未找到设备！") };
}

// The preset dialog is left open across a reconnect, and the user asks for a preset while the new
// connection waits for the processor's identification: the dialog answers as with no processor,
// the model keeps what it held, and nothing of it reaches the processor once the read-out is over.
void TestCutOffRequests::presetsAskedInTheHandshakeAreRefused()
{
    QFETCH(Job, job);
    QFETCH(QStringList, told);
    connectAndReadOut();
    MCUPreset_Load_Save_Dlg *presets = openPresets(job == Job::Store ? "QB_Write_MCUPreset" : "QB_Read_MCUPreset");
    QVERIFY(presets);
    {
        BoxRecorder recorder;
        backend->unplug(processorPath);
        QTRY_COMPARE(recorder.texts(), QStringList{ QStringLiteral("USB连接已断开！") });
    }
    const QByteArray tuning = processorState(*processor);
    // Each answer takes a moment, so the worker waits for the identification's.
    backend->setReportLatencyUs(processorPath, 1000);
    clock->holdWaits();
    const int from = processor->requestLog().size();
    backend->plug(processorPath);
    QTRY_VERIFY(deviceConnected);
    QTRY_VERIFY(clock->waitingThreads() > 0);
    QVERIFY(loadingOverlay()->isHidden());
    const PresetsAndScene before = presetsAndScene();
    {
        BoxRecorder recorder;
        // A name dialog, should one open, is declined at once.
        WhenShown<SaveDlg> nameDialog([](SaveDlg *dialog) {
            QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("QB_skip")), Qt::LeftButton);
        });
        const char *buttons[] = { "QB_UserID1", "QB_UserID2", "QB_UserID3" };
        auto *preset = presets->findChild<myPushButton *>(QLatin1String(
            buttons[job == Job::Recall ? 0 : job == Job::Store ? 1 : 2]));
        if (job == Job::Delete) {
            QTest::mousePress(preset, Qt::RightButton);
            QTest::mouseRelease(preset, Qt::RightButton);
        } else {
            QTest::mouseClick(preset, Qt::LeftButton);
        }
        QTRY_COMPARE(recorder.texts(), told);
        QCOMPARE(nameDialog.times, 0);
    }
    QVERIFY(everyRequestLowered());
    const PresetsAndScene asked = presetsAndScene();
    QCOMPARE(asked.name, before.name);
    QCOMPARE(asked.currentPreset, before.currentPreset);
    QVERIFY2(asked.presets == before.presets, "the local preset records");

    clock->release();
    QTRY_COMPARE(sceneLabel()->text(), QStringLiteral("当前音效：Rock"));
    QTRY_VERIFY(loadingOverlay()->isHidden());
    QVERIFY(runLinkUntilIdle(*clock, *processor));
    const RequestLog log = processor->requestLog();
    for (int i = from; i < log.size(); ++i)
        QVERIFY2(isOwnRequestOfAConnection(log[i]), qPrintable(QStringLiteral("request %1").arg(i - from)));
    QVERIFY(processorState(*processor) == tuning);
}

// Channels linked and delay groups set after a read-out stay when the connection ends: its end
// tells the window of no read-out, since the window has shown them all.
void TestCutOffRequests::endOfAConnectionShowsNoReadOutAgain()
{
    connectAndReadOut();
    QVERIFY(runLinkUntilIdle(*clock, *processor));
    linkGroups[0] = linkGroups[1] = 1;
    delayGroups[2] = 3;
    BoxRecorder recorder;
    backend->unplug(processorPath);
    QTRY_COMPARE(recorder.texts(), QStringList{ QStringLiteral("USB连接已断开！") });
    QCOMPARE(linkGroups[0], 1);
    QCOMPARE(linkGroups[1], 1);
    QCOMPARE(delayGroups[2], 3);
}

QTEST_MAIN(TestCutOffRequests)
#include "tst_cutoffrequests.moc"
