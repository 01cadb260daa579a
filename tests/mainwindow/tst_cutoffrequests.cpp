// What the user asks of a connection that then ends, through the main window against the
// simulated processor: a job asked while the processor had stopped answering is never carried
// out on the next connection; a recall cut off gives back the scene's name and number with its
// channels; and the end of a connection tells the window of no read-out it has already shown.

#include "dialogs/mcupreset_load_save_dlg.h"
#include "dialogs/savedlg.h"
#include "files/jsonpresetfile.h"
#include "mainwindow/menus/optionsmenubtn.h"
#include "mainwindow/menus/presetfilebtn.h"
#include "mainwindow/shell/korrin.h"
#include "model/conversions.h"
#include "model/devicemodel.h"
#include "widgets/mypushbutton.h"
#include "widgets/theme.h"
#include "../dialogs/dialogtesttools.h"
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
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

using Fault = SimulatedProcessor::AnswerFault;

const QString processorPath = QStringLiteral("sim-1:1.0");

enum class Job { FactoryReset, Recall, Store, Delete, SceneFile, DeviceFile, DeviceSave };

// The processor's own tuning, away from the editor's defaults.
void tuneProcessor(SimulatedProcessor &processor)
{
    PresetImage scene = processor.scene();
    writeFixedName(scene.name, 14, QStringLiteral("Rock"));
    for (int ch = 0; ch < outputChannelCount; ++ch)
        scene.outputs[ch].gain = quint16(200 + ch);
    processor.setScene(scene);
    for (int g = 1; g <= userPresetCount; ++g) {
        PresetImage preset = processor.preset(g);
        writeFixedName(preset.name, 14, QStringLiteral("Bank %1").arg(g));
        for (int ch = 0; ch < outputChannelCount; ++ch)
            preset.outputs[ch].gain = quint16(400 + g * 20 + ch);
        processor.setPreset(g, preset);
    }
    SystemBlock system = processor.system();
    system.currentPreset = 4;
    processor.setSystem(system);
}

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

// What a new connection asks before anything has been edited: the identification, the read-out
// and the status.
bool isOwnRequestOfAConnection(const LoggedRequest &request)
{
    if (request.direction != DirectionRead)
        return false;
    if (request.dataClass == ClassSystem)
        return request.group == 0 || request.channel == SystemSceneName;
    return request.dataClass == ClassOutputChannel && request.record == WholeChannel && request.group == 0;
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

bool everyRequestLowered()
{
    QMutexLocker locker(&commLock);
    return !presetRequest && !sendSceneRequest && !sendWholeDeviceRequest && !storeDevicePresetRequest
           && !recallDevicePresetRequest && !readUserPresetsRequest && !factoryResetRequest
           && deletePresetRequest == 0 && !sendNameRequest && !presetEdited
           && scenesBeforeRecalls.isEmpty();
}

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
    void endOfAConnectionShowsNoReadOutAgain();

private:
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
    tuneProcessor(*processor);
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
    QTest::newRow("factory reset") << Job::FactoryReset;
    QTest::newRow("recall of preset 1") << Job::Recall;
    QTest::newRow("store on preset 2") << Job::Store;
    QTest::newRow("delete of preset 3") << Job::Delete;
    QTest::newRow("scene file opened") << Job::SceneFile;
    QTest::newRow("whole-device file opened") << Job::DeviceFile;
    QTest::newRow("whole-device file saved") << Job::DeviceSave;
}

// The processor stops answering, and while the worker waits for it the user asks for a job. The
// connection ends as the wait runs out; the next connection, with nothing changed by the user,
// sends only its own identification, read-out and status polls, and the processor keeps its
// tuning and its presets.
void TestCutOffRequests::askedThenCutIsNotCarriedOutNext()
{
    QFETCH(Job, job);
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
        QTRY_VERIFY(recorder.texts().contains(QStringLiteral("USB连接已断开！")));
    }
    QVERIFY(everyRequestLowered());
    if (job == Job::Recall) {
        // Nothing of the preset had come: the scene is still the processor's, under its own name.
        QMutexLocker locker(&commLock);
        QCOMPARE(stringFromFixedBytes(workingImage.name, sceneNameSize), sceneName);
        QCOMPARE(int(workingSystem.currentPreset), currentPreset);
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
