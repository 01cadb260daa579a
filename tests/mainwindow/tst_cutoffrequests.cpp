// What the user asks of a connection that then ends, through the main window against the
// simulated processor: a job asked while the processor had stopped answering is never carried
// out on the next connection, and a store or delete dropped so, or whose first write failed, is
// told as not done and put back; a recall cut off gives back the scene's name and number with its
// channels; a preset request asked while another is under way is refused as busy, and the one
// under way is carried out as asked; an edit of a recalled preset renames the scene on the
// processor before the edit reaches it; a preset asked for before the connection's read-out has
// ended is answered as with no processor, and any other job, or a scene file saved, is refused as
// the processor's data are still being read; a scene file saved while a job is under way is
// refused as that job; a factory reset cut after it went out is told as possibly done; a reset
// chosen for a data error while a job is under way is asked for again; and the end of a
// connection tells the window of no read-out it has already shown.

#include "dialogs/encrypwd_dlg.h"
#include "dialogs/mcupreset_load_save_dlg.h"
#include "dialogs/savedlg.h"
#include "files/jsonpresetfile.h"
#include "mainwindow/eq/outeqcontrols.h"
#include "mainwindow/menus/optionsmenubtn.h"
#include "mainwindow/menus/presetfilebtn.h"
#include "mainwindow/connection/deviceconnection.h"
#include "mainwindow/shell/korrin.h"
#include "link/datacommunication.h"
#include "model/conversions.h"
#include "model/devicemodel.h"
#include "widgets/mypushbutton.h"
#include "widgets/numspin.h"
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
#include "link/scenejobs.h"
#include "simulator/simulatedhidbackend.h"
#include "windowpanels.h"

#include <QAbstractButton>
#include <QAction>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>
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
#include <atomic>
#include <cstring>
#include <functional>
#include <memory>

namespace {

using Fault = SimulatedProcessor::AnswerFault;

const QString processorPath = QStringLiteral("sim-1:1.0");
const QString disconnectedText = QStringLiteral("USB连接已断开！");
const QString busyText = QStringLiteral("预置场景正在处理中，请稍候！");

// A scene file saved is no job, but it names the scene after itself: it is asked from the file
// menu, or by Ctrl+S.
enum class Job { FactoryReset, Recall, Store, Delete, SceneFile, DeviceFile, DeviceSave, ClearData, SceneSave,
                 SceneSaveByKey };

const QString readingText = QStringLiteral("正在读取处理器数据，请稍候！");
const QString clearQuestion = QStringLiteral("是否清除所有通道的数据？");

// How the first frame of a job fares: the processor takes it and leaves the bus, its write fails
// as the processor leaves, or the processor refuses it and answers nothing more.
enum class FirstFrame { Taken, WriteFails, Refused };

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

// The preset each job is of when a test names none.
int defaultPreset(Job job)
{
    switch (job) {
    case Job::Recall:
        return 1;
    case Job::Store:
        return 2;
    case Job::Delete:
        return 3;
    default:
        return 0;
    }
}

QString deleteQuestion(int preset)
{
    return QStringLiteral("是否删除第%1组预置场景？").arg(preset);
}

bool requestRaised(Job job, int preset)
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
        return deletePresetRequest == preset;
    case Job::SceneFile:
        return presetRequest && sendSceneRequest;
    case Job::DeviceFile:
        return presetRequest && sendWholeDeviceRequest;
    case Job::DeviceSave:
        return readUserPresetsRequest != 0;
    case Job::ClearData:
        return presetRequest && sendSceneRequest;
    case Job::SceneSave:
    case Job::SceneSaveByKey:
        return sendNameRequest != 0;
    }
    return false;
}

// Every request flag, to be compared as a whole.
QVector<int> requestFlags()
{
    QMutexLocker locker(&commLock);
    return { presetRequest, sendSceneRequest, sendWholeDeviceRequest, storeDevicePresetRequest,
             recallDevicePresetRequest, selectedDevicePreset, readUserPresetsRequest, factoryResetRequest,
             deletePresetRequest, sendNameRequest, presetEdited };
}

bool noJobUnderWay()
{
    QMutexLocker locker(&commLock);
    return !sceneJobs().kindUnderWay();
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

QByteArray outputsOf(const PresetImage &image)
{
    return QByteArray(reinterpret_cast<const char *>(image.outputs), sizeof image.outputs);
}

bool isPresetRead(const LoggedRequest &request, int preset, int channel)
{
    return request.direction == DirectionRead && request.dataClass == ClassOutputChannel
           && request.group == preset && request.record == 0 && request.channel == channel;
}

bool isNameWrite(const LoggedRequest &request, int group)
{
    return request.direction == DirectionWrite && request.dataClass == ClassSystem
           && request.channel == SystemSceneName && request.group == group;
}

// From the `from`-th request of the log on.
int nameWrites(const RequestLog &log, int group, int from = 0)
{
    int count = 0;
    for (int i = from; i < log.size(); ++i)
        count += isNameWrite(log[i], group) ? 1 : 0;
    return count;
}

FrameHeader headerOf(const QByteArray &frame)
{
    FrameHeader header {};
    if (frame.size() >= frameHeaderSize)
        std::memcpy(&header, frame.constData(), frameHeaderSize);
    return header;
}

// Whether a frame of frameQueue is one of these. The caller holds commLock.
bool queueHolds(const std::function<bool(const FrameHeader &)> &wanted)
{
    return std::any_of(frameQueue.begin(), frameQueue.end(),
                       [&wanted](const QByteArray &frame) { return wanted(headerOf(frame)); });
}

bool isPresetNameWriteHeader(const FrameHeader &header, int group)
{
    return header.direction == DirectionWrite && header.dataClass == ClassSystem
           && header.channel == SystemSceneName && header.group == group;
}

bool isPresetReadHeader(const FrameHeader &header, int preset)
{
    return header.direction == DirectionRead && header.dataClass == ClassOutputChannel
           && header.group == preset && header.record == 0;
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

// The processor holds what a job of the test asks for, to its last frame: a recall's channels under
// the preset's name and number, unmuted; a store's name, channels and number; a delete's cleared
// name; a file's scene under the file's name, unmuted; the reset's scene. A whole-device save has
// read the six presets.
bool processorHasDone(const SimulatedProcessor &processor, Job job, int preset)
{
    const PresetImage scene = processor.scene();
    const SystemBlock system = processor.system();
    const QString sceneName = stringFromFixedBytes(scene.name, sceneNameSize);
    const PresetImage target = processor.preset(preset);
    const bool unmuted = system.masterOn == 1;
    switch (job) {
    case Job::Recall:
        return presetReads(processor.requestLog(), preset) >= outputChannelCount
               && sceneName == stringFromFixedBytes(target.name, sceneNameSize) && outputsOf(scene) == outputsOf(target)
               && system.currentPreset == preset && unmuted;
    case Job::Store:
        return stringFromFixedBytes(target.name, sceneNameSize) == QStringLiteral("Stored")
               && outputsOf(target) == outputsOf(scene) && sceneName == QStringLiteral("Stored")
               && system.currentPreset == preset;
    case Job::Delete:
        return stringFromFixedBytes(target.name, sceneNameSize).isEmpty();
    case Job::SceneFile:
        return sceneName == QStringLiteral("Scene") && unmuted;
    case Job::DeviceFile:
        return sceneName == QStringLiteral("Device") && unmuted;
    case Job::FactoryReset:
        return sceneName == QStringLiteral("Factory");
    case Job::ClearData:
        return sceneName == QStringLiteral("Custom") && unmuted;
    case Job::SceneSave:
    case Job::SceneSaveByKey:
        return sceneName == QStringLiteral("Saved");
    case Job::DeviceSave: {
        const RequestLog log = processor.requestLog();
        for (int i = 0; i < log.size(); ++i) {
            if (log[i].direction == DirectionRead && log[i].record == WholeChannel
                && log[i].group == userPresetCount && log[i].channel == outputChannelCount - 1)
                return true;
        }
        return false;
    }
    }
    return false;
}

// What the user is asked on the way to a job, before it starts.
QStringList questionsOf(Job job, int preset)
{
    if (job == Job::Delete)
        return { deleteQuestion(preset) };
    if (job == Job::FactoryReset)
        return { QStringLiteral("是否恢复出厂设置？") };
    if (job == Job::ClearData)
        return { clearQuestion };
    return {};
}

// What the user is asked on the way to a job and told as it is taken.
QStringList boxesOf(Job job, int preset)
{
    if (job == Job::SceneSave || job == Job::SceneSaveByKey)
        return { QStringLiteral("保存场景成功！") };
    return questionsOf(job, preset);
}

// A poll is queued just before a job's frames once `served` holds, and the processor falls silent
// on it: the worker waits for its answer. Once `queued` (commLock held) finds the job's frames in
// the queue, `look` sees the queue and the model (commLock held) and the wait runs out. The job's
// frames, not a count of frames: a poll asked for before the job may be queued before them too.
// From a timer, since a modal loop may run meanwhile.
class SilentPollAhead {
public:
    SilentPollAhead(GatedLinkClock &clock, SimulatedProcessor &processor, DeviceConnection &connection,
                    std::function<bool()> served, std::function<bool()> queued, std::function<void()> look)
        : poll(std::move(served), [&clock, &processor, &connection] {
              clock.holdWaits();
              processor.injectFault(Fault::Silent, 1000000);
              connection.currentWorker()->SendSYSID(SystemStatus);
          })
    {
        releaser.setInterval(1);
        QObject::connect(&releaser, &QTimer::timeout, [this, &clock, queued = std::move(queued),
                                                      look = std::move(look)] {
            QMutexLocker locker(&commLock);
            if (!poll.done || !queued() || clock.waitingThreads() == 0)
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
Q_DECLARE_METATYPE(FirstFrame)

class TestCutOffRequests : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void askedThenCutIsNotCarriedOutNext_data();
    void askedThenCutIsNotCarriedOutNext();
    void jobCutInItsLastFrames_data();
    void jobCutInItsLastFrames();
    void recallQueuedBehindAnotherIsItsOwn();
    void deleteOfTheCurrentPresetQueuedBehindAnother();
    void aFurtherJobWaitsForTheOneUnderWay_data();
    void aFurtherJobWaitsForTheOneUnderWay();
    void aJobOfAnotherKindWaitsForTheOneUnderWay_data();
    void aJobOfAnotherKindWaitsForTheOneUnderWay();
    void aJobRefusedWhileAnotherIsCutChangesNothing_data();
    void aJobRefusedWhileAnotherIsCutChangesNothing();
    void deleteOfTheCurrentPresetCutWithARecallRefused();
    void requestCutAtItsFirstWrite_data();
    void requestCutAtItsFirstWrite();
    void editOfARecalledPresetRenamesTheSceneFirst_data();
    void editOfARecalledPresetRenamesTheSceneFirst();
    void aFileThatFailsToOpenEndsItsJob_data();
    void aFileThatFailsToOpenEndsItsJob();
    void presetsAskedInTheHandshakeAreRefused_data();
    void presetsAskedInTheHandshakeAreRefused();
    void jobsAskedBeforeTheReadOutEndedAreRefused_data();
    void jobsAskedBeforeTheReadOutEndedAreRefused();
    void resetChosenForADataErrorWaitsForTheJobUnderWay();
    void endOfAConnectionShowsNoReadOutAgain();

private:
    QString sceneNameOfASavedFile(const QString &fileName);
    bool saveFilesOfTheDefaults();
    myPushButton *button(const char *name) const;
    QLabel *sceneLabel() const;
    PresetFileBtn *fileMenu() const;
    void connectAndReadOut(const QString &sceneName = QStringLiteral("Rock"));
    MCUPreset_Load_Save_Dlg *openPresets(const char *panelButton);
    void ask(Job job, int preset = 0);
    void saveSceneFile(Job job);
    void clearTheLockedData();
    void askWhileBusy(Job job, int preset, const QString &busy);
    NumSpin *bandGainField(int band) const;
    void stepBandGainUpByKey(int band);
    void deleteWhileTheProcessorHangs(int preset);
    bool reconnectAwaitingTheIdentification();
    void readOutEndsWithNothingElseSent(int from, const QByteArray &tuning);
    void readOutBringsWhatTheProcessorHolds();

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

void TestCutOffRequests::connectAndReadOut(const QString &sceneName)
{
    QTest::mouseClick(button("QBtn_LinkUSB"), Qt::LeftButton);
    QVERIFY(deviceConnected);
    QTRY_COMPARE(sceneLabel()->text(), QStringLiteral("当前音效：") + sceneName);
    QTRY_VERIFY(loadingOverlay()->isHidden());
}

NumSpin *TestCutOffRequests::bandGainField(int band) const
{
    OutEQControls *column = bandColumn(mainWindow.get(), band);
    return column ? column->findChild<NumSpin *>(QStringLiteral("QSpin_EQDB")) : nullptr;
}

// The user closes the preset dialog and steps the band of the first channel up with its key. The
// window takes the keys as the program sets it up; a hidden overlay took the activation with it.
void TestCutOffRequests::stepBandGainUpByKey(int band)
{
    shownWindow<MCUPreset_Load_Save_Dlg>()->close();
    NumSpin *field = bandGainField(band);
    QVERIFY(field);
    qApp->installEventFilter(mainWindow.get());
    mainWindow->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(mainWindow.get()));
    field->setFocus(Qt::OtherFocusReason);
    QTRY_VERIFY(field->hasFocus());
    QTest::keyClick(mainWindow->windowHandle(), Qt::Key_Up);
}

// The processor stops answering, and while the worker waits for it the user deletes `preset`,
// answering the question yes.
void TestCutOffRequests::deleteWhileTheProcessorHangs(int preset)
{
    clock->holdWaits();
    processor->injectFault(Fault::Silent, 1000000);
    QTRY_VERIFY(clock->waitingThreads() > 0);
    BoxRecorder recorder;
    ask(Job::Delete, preset);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(recorder.texts(), QStringList{ deleteQuestion(preset) });
}

MCUPreset_Load_Save_Dlg *TestCutOffRequests::openPresets(const char *panelButton)
{
    QTest::mouseClick(mainWindow->findChild<QPushButton *>(QLatin1String(panelButton)), Qt::LeftButton);
    return shownWindow<MCUPreset_Load_Save_Dlg>();
}

// The user's way to each job, through the window; every question is answered yes. A preset job
// is of `preset`, or of its default preset.
void TestCutOffRequests::ask(Job job, int preset)
{
    if (preset == 0)
        preset = defaultPreset(job);
    const QString presetButton = QStringLiteral("QB_UserID%1").arg(preset);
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
        QTest::mouseClick(presets->findChild<myPushButton *>(presetButton), Qt::LeftButton);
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
        QTest::mouseClick(presets->findChild<myPushButton *>(presetButton), Qt::LeftButton);
        QCOMPARE(typer.times, 1);
        break;
    }
    case Job::Delete: {
        MCUPreset_Load_Save_Dlg *presets = openPresets("QB_Read_MCUPreset");
        QVERIFY(presets);
        auto *target = presets->findChild<myPushButton *>(presetButton);
        QTest::mousePress(target, Qt::RightButton);
        QTest::mouseRelease(target, Qt::RightButton);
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
        // A new file each time: no question about replacing one.
        const QString saved = files.filePath(QStringLiteral("Saved.jsah"));
        QFile::remove(saved);
        FileDialogAnswerer answerer({ saved });
        QMetaObject::invokeMethod(fileMenu(), "OnSaveAllPreset");
        QCOMPARE(answerer.seen.size(), 1);
        break;
    }
    case Job::ClearData:
        clearTheLockedData();
        break;
    case Job::SceneSave:
    case Job::SceneSaveByKey: {
        const QString saved = files.filePath(QStringLiteral("Saved.jssh"));
        QFile::remove(saved);
        FileDialogAnswerer answerer({ saved });
        saveSceneFile(job);
        QCOMPARE(answerer.seen.size(), 1);
        break;
    }
    }
}

// The file menu's entry, or Ctrl+S in the main window.
void TestCutOffRequests::saveSceneFile(Job job)
{
    if (job == Job::SceneSaveByKey) {
        mainWindow->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(mainWindow.get()));
        QTest::keyClick(mainWindow.get(), Qt::Key_S, Qt::ControlModifier);
        return;
    }
    const auto actions = fileMenu()->findChild<QMenu *>()->actions();
    const auto save = std::find_if(actions.begin(), actions.end(), [](QAction *action) {
        return action->text() == QStringLiteral("另存为 电脑上场景文件");
    });
    QVERIFY(save != actions.end());
    (*save)->trigger();
}

// The locked data cleared from the unlock dialog, its question answered by the caller's recorder;
// a dialog the clearing leaves open is closed.
void TestCutOffRequests::clearTheLockedData()
{
    WhenShown<EncryPwd_Dlg> clearer([](EncryPwd_Dlg *dialog) {
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("QB_skip")), Qt::LeftButton);
        if (dialog->isVisible())
            dialog->reject();
    });
    QTest::mouseClick(button("QBtn_entry"), Qt::LeftButton);
    QCOMPARE(clearer.times, 1);
}

// A job asked while another is under way: the user is told only what is under way, no name or
// file dialog opens, and neither the model nor a request flag changes.
void TestCutOffRequests::askWhileBusy(Job job, int preset, const QString &busy)
{
    if (preset == 0)
        preset = defaultPreset(job);
    const PresetsAndScene before = presetsAndScene();
    const QByteArray channels = workingOutputs();
    const QVector<int> flags = requestFlags();
    BoxRecorder recorder;
    WhenShown<SaveDlg> nameDialog([](SaveDlg *dialog) {
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("QB_skip")), Qt::LeftButton);
    });
    FileDialogAnswerer fileDialog({ files.filePath(QStringLiteral("Scene.jssh")) });
    switch (job) {
    case Job::Recall:
    case Job::Store:
    case Job::Delete: {
        MCUPreset_Load_Save_Dlg *presets = openPresets(job == Job::Store ? "QB_Write_MCUPreset" : "QB_Read_MCUPreset");
        QVERIFY(presets);
        auto *target = presets->findChild<myPushButton *>(QStringLiteral("QB_UserID%1").arg(preset));
        if (job == Job::Delete) {
            QTest::mousePress(target, Qt::RightButton);
            QTest::mouseRelease(target, Qt::RightButton);
        } else {
            QTest::mouseClick(target, Qt::LeftButton);
        }
        break;
    }
    case Job::SceneFile:
        QMetaObject::invokeMethod(fileMenu(), "OnOpenSiglePreset");
        break;
    case Job::DeviceFile:
        QMetaObject::invokeMethod(fileMenu(), "OnOpenAllPreset");
        break;
    case Job::DeviceSave:
        QMetaObject::invokeMethod(fileMenu(), "OnSaveAllPreset");
        break;
    case Job::SceneSave:
    case Job::SceneSaveByKey:
        saveSceneFile(job);
        break;
    case Job::FactoryReset:
    case Job::ClearData:
        // Refused only once the user has said yes.
        ask(job);
        break;
    }
    const bool asked = job == Job::FactoryReset || job == Job::ClearData;
    QCOMPARE(recorder.texts(), (asked ? questionsOf(job, preset) : QStringList()) + QStringList{ busy });
    QCOMPARE(nameDialog.times, 0);
    QCOMPARE(fileDialog.seen.size(), 0);
    const PresetsAndScene after = presetsAndScene();
    QCOMPARE(after.name, before.name);
    QCOMPARE(after.currentPreset, before.currentPreset);
    QVERIFY2(after.presets == before.presets, "the local preset records");
    QVERIFY2(workingOutputs() == channels, "the working channels");
    QCOMPARE(requestFlags(), flags);
}

void TestCutOffRequests::askedThenCutIsNotCarriedOutNext_data()
{
    QTest::addColumn<Job>("job");
    QTest::addColumn<int>("preset");
    QTest::addColumn<QString>("told");
    const QString disconnected = disconnectedText;
    QTest::newRow("factory reset") << Job::FactoryReset << 0 << disconnected;
    QTest::newRow("recall of preset 1") << Job::Recall << 1 << disconnected;
    QTest::newRow("store on preset 1") << Job::Store << 1
                                       << QStringLiteral("第1组预置场景存储未完成，处理器中的该预置未改变！");
    QTest::newRow("store on preset 2") << Job::Store << 2
                                       << QStringLiteral("第2组预置场景存储未完成，处理器中的该预置未改变！");
    QTest::newRow("store on preset 6") << Job::Store << 6
                                       << QStringLiteral("第6组预置场景存储未完成，处理器中的该预置未改变！");
    QTest::newRow("delete of preset 1") << Job::Delete << 1
                                        << QStringLiteral("第1组预置场景删除未完成，处理器中的该预置未改变！");
    QTest::newRow("delete of preset 3") << Job::Delete << 3
                                        << QStringLiteral("第3组预置场景删除未完成，处理器中的该预置未改变！");
    QTest::newRow("delete of preset 6") << Job::Delete << 6
                                        << QStringLiteral("第6组预置场景删除未完成，处理器中的该预置未改变！");
    // The file stays in the model; the processor does not hold it.
    QTest::newRow("scene file opened") << Job::SceneFile << 0 << QStringLiteral("场景文件未发送，处理器中的场景未改变！");
    QTest::newRow("whole-device file opened") << Job::DeviceFile << 0 << QStringLiteral("整机场景未发送，处理器未改变！");
    QTest::newRow("whole-device file saved") << Job::DeviceSave << 0 << disconnected;
}

// The scene and whole-device files the jobs open: the editor's defaults, a scene that differs from
// the processor's. Opened, they name the scene "Scene" and "Device".
bool TestCutOffRequests::saveFilesOfTheDefaults()
{
    return JsonPresetFile().SaveFile(files.filePath(QStringLiteral("Scene.jssh")), true)
           && JsonPresetFile().SaveFile(files.filePath(QStringLiteral("Device.jsah")), false);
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
    QFETCH(int, preset);
    QFETCH(QString, told);
    QVERIFY(saveFilesOfTheDefaults());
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
        ask(job, preset);
        QVERIFY(requestRaised(job, preset));
        QVERIFY(deviceConnected);
        clock->release();
        QTRY_VERIFY(!deviceConnected);
        QTRY_VERIFY(recorder.texts().contains(told));
        // Told once, and as what it was; of a preset request, the whole message is its one line.
        QCOMPARE(recorder.texts().count(told), 1);
        if (told != disconnectedText)
            QVERIFY(!recorder.texts().contains(disconnectedText));
        if (job == Job::Recall || job == Job::Store || job == Job::Delete) {
            const QStringList asked = job == Job::Delete ? QStringList{ deleteQuestion(preset) } : QStringList();
            QCOMPARE(recorder.texts(), asked + QStringList{ told });
        }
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

void TestCutOffRequests::jobCutInItsLastFrames_data()
{
    QTest::addColumn<Job>("job");
    QTest::addColumn<int>("channel");       // the cut frame: the read or write of this channel, or
    QTest::addColumn<int>("systemId");      // ... of this system record when channel is -1
    QTest::addColumn<QString>("told");
    const QString recallCut = QStringLiteral("第1组预置场景调用未完成，处理器中的场景不完整，与显示的不同！");
    QTest::newRow("recall of preset 1, at channel 6") << Job::Recall << 6 << 0 << recallCut;
    QTest::newRow("recall of preset 1, at its name") << Job::Recall << -1 << int(SystemSceneName) << recallCut;
    QTest::newRow("recall of preset 1, at its number") << Job::Recall << -1 << int(SystemCurrentPreset) << recallCut;
    QTest::newRow("recall of preset 1, at its unmute") << Job::Recall << -1 << int(SystemGateMaster) << recallCut;
    QTest::newRow("store on preset 2, at its number")
        << Job::Store << -1 << int(SystemCurrentPreset)
        << QStringLiteral("第2组预置场景存储未完成，处理器中的该预置不完整！");
    QTest::newRow("a scene file, at its name") << Job::SceneFile << -1 << int(SystemSceneName)
                                               << QStringLiteral("场景文件未发送完成，处理器中的场景不完整！");
}

// The processor takes a frame of a recall of preset 1, a store on preset 2 or an opened scene file
// and leaves the bus: in its reads, or at one of the frames that end it (the name, the number, the
// unmute). The user is told that the processor holds part of the job. A recall gives back the
// scene from before it, name, number and channels, on the screen and in a scene file saved now; a
// store keeps what it stored, the file what it brought. Plugged in again, the processor is read
// and a further preset request is taken.
void TestCutOffRequests::jobCutInItsLastFrames()
{
    QFETCH(Job, job);
    QFETCH(int, channel);
    QFETCH(int, systemId);
    QFETCH(QString, told);
    QVERIFY(JsonPresetFile().SaveFile(files.filePath(QStringLiteral("Scene.jssh")), true));
    connectAndReadOut();
    QVERIFY(runLinkUntilIdle(*clock, *processor));
    const QByteArray channels = workingOutputs();
    const int preset = defaultPreset(job);
    // The unmute is the second write of its record in the recall, after the mute.
    const int occurrence = systemId == int(SystemGateMaster) ? 2 : 1;
    auto seen = std::make_shared<std::atomic<int>>(0);
    backend->unplugOnRequest(processorPath, [preset, channel, systemId, occurrence, seen](const LoggedRequest &request) {
        if (channel >= 0)
            return isPresetRead(request, preset, channel);
        return request.direction == DirectionWrite && request.dataClass == ClassSystem
               && request.channel == systemId && request.group == 0 && ++*seen == occurrence;
    });
    {
        BoxRecorder recorder;
        ask(job, preset);
        if (QTest::currentTestFailed())
            return;
        QTRY_VERIFY(!deviceConnected);
        QTRY_COMPARE(recorder.texts(), QStringList{ told });
    }
    QVERIFY(everyRequestLowered());
    const PresetImage scene = processor->scene();
    const SystemBlock system = processor->system();
    const PresetsAndScene model = presetsAndScene();
    if (job == Job::Recall) {
        // The processor holds some of preset 1, muted; the model is the scene from before.
        QCOMPARE(int(system.masterOn), systemId == int(SystemGateMaster) ? 1 : 0);
        QCOMPARE(scene.outputs[0].gain, processor->preset(1).outputs[0].gain);
        QCOMPARE(model.name, QStringLiteral("Rock"));
        QCOMPARE(model.currentPreset, 4);
        QVERIFY2(workingOutputs() == channels, "the working channels");
        QVERIFY(!sceneLabel()->text().contains(QStringLiteral("Bank 1")));
    } else if (job == Job::Store) {
        QCOMPARE(stringFromFixedBytes(processor->preset(2).name, sceneNameSize), QStringLiteral("Stored"));
        QCOMPARE(model.name, QStringLiteral("Stored"));
        QCOMPARE(model.currentPreset, 2);
    } else {
        // The processor holds the file's channels, muted; the model keeps the file.
        QCOMPARE(int(system.masterOn), 0);
        QCOMPARE(model.name, QStringLiteral("Scene"));
        QCOMPARE(model.currentPreset, 4);
        QVERIFY2(workingOutputs() == outputsOf(scene), "the file's channels");
    }
    QCOMPARE(sceneNameOfASavedFile(QStringLiteral("After the cut.jssh")), model.name);

    backend->plug(processorPath);
    QTRY_VERIFY(deviceConnected);
    QTRY_VERIFY(loadingOverlay()->isHidden());
    QTRY_COMPARE(presetsAndScene().name, stringFromFixedBytes(processor->scene().name, sceneNameSize));
    QVERIFY(runLinkUntilIdle(*clock, *processor));
    BoxRecorder recorder;
    ask(Job::Recall, 6);
    // The outputs stay as the cut left them: muted, the master mute the read-out found.
    QTRY_COMPARE(stringFromFixedBytes(processor->scene().name, sceneNameSize), QStringLiteral("Bank 6"));
    QTRY_COMPARE(int(processor->system().currentPreset), 6);
    QTRY_VERIFY(loadingOverlay()->isHidden());
    QVERIFY(runLinkUntilIdle(*clock, *processor));
    QCOMPARE(presetsAndScene().name, QStringLiteral("Bank 6"));
    QVERIFY(recorder.texts().isEmpty());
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
        return sceneJobs().kindUnderWay() && !recallDevicePresetRequest;
    };
    const auto recallQueued = [] {
        return queueHolds([](const FrameHeader &header) { return isPresetReadHeader(header, 1); });
    };
    bool behindThePoll = false;
    SilentPollAhead poll(*clock, *processor, *connection, served, recallQueued,
                         [&behindThePoll] { behindThePoll = linkidle::isStatusPollFrame(frameQueue.first()); });
    QSignalSpy undone(connection, &DeviceConnection::readOutUndone);
    BoxRecorder recorder;
    QTest::mouseClick(presets->findChild<myPushButton *>(QStringLiteral("QB_UserID1")), Qt::LeftButton);
    QTRY_COMPARE(recorder.texts(), QStringList{ disconnectedText });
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
        return sceneJobs().kindUnderWay() && deletePresetRequest == 0;
    };
    const auto deleteQueued = [] {
        return queueHolds([](const FrameHeader &header) { return isPresetNameWriteHeader(header, 4); });
    };
    bool renamedWhileQueued = false;
    SilentPollAhead poll(*clock, *processor, *connection, served, deleteQueued,
                         [&renamedWhileQueued] { renamedWhileQueued = workingSystem.currentPreset == 0; });
    BoxRecorder recorder;
    auto *fourth = presets->findChild<myPushButton *>(QStringLiteral("QB_UserID4"));
    QTest::mousePress(fourth, Qt::RightButton);
    QTest::mouseRelease(fourth, Qt::RightButton);
    QTRY_VERIFY(!deviceConnected);
    QTRY_COMPARE(recorder.texts(), (QStringList{ deleteQuestion(4),
                                                 QStringLiteral("第4组预置场景删除未完成，处理器中的该预置未改变！") }));
    QVERIFY(renamedWhileQueued);
    const PresetsAndScene after = presetsAndScene();
    QCOMPARE(after.name, QStringLiteral("Rock"));
    QCOMPARE(after.currentPreset, 4);
    QVERIFY2(after.presets == before.presets, "the local preset records");
    QCOMPARE(sceneNameOfASavedFile(QStringLiteral("Not deleted.jssh")), QStringLiteral("Rock"));
}

namespace {

void addOneAfterAnotherColumns()
{
    QTest::addColumn<Job>("first");
    QTest::addColumn<int>("firstPreset");
    QTest::addColumn<Job>("second");
    QTest::addColumn<int>("secondPreset");
    QTest::addColumn<QString>("busy");
}

} // namespace

void TestCutOffRequests::aFurtherJobWaitsForTheOneUnderWay_data()
{
    addOneAfterAnotherColumns();
    const QString preset = busyText;
    QTest::newRow("recall of preset 1, then recall of preset 2") << Job::Recall << 1 << Job::Recall << 2 << preset;
    QTest::newRow("recall of preset 1, then store on preset 5") << Job::Recall << 1 << Job::Store << 5 << preset;
    QTest::newRow("store on preset 2, then store on preset 5") << Job::Store << 2 << Job::Store << 5 << preset;
    QTest::newRow("store on preset 2, then recall of preset 1") << Job::Store << 2 << Job::Recall << 1 << preset;
    QTest::newRow("delete of preset 3, then delete of preset 5") << Job::Delete << 3 << Job::Delete << 5 << preset;
    QTest::newRow("delete of the current preset 4, then recall of preset 1")
        << Job::Delete << 4 << Job::Recall << 1 << preset;
}

void TestCutOffRequests::aJobOfAnotherKindWaitsForTheOneUnderWay_data()
{
    addOneAfterAnotherColumns();
    const QString preset = busyText;
    QTest::newRow("recall of preset 1, then a scene file") << Job::Recall << 1 << Job::SceneFile << 0 << preset;
    QTest::newRow("store on preset 2, then a scene file") << Job::Store << 2 << Job::SceneFile << 0 << preset;
    QTest::newRow("store on preset 2, then a whole-device file")
        << Job::Store << 2 << Job::DeviceFile << 0 << preset;
    QTest::newRow("delete of preset 3, then a whole-device file")
        << Job::Delete << 3 << Job::DeviceFile << 0 << preset;
    QTest::newRow("store on preset 2, then a factory reset") << Job::Store << 2 << Job::FactoryReset << 0 << preset;
    QTest::newRow("recall of preset 1, then a whole-device save")
        << Job::Recall << 1 << Job::DeviceSave << 0 << preset;
    QTest::newRow("a scene file, then a recall of preset 1")
        << Job::SceneFile << 0 << Job::Recall << 1 << QStringLiteral("场景文件正在发送中，请稍候！");
    QTest::newRow("a whole-device file, then a store on preset 2")
        << Job::DeviceFile << 0 << Job::Store << 2 << QStringLiteral("整机场景正在发送中，请稍候！");
    QTest::newRow("a factory reset, then a delete of preset 3")
        << Job::FactoryReset << 0 << Job::Delete << 3 << QStringLiteral("恢复出厂设置正在处理中，请稍候！");
    QTest::newRow("a whole-device save, then a scene file")
        << Job::DeviceSave << 0 << Job::SceneFile << 0 << QStringLiteral("整机场景正在读取中，请稍候！");
    // A scene file saved then would hold the scene under a name the job replaces, and name the
    // scene after itself inside the job.
    QTest::newRow("recall of preset 1, then a scene file saved") << Job::Recall << 1 << Job::SceneSave << 0 << preset;
    QTest::newRow("a scene file, then a scene file saved by Ctrl+S")
        << Job::SceneFile << 0 << Job::SceneSaveByKey << 0 << QStringLiteral("场景文件正在发送中，请稍候！");
}

// The same, with files, the reset and the whole-device save among the jobs.
void TestCutOffRequests::aJobOfAnotherKindWaitsForTheOneUnderWay()
{
    aFurtherJobWaitsForTheOneUnderWay();
}

// While the worker is in a slow transaction the user asks for one job that rewrites the scene and
// then for a second. The second is refused with what is under way; the first reaches the processor
// once and whole, as asked, and the model agrees with the processor: its scene's name and number,
// the six preset names, a scene file saved then. Once the first has ended, the second is taken; a
// later unplug has nothing to tell of either.
void TestCutOffRequests::aFurtherJobWaitsForTheOneUnderWay()
{
    QFETCH(Job, first);
    QFETCH(int, firstPreset);
    QFETCH(Job, second);
    QFETCH(int, secondPreset);
    QFETCH(QString, busy);
    QVERIFY(saveFilesOfTheDefaults());
    connectAndReadOut();
    QVERIFY(runLinkUntilIdle(*clock, *processor));
    const int logFrom = processor->requestLog().size();

    clock->hold();
    QTRY_VERIFY(clock->waitingThreads() > 0);
    {
        BoxRecorder recorder;
        ask(first, firstPreset);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(recorder.texts(), questionsOf(first, firstPreset));
    }
    QVERIFY(requestRaised(first, firstPreset == 0 ? defaultPreset(first) : firstPreset));
    askWhileBusy(second, secondPreset, busy);
    if (QTest::currentTestFailed())
        return;
    clock->release();
    // On the processor first: a loading overlay still to come would run its loop with the worker
    // held by the idle point.
    QTRY_VERIFY(processorHasDone(*processor, first, firstPreset == 0 ? defaultPreset(first) : firstPreset));
    QTRY_VERIFY(loadingOverlay()->isHidden());
    QVERIFY(runLinkUntilIdle(*clock, *processor));
    QTRY_VERIFY(noJobUnderWay());

    const RequestLog log = processor->requestLog();
    // Sent once: a second write of the same name would be a request nobody asked for.
    if (first == Job::Store || first == Job::Delete)
        QCOMPARE(nameWrites(log, firstPreset, logFrom), 1);
    // Nothing of the refused one reached the processor.
    QVERIFY(!processorHasDone(*processor, second, secondPreset == 0 ? defaultPreset(second) : secondPreset));
    const PresetImage scene = processor->scene();
    const QString sceneName = stringFromFixedBytes(scene.name, sceneNameSize);
    const PresetsAndScene model = presetsAndScene();
    QCOMPARE(model.name, sceneName);
    QCOMPARE(model.currentPreset, int(processor->system().currentPreset));
    QCOMPARE(int(processor->system().masterOn), 1);
    for (int g = 1; g <= userPresetCount; ++g) {
        QMutexLocker locker(&commLock);
        QCOMPARE(stringFromFixedBytes(userPresets[g - 1].name, sceneNameSize),
                 stringFromFixedBytes(processor->preset(g).name, sceneNameSize));
    }
    QCOMPARE(sceneNameOfASavedFile(QStringLiteral("After the first.jssh")), sceneName);

    {
        BoxRecorder recorder;
        ask(second, secondPreset);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(recorder.texts(), boxesOf(second, secondPreset));
    }
    QTRY_VERIFY(processorHasDone(*processor, second, secondPreset == 0 ? defaultPreset(second) : secondPreset));
    QTRY_VERIFY(loadingOverlay()->isHidden());
    QVERIFY(runLinkUntilIdle(*clock, *processor));
    QTRY_VERIFY(noJobUnderWay());
    BoxRecorder recorder;
    backend->unplug(processorPath);
    QTRY_COMPARE(recorder.texts(), QStringList{ disconnectedText });
}

void TestCutOffRequests::aJobRefusedWhileAnotherIsCutChangesNothing_data()
{
    QTest::addColumn<Job>("first");
    QTest::addColumn<Job>("second");
    QTest::addColumn<QString>("busy");
    QTest::addColumn<QString>("told");
    QTest::newRow("recall of preset 1, then a scene file") << Job::Recall << Job::SceneFile << busyText
                                                           << disconnectedText;
    QTest::newRow("recall of preset 1, then a whole-device file") << Job::Recall << Job::DeviceFile << busyText
                                                                  << disconnectedText;
    QTest::newRow("store on preset 2, then a whole-device file")
        << Job::Store << Job::DeviceFile << busyText << QStringLiteral("第2组预置场景存储未完成，处理器中的该预置未改变！");
    QTest::newRow("delete of preset 3, then a whole-device file")
        << Job::Delete << Job::DeviceFile << busyText << QStringLiteral("第3组预置场景删除未完成，处理器中的该预置未改变！");
    QTest::newRow("delete of preset 3, then a scene file")
        << Job::Delete << Job::SceneFile << busyText << QStringLiteral("第3组预置场景删除未完成，处理器中的该预置未改变！");
    QTest::newRow("a scene file, then a recall of preset 1")
        << Job::SceneFile << Job::Recall << QStringLiteral("场景文件正在发送中，请稍候！")
        << QStringLiteral("场景文件未发送，处理器中的场景未改变！");
    QTest::newRow("store on preset 2, then a scene file saved by Ctrl+S")
        << Job::Store << Job::SceneSaveByKey << busyText << QStringLiteral("第2组预置场景存储未完成，处理器中的该预置未改变！");
}

// The processor has stopped answering; the user asks for a job, then for a second, which is
// refused, and the wait runs out. The cut puts back only what the first changed: a preset job's
// scene is the processor's again, under its own name and number, with its preset names; an opened
// file stays in the model under the file's name. Nothing of either reaches the processor, and
// the next connection takes a preset request.
void TestCutOffRequests::aJobRefusedWhileAnotherIsCutChangesNothing()
{
    QFETCH(Job, first);
    QFETCH(Job, second);
    QFETCH(QString, busy);
    QFETCH(QString, told);
    QVERIFY(saveFilesOfTheDefaults());
    connectAndReadOut();
    QVERIFY(runLinkUntilIdle(*clock, *processor));
    const QByteArray tuning = processorState(*processor);
    const PresetsAndScene before = presetsAndScene();
    const QByteArray channels = workingOutputs();

    clock->holdWaits();
    processor->injectFault(Fault::Silent, 1000000);
    QTRY_VERIFY(clock->waitingThreads() > 0);
    {
        BoxRecorder recorder;
        ask(first);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(recorder.texts(), questionsOf(first, defaultPreset(first)));
    }
    const PresetsAndScene asked = presetsAndScene();
    const QByteArray askedChannels = workingOutputs();
    askWhileBusy(second, 0, busy);
    if (QTest::currentTestFailed())
        return;
    {
        BoxRecorder recorder;
        clock->release();
        QTRY_VERIFY(!deviceConnected);
        QTRY_COMPARE(recorder.texts(), QStringList{ told });
    }
    QVERIFY(everyRequestLowered());
    QVERIFY(processorState(*processor) == tuning);
    const PresetsAndScene after = presetsAndScene();
    if (first == Job::SceneFile) {
        QCOMPARE(after.name, QStringLiteral("Scene"));
        QVERIFY2(workingOutputs() == askedChannels, "the file's channels");
        QVERIFY2(after.presets == asked.presets, "the local preset records");
    } else {
        QCOMPARE(after.name, before.name);
        QCOMPARE(after.currentPreset, before.currentPreset);
        QVERIFY2(after.presets == before.presets, "the local preset records");
        QVERIFY2(workingOutputs() == channels, "the working channels");
    }
    QCOMPARE(sceneNameOfASavedFile(QStringLiteral("After the cut.jssh")), after.name);

    processor->clearFaults();
    connectAndReadOut();
    QVERIFY(runLinkUntilIdle(*clock, *processor));
    QVERIFY(processorState(*processor) == tuning);
    BoxRecorder recorder;
    ask(Job::Recall, 6);
    QTRY_VERIFY(processorHasDone(*processor, Job::Recall, 6));
    QTRY_VERIFY(loadingOverlay()->isHidden());
    QVERIFY(recorder.texts().isEmpty());
}

// The current preset 4 is deleted while the processor has stopped answering, and preset 1 is
// clicked for a recall: refused as busy, it changes nothing. The cut tells the delete as not done
// and gives back the scene the processor holds, with its name and number and channels.
void TestCutOffRequests::deleteOfTheCurrentPresetCutWithARecallRefused()
{
    connectAndReadOut();
    QVERIFY(runLinkUntilIdle(*clock, *processor));
    const QByteArray tuning = processorState(*processor);
    const PresetsAndScene before = presetsAndScene();
    deleteWhileTheProcessorHangs(4);
    if (QTest::currentTestFailed())
        return;
    askWhileBusy(Job::Recall, 1, busyText);
    if (QTest::currentTestFailed())
        return;
    BoxRecorder recorder;
    clock->release();
    QTRY_VERIFY(!deviceConnected);
    QTRY_COMPARE(recorder.texts(), QStringList{ QStringLiteral("第4组预置场景删除未完成，处理器中的该预置未改变！") });
    QVERIFY(everyRequestLowered());
    QCOMPARE(presetReads(processor->requestLog(), 1), 0);
    QVERIFY(processorState(*processor) == tuning);
    const PresetsAndScene after = presetsAndScene();
    QCOMPARE(after.name, QStringLiteral("Rock"));
    QCOMPARE(after.currentPreset, 4);
    QVERIFY2(after.presets == before.presets, "the local preset records");
    QVERIFY2(workingOutputs() == outputsOf(processor->scene()), "the working channels");
    QCOMPARE(sceneNameOfASavedFile(QStringLiteral("Not deleted.jssh")), QStringLiteral("Rock"));
}

void TestCutOffRequests::requestCutAtItsFirstWrite_data()
{
    QTest::addColumn<Job>("job");
    QTest::addColumn<int>("preset");
    QTest::addColumn<FirstFrame>("first");
    QTest::addColumn<QString>("told");
    const QString storeUnchanged = QStringLiteral("第2组预置场景存储未完成，处理器中的该预置未改变！");
    const QString deleteUnchanged = QStringLiteral("第4组预置场景删除未完成，处理器中的该预置未改变！");
    QTest::newRow("store on preset 2, its first write failed") << Job::Store << 2 << FirstFrame::WriteFails
                                                               << storeUnchanged;
    QTest::newRow("delete of the current preset 4, its write failed")
        << Job::Delete << 4 << FirstFrame::WriteFails << deleteUnchanged;
    // A refusal says that the processor took nothing.
    QTest::newRow("store on preset 2, its first frame refused") << Job::Store << 2 << FirstFrame::Refused
                                                                << storeUnchanged;
    QTest::newRow("delete of the current preset 4, its frame refused")
        << Job::Delete << 4 << FirstFrame::Refused << deleteUnchanged;
    QTest::newRow("store on preset 2, its first frame taken")
        << Job::Store << 2 << FirstFrame::Taken << QStringLiteral("第2组预置场景存储未完成，处理器中的该预置不完整！");
    QTest::newRow("delete of the current preset 4, its frame taken")
        << Job::Delete << 4 << FirstFrame::Taken << QStringLiteral("第4组预置场景删除未完成，处理器可能只完成了其中一部分！");
    // One frame, the job's first and last: taken, the name stays cleared.
    QTest::newRow("delete of preset 3, its frame taken")
        << Job::Delete << 3 << FirstFrame::Taken << QStringLiteral("第3组预置场景删除未完成，处理器可能只完成了其中一部分！");
    QTest::newRow("factory reset, its write failed") << Job::FactoryReset << 0 << FirstFrame::WriteFails << disconnectedText;
    QTest::newRow("factory reset, its frame taken")
        << Job::FactoryReset << 0 << FirstFrame::Taken << QStringLiteral("恢复出厂设置未完成，处理器可能已恢复出厂设置！");
}

// The first frame of a store, a delete or a factory reset goes out and the processor is lost: as
// its write fails, or as the processor refuses it and answers nothing more, nothing has reached
// the processor, the user is told so, and the model is as before; once the processor has taken it,
// the request was sent, whatever ends the connection right after, and the user hears of what it
// left. Plugged in again, the processor is read, and the window shows what it holds.
void TestCutOffRequests::requestCutAtItsFirstWrite()
{
    QFETCH(Job, job);
    QFETCH(int, preset);
    QFETCH(FirstFrame, first);
    QFETCH(QString, told);
    const bool written = first == FirstFrame::Taken;
    connectAndReadOut();
    QVERIFY(runLinkUntilIdle(*clock, *processor));
    const QByteArray tuning = processorState(*processor);
    const PresetsAndScene before = presetsAndScene();
    const auto firstFrame = [job, preset](const LoggedRequest &request) {
        if (job == Job::FactoryReset)
            return request.direction == DirectionWrite && request.dataClass == ClassSystem
                   && request.channel == SystemFactoryReset;
        return isNameWrite(request, preset);
    };
    switch (first) {
    case FirstFrame::Taken:
        backend->unplugOnRequest(processorPath, firstFrame);
        break;
    case FirstFrame::WriteFails:
        backend->unplugOnWriteOf(processorPath, firstFrame);
        break;
    case FirstFrame::Refused:
        processor->injectFaultFrom(firstFrame, Fault::Refuse);
        break;
    }
    {
        BoxRecorder recorder;
        ask(job, preset);
        if (QTest::currentTestFailed())
            return;
        QTRY_VERIFY(!deviceConnected);
        QTRY_COMPARE(recorder.texts(), questionsOf(job, preset) + QStringList{ told });
    }
    QVERIFY(everyRequestLowered());
    const PresetsAndScene after = presetsAndScene();
    if (!written) {
        QVERIFY(processorState(*processor) == tuning);
        QCOMPARE(after.name, QStringLiteral("Rock"));
        QCOMPARE(after.currentPreset, 4);
        QVERIFY2(after.presets == before.presets, "the local preset records");
        QCOMPARE(sceneNameOfASavedFile(QStringLiteral("Not sent.jssh")), QStringLiteral("Rock"));
        return;
    }
    if (job == Job::FactoryReset) {
        // The processor holds its defaults; whether it does is not known, so the window shows the
        // scene from before until the processor is read again.
        QVERIFY(processorHasDone(*processor, job, preset));
        QCOMPARE(after.name, QStringLiteral("Rock"));
        QCOMPARE(after.currentPreset, 4);
    } else {
        const PresetImage target = processor->preset(preset);
        QMutexLocker locker(&commLock);
        QCOMPARE(stringFromFixedBytes(userPresets[preset - 1].name, sceneNameSize),
                 stringFromFixedBytes(target.name, sceneNameSize));
    }
    readOutBringsWhatTheProcessorHolds();
}

// The processor, plugged in again, is read out: the window shows its scene, under its name and
// number, and its preset names.
void TestCutOffRequests::readOutBringsWhatTheProcessorHolds()
{
    const QString name = stringFromFixedBytes(processor->scene().name, sceneNameSize);
    backend->plug(processorPath);
    QTRY_VERIFY(deviceConnected);
    QTRY_COMPARE(sceneLabel()->text(), QStringLiteral("当前音效：") + name);
    QTRY_VERIFY(loadingOverlay()->isHidden());
    QVERIFY(runLinkUntilIdle(*clock, *processor));
    const PresetsAndScene model = presetsAndScene();
    QCOMPARE(model.name, name);
    QCOMPARE(model.currentPreset, int(processor->system().currentPreset));
    QVERIFY2(workingOutputs() == outputsOf(processor->scene()), "the working channels");
    QMutexLocker locker(&commLock);
    for (int g = 1; g <= userPresetCount; ++g)
        QCOMPARE(stringFromFixedBytes(userPresets[g - 1].name, sceneNameSize),
                 stringFromFixedBytes(processor->preset(g).name, sceneNameSize));
}

void TestCutOffRequests::editOfARecalledPresetRenamesTheSceneFirst_data()
{
    QTest::addColumn<int>("cutAfter");      // the nth write of the edit taken, then cut; 0 none
    QTest::addColumn<int>("currentPreset"); // what the processor holds then
    QTest::addColumn<bool>("edited");
    QTest::newRow("no cut") << 0 << 0 << true;
    QTest::newRow("cut after the name") << 1 << 3 << false;
    QTest::newRow("cut after the number") << 2 << 0 << false;
    QTest::newRow("cut after the edit") << 3 << 0 << true;
}

// Preset 3 is recalled, and the user steps a band gain up. The scene's new name "Custom" and its
// number 0 reach the processor before the band does, so that wherever the connection is cut, the
// processor never holds the edited band under preset 3's name and number; after a reconnect the
// window shows the processor's name.
void TestCutOffRequests::editOfARecalledPresetRenamesTheSceneFirst()
{
    QFETCH(int, cutAfter);
    QFETCH(int, currentPreset);
    const QString custom = QStringLiteral("Custom");
    // The window shows the processor's "Custom" in its own words.
    const QString customShown = QStringLiteral("当前音效：自定义");
    QFETCH(bool, edited);
    connectAndReadOut();
    ask(Job::Recall, 3);
    if (QTest::currentTestFailed())
        return;
    QTRY_VERIFY(processorHasDone(*processor, Job::Recall, 3));
    QTRY_VERIFY(loadingOverlay()->isHidden());
    QTRY_COMPARE(sceneLabel()->text(), QStringLiteral("当前音效：Bank 3"));
    QVERIFY(runLinkUntilIdle(*clock, *processor));
    constexpr int band = 5;
    const quint16 gain = processor->scene().outputs[0].bands[band].gain;
    const int from = processor->requestLog().size();
    if (cutAfter > 0) {
        auto taken = std::make_shared<int>(0);
        backend->unplugOnRequest(processorPath, [taken, cutAfter](const LoggedRequest &request) {
            return request.direction == DirectionWrite && ++*taken == cutAfter;
        });
    }
    BoxRecorder recorder;
    stepBandGainUpByKey(band);
    if (QTest::currentTestFailed())
        return;
    {
        QMutexLocker locker(&commLock);
        QVERIFY(workingImage.outputs[0].bands[band].gain != gain);
    }
    if (cutAfter > 0) {
        QTRY_VERIFY(!deviceConnected);
        QTRY_COMPARE(recorder.texts(), QStringList{ disconnectedText });
    } else {
        QVERIFY(runLinkUntilIdle(*clock, *processor));
        QVERIFY(recorder.texts().isEmpty());
    }
    const PresetImage scene = processor->scene();
    QCOMPARE(stringFromFixedBytes(scene.name, sceneNameSize), custom);
    QCOMPARE(int(processor->system().currentPreset), currentPreset);
    QCOMPARE(scene.outputs[0].bands[band].gain != gain, edited);
    if (cutAfter == 0) {
        // The name, the number, then the band, with nothing but polls between them: the edit
        // renames the scene at once.
        const RequestLog log = processor->requestLog();
        QStringList writes;
        for (int i = from; i < log.size(); ++i) {
            if (log[i].direction == DirectionWrite)
                writes << QStringLiteral("%1/%2/%3").arg(log[i].dataClass).arg(log[i].channel).arg(log[i].record);
        }
        QCOMPARE(writes, (QStringList{ QStringLiteral("9/0/0"), QStringLiteral("9/52/0"),
                                       QStringLiteral("4/0/%1").arg(band) }));
        QCOMPARE(sceneLabel()->text(), customShown);
        return;
    }
    backend->plug(processorPath);
    QTRY_VERIFY(deviceConnected);
    QTRY_COMPARE(sceneLabel()->text(), customShown);
    QTRY_VERIFY(loadingOverlay()->isHidden());
    QCOMPARE(sceneNameOfASavedFile(QStringLiteral("After the edit.jssh")), custom);
}

void TestCutOffRequests::aFileThatFailsToOpenEndsItsJob_data()
{
    QTest::addColumn<Job>("job");
    QTest::addColumn<QString>("told");
    QTest::newRow("scene file") << Job::SceneFile << QStringLiteral("场景文件错误！");
    QTest::newRow("whole-device file") << Job::DeviceFile << QStringLiteral("加载整机场景错误！");
}

// Connected, the user opens a file that is no scene file: he is told so, the model and the
// processor are as they were, no job is left under way, and a preset recall is taken at once.
void TestCutOffRequests::aFileThatFailsToOpenEndsItsJob()
{
    QFETCH(Job, job);
    QFETCH(QString, told);
    for (const char *name : { "Scene.jssh", "Device.jsah" }) {
        QFile broken(files.filePath(QLatin1String(name)));
        QVERIFY(broken.open(QIODevice::WriteOnly | QIODevice::Truncate));
        broken.write("not a scene");
    }
    connectAndReadOut();
    QVERIFY(runLinkUntilIdle(*clock, *processor));
    const QByteArray tuning = processorState(*processor);
    const PresetsAndScene before = presetsAndScene();
    const QByteArray channels = workingOutputs();
    {
        BoxRecorder recorder;
        ask(job);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(recorder.texts(), QStringList{ told });
    }
    QVERIFY(everyRequestLowered());
    const PresetsAndScene after = presetsAndScene();
    QCOMPARE(after.name, before.name);
    QCOMPARE(after.currentPreset, before.currentPreset);
    QVERIFY2(workingOutputs() == channels, "the working channels");
    QVERIFY(runLinkUntilIdle(*clock, *processor));
    QVERIFY(processorState(*processor) == tuning);

    BoxRecorder recorder;
    ask(Job::Recall, 1);
    QTRY_VERIFY(processorHasDone(*processor, Job::Recall, 1));
    QTRY_VERIFY(loadingOverlay()->isHidden());
    QVERIFY(recorder.texts().isEmpty());
}

void TestCutOffRequests::presetsAskedInTheHandshakeAreRefused_data()
{
    QTest::addColumn<Job>("job");
    QTest::addColumn<bool>("identified");
    QTest::addColumn<QStringList>("told");
    const QStringList notConnected{ QStringLiteral("未连接设备！") };
    const QStringList notFound{ deleteQuestion(3), QStringLiteral("未找到设备！") };
    QTest::newRow("recall of preset 1, before the identification") << Job::Recall << false << notConnected;
    QTest::newRow("store on preset 2, before the identification") << Job::Store << false << notConnected;
    QTest::newRow("delete of preset 3, before the identification") << Job::Delete << false << notFound;
    QTest::newRow("recall of preset 1, in the read-out") << Job::Recall << true << notConnected;
    QTest::newRow("store on preset 2, in the read-out") << Job::Store << true << notConnected;
    QTest::newRow("delete of preset 3, in the read-out") << Job::Delete << true << notFound;
}

// The preset dialog is left open across a reconnect, and the user asks for a preset while the new
// connection waits for the processor's identification, or once the identification has been
// answered and the read-out's frames are on their way: the dialog answers as with no processor,
// the model keeps what it held, and nothing of it reaches the processor once the read-out is over.
void TestCutOffRequests::presetsAskedInTheHandshakeAreRefused()
{
    QFETCH(Job, job);
    QFETCH(bool, identified);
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
    const int from = processor->requestLog().size();
    if (identified) {
        // Held at the pause after the read-out's tenth request, the identification long answered.
        const SimulatedProcessor &answering = *processor;
        clock->holdWhen([&answering, from] { return answering.requestLog().size() >= from + 11; });
    } else {
        // Each answer takes a moment, so the worker waits for the identification's.
        backend->setReportLatencyUs(processorPath, 1000);
        clock->holdWaits();
    }
    backend->plug(processorPath);
    QTRY_VERIFY(deviceConnected);
    QTRY_VERIFY(clock->waitingThreads() > 0);
    QCOMPARE(processor->requestLog().size() > from + 1, identified);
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

    readOutEndsWithNothingElseSent(from, tuning);
}

// Released, the connection's read-out ends and shows the scene "Rock"; from the `from`-th request
// on, the processor got only the connection's own requests, and it holds `tuning` still.
void TestCutOffRequests::readOutEndsWithNothingElseSent(int from, const QByteArray &tuning)
{
    clock->release();
    QTRY_COMPARE(sceneLabel()->text(), QStringLiteral("当前音效：Rock"));
    QTRY_VERIFY(loadingOverlay()->isHidden());
    QVERIFY(runLinkUntilIdle(*clock, *processor));
    const RequestLog log = processor->requestLog();
    for (int i = from; i < log.size(); ++i)
        QVERIFY2(isOwnRequestOfAConnection(log[i]), qPrintable(QStringLiteral("request %1").arg(i - from)));
    QVERIFY(processorState(*processor) == tuning);
}

// Plugged in again, the processor is connected and identifies itself slowly: the worker waits for
// the identification's answer, and the read-out has not begun.
bool TestCutOffRequests::reconnectAwaitingTheIdentification()
{
    backend->setReportLatencyUs(processorPath, 1000);
    clock->holdWaits();
    backend->plug(processorPath);
    return QTest::qWaitFor([this] { return deviceConnected && clock->waitingThreads() > 0; }, 20000)
           && loadingOverlay()->isHidden();
}

void TestCutOffRequests::jobsAskedBeforeTheReadOutEndedAreRefused_data()
{
    QTest::addColumn<Job>("job");
    QTest::addColumn<bool>("dialogOpen");   // its file dialog was open as the connection began
    QTest::newRow("a scene file opened") << Job::SceneFile << false;
    QTest::newRow("a scene file chosen in a dialog open as the connection began") << Job::SceneFile << true;
    QTest::newRow("a whole-device file opened") << Job::DeviceFile << false;
    QTest::newRow("the locked data cleared") << Job::ClearData << false;
    QTest::newRow("a factory reset") << Job::FactoryReset << false;
    QTest::newRow("a whole-device save") << Job::DeviceSave << false;
    QTest::newRow("a scene file saved by Ctrl+S") << Job::SceneSaveByKey << false;
    QTest::newRow("a scene file saved in a dialog open as the connection began") << Job::SceneSave << true;
}

// The processor, plugged in again, has not yet been read out when the user asks for a job that
// rewrites the scene, or saves a scene file, also from a file dialog that was open as the
// connection began: the user is told that the processor's data are still being read, and nothing
// changes, in the model, in the flags or in a file. The read-out then shows the processor as it
// was, and nothing else reaches it.
void TestCutOffRequests::jobsAskedBeforeTheReadOutEndedAreRefused()
{
    QFETCH(Job, job);
    QFETCH(bool, dialogOpen);
    QVERIFY(saveFilesOfTheDefaults());
    if (job == Job::ClearData) {
        PresetImage locked = processor->scene();
        for (OutputChannelRecord &channel : locked.outputs)
            channel.lockMarker = lockMarkerLocked;
        std::memcpy(locked.outputs[0].password, "123456", sizeof locked.outputs[0].password);
        processor->setScene(locked);
    }
    connectAndReadOut();
    QCOMPARE(dataLocked != 0, job == Job::ClearData);
    QVERIFY(runLinkUntilIdle(*clock, *processor));
    {
        BoxRecorder recorder;
        backend->unplug(processorPath);
        QTRY_COMPARE(recorder.texts(), QStringList{ disconnectedText });
    }
    const QByteArray tuning = processorState(*processor);
    const int from = processor->requestLog().size();
    const PresetsAndScene before = presetsAndScene();
    const QByteArray channels = workingOutputs();
    const QVector<int> flags = requestFlags();
    const QString saved = files.filePath(QStringLiteral("Saved.jssh"));
    QFile::remove(saved);

    if (dialogOpen) {
        BoxRecorder recorder;
        bool reconnected = false;
        const QString chosen = job == Job::SceneFile ? files.filePath(QStringLiteral("Scene.jssh")) : saved;
        FileDialogAnswerer answerer({ chosen }, [this, &reconnected] { reconnected = reconnectAwaitingTheIdentification(); });
        if (job == Job::SceneFile)
            QMetaObject::invokeMethod(fileMenu(), "OnOpenSiglePreset");
        else
            saveSceneFile(job);
        QCOMPARE(answerer.seen.size(), 1);
        QVERIFY(reconnected);
        QCOMPARE(recorder.texts(), QStringList{ readingText });
        QCOMPARE(presetsAndScene().name, before.name);
        QVERIFY2(workingOutputs() == channels, "the working channels");
        QCOMPARE(requestFlags(), flags);
    } else {
        QVERIFY(reconnectAwaitingTheIdentification());
        askWhileBusy(job, 0, readingText);
        if (QTest::currentTestFailed())
            return;
    }
    QVERIFY(noJobUnderWay());
    QCOMPARE(dataLocked != 0, job == Job::ClearData);
    QVERIFY(!QFile::exists(saved));

    readOutEndsWithNothingElseSent(from, tuning);
    if (QTest::currentTestFailed())
        return;
    const PresetsAndScene after = presetsAndScene();
    QCOMPARE(after.name, before.name);
    QCOMPARE(after.currentPreset, before.currentPreset);
}

namespace {

// Answers the data-error questions (the toolkit's own box) in turn, each with "恢复出厂" once its
// `when` holds; `when` is asked as the box is up, again and again. A box whose `when` does not hold
// within 20 s is answered "忽略", so no test waits for ctest's time-out.
class DataErrorQuestions {
public:
    explicit DataErrorQuestions(QVector<std::function<bool()>> whens) : whens(std::move(whens))
    {
        QObject::connect(&poll, &QTimer::timeout, [this] { answer(); });
        poll.start(5);
    }

    int asked = 0;
    bool gaveUp = false;

private:
    void answer()
    {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || box == answered || qobject_cast<QFileDialog *>(box->parentWidget()))
            return;
        if (box != seen) {
            seen = box;
            ++asked;
            waited.start();
        }
        const int index = asked - 1;
        const bool due = index < whens.size() && whens[index]();
        if (!due && waited.elapsed() < 20000)
            return;
        gaveUp = gaveUp || !due;
        answered = box;
        for (QAbstractButton *button : box->buttons()) {
            if (button->text() == (due ? QStringLiteral("恢复出厂") : QStringLiteral("忽略")))
                button->click();
        }
    }

    QVector<std::function<bool()>> whens;
    QTimer poll;
    QPointer<QMessageBox> seen;
    QPointer<QMessageBox> answered;
    QElapsedTimer waited;
};

} // namespace

// A scene file with a band gain beyond its range is opened while the worker is in a slow
// transaction, and the user chooses "恢复出厂" as the data error is shown: the file's job is under
// way, so the user is told so, the warnings stay on, and the question comes again. Answered once
// the file has been sent, the reset is carried out, once, and the warnings are silenced.
void TestCutOffRequests::resetChosenForADataErrorWaitsForTheJobUnderWay()
{
    const QString path = files.filePath(QStringLiteral("Scene.jssh"));
    {
        QMutexLocker locker(&commLock);
        const PresetImage kept = workingImage;
        workingImage.outputs[0].bands[4].gain = 750;
        locker.unlock();
        QVERIFY(JsonPresetFile().SaveFile(path, true));
        locker.relock();
        workingImage = kept;
    }
    connectAndReadOut();
    QVERIFY(runLinkUntilIdle(*clock, *processor));
    const int from = processor->requestLog().size();
    clock->hold();
    QTRY_VERIFY(clock->waitingThreads() > 0);

    bool refusedAndAskedAgain = false;
    const auto inTheJob = [] { return true; };
    const auto afterIt = [this, &refusedAndAskedAgain] {
        if (clock->waitingThreads() > 0) {
            QMutexLocker locker(&commLock);
            refusedAndAskedAgain = suppressDataErrorBox == 0 && factoryResetRequest == 0
                                   && sceneJobs().isUnderWay(SceneJobs::Kind::SceneFile);
            locker.unlock();
            clock->release();
        }
        return noJobUnderWay() && processorHasDone(*processor, Job::SceneFile, 0);
    };
    BoxRecorder recorder;
    {
        DataErrorQuestions questions({ inTheJob, afterIt });
        FileDialogAnswerer answerer({ path });
        QMetaObject::invokeMethod(fileMenu(), "OnOpenSiglePreset");
        QCOMPARE(answerer.seen.size(), 1);
        QCOMPARE(questions.asked, 2);
        QVERIFY(!questions.gaveUp);
    }
    QVERIFY(refusedAndAskedAgain);
    QCOMPARE(recorder.texts(), QStringList{ QStringLiteral("场景文件正在发送中，请稍候！") });
    QTRY_VERIFY(processorHasDone(*processor, Job::FactoryReset, 0));
    QTRY_VERIFY(loadingOverlay()->isHidden());
    QVERIFY(runLinkUntilIdle(*clock, *processor));
    QCOMPARE(suppressDataErrorBox, quint8(1));
    int resets = 0;
    const RequestLog log = processor->requestLog();
    for (int i = from; i < log.size(); ++i)
        resets += log[i].direction == DirectionWrite && log[i].dataClass == ClassSystem
                  && log[i].channel == SystemFactoryReset;
    QCOMPARE(resets, 1);
    QCOMPARE(recorder.texts(), QStringList{ QStringLiteral("场景文件正在发送中，请稍候！") });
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
