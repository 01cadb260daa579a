// The jobs that rewrite the scene, cut off at their edges by the end of the connection, through
// the worker and the simulated processor: the connection's read-out, a device preset recall,
// store and delete and a factory reset, each cut at its first frame, its last frames and the frame
// after it, alone in the queue and behind other frames, and with its first frame failed or
// refused. Until its last frame is answered a job is under way, and no other begins; cut, it puts
// back what never reached the processor and says whether the processor took part of it. Every
// request of a connection is lowered as it ends.

#include "simulatedconnection.h"
#include "workerlockgate.h"

#include "link/deviceframe.h"
#include "link/scenejobs.h"
#include "model/conversions.h"
#include "model/devicemodel.h"

#include <QtTest>

#include <atomic>
#include <cstring>
#include <memory>

namespace {

const QString path = QString::fromLatin1(SimulatedConnection::path);

enum class Job { ReadOut, Recall, Store, DeleteCurrent, FactoryReset, SceneFile };

// What each job queues, and the places of its frames in it (from 1).
struct JobFrames {
    int first;
    int last;
};

JobFrames framesOf(Job job)
{
    switch (job) {
    case Job::ReadOut:
        return { 1, 29 };
    case Job::Recall:
        return { 1, 20 };       // the mute, the sixteen channels, the name, the number, the unmute
    case Job::Store:
        return { 1, 19 };       // two names, the sixteen channels, the number
    case Job::DeleteCurrent:
        return { 1, 3 };        // the preset's name, the scene's name, its number
    case Job::FactoryReset:
        return { 1, 30 };       // the reset, then the read-out
    case Job::SceneFile:
        return { 1, 19 };       // the mute, the sixteen channels, the file's name, the unmute
    }
    return { 0, 0 };
}

// What the model holds after the cut: what it held before the job, what the click made of it,
// what the job brought from the processor, or the factory defaults.
enum class Outcome { Before, Asked, Done, Defaults };

// What the end of the connection says of the job: none was under way, or one was, and the
// processor may have taken part of it or took nothing.
enum class Told { NoJob, Taken, NotTaken };

// How the processor leaves: it takes the frame and goes, the write of the frame fails, or it
// refuses the frame and answers nothing more.
enum class Cut { Taken, WriteFails, Refused };

void setName(PresetImage &image, const char *text)
{
    std::memset(image.name, 0, sceneNameSize);
    std::memcpy(image.name, text, std::strlen(text));
}

void tuneProcessor(SimulatedProcessor &processor, int gainBase, const char *sceneName)
{
    PresetImage scene = processor.scene();
    setName(scene, sceneName);
    for (int ch = 0; ch < outputChannelCount; ++ch)
        scene.outputs[ch].gain = quint16(gainBase + ch);
    processor.setScene(scene);
    for (int g = 1; g <= userPresetCount; ++g) {
        PresetImage preset = processor.preset(g);
        const QByteArray name = "Bank " + QByteArray::number(g);
        setName(preset, name.constData());
        for (int ch = 0; ch < outputChannelCount; ++ch)
            preset.outputs[ch].gain = quint16(400 + g * 20 + ch);
        processor.setPreset(g, preset);
    }
    SystemBlock system = processor.system();
    system.currentPreset = 4;
    system.masterVolume[0] = 33;
    processor.setSystem(system);
}

// The records a job writes, as the test compares them.
struct Scene {
    QByteArray outputs;
    QByteArray mirrorOutputs;
    QString name;
    int currentPreset = 0;
    int masterVolume = 0;
    QByteArray presets;     // compared only when set
};

Scene sceneOf(const PresetImage &image, const SystemBlock &system)
{
    Scene scene;
    scene.outputs = QByteArray(reinterpret_cast<const char *>(image.outputs), sizeof image.outputs);
    scene.mirrorOutputs = scene.outputs;
    scene.name = stringFromFixedBytes(image.name, sceneNameSize);
    scene.currentPreset = system.currentPreset;
    scene.masterVolume = system.masterVolume[0];
    return scene;
}

Scene modelScene()
{
    QMutexLocker lock(&commLock);
    Scene scene = sceneOf(workingImage, workingSystem);
    scene.mirrorOutputs = QByteArray(reinterpret_cast<const char *>(deviceMirror.outputs),
                                     sizeof deviceMirror.outputs);
    scene.presets = QByteArray(reinterpret_cast<const char *>(userPresets), sizeof userPresets);
    return scene;
}

void compareScenes(const Scene &actual, const Scene &expected)
{
    QCOMPARE(actual.name, expected.name);
    QCOMPARE(actual.currentPreset, expected.currentPreset);
    QCOMPARE(actual.masterVolume, expected.masterVolume);
    QVERIFY2(actual.outputs == expected.outputs, "the working channels");
    QVERIFY2(actual.mirrorOutputs == expected.mirrorOutputs, "the mirrored channels");
    if (!expected.presets.isEmpty())
        QVERIFY2(actual.presets == expected.presets, "the preset records");
}

// The job is asked as the windows ask for it, and its flags are served as the change detection
// serves them; the test then calls the command itself, so that its frames stand where it puts them.
void handOver(SceneJobs::Kind kind)
{
    SceneJobs &jobs = sceneJobs();
    jobs.raise();
    presetRequest = recallDevicePresetRequest = storeDevicePresetRequest = factoryResetRequest = 0;
    deletePresetRequest = 0;
    jobs.served(kind);
}

// The preset dialog's part of a recall: it begins the job with the scene's name and number, then
// writes the preset's into the working scene.
void askForRecall(int preset)
{
    QMutexLocker lock(&commLock);
    sceneJobs().begin(SceneJobs::Kind::PresetRecall, preset);
    std::memcpy(workingImage.name, userPresets[preset - 1].name, sceneNameSize);
    workingSystem.currentPreset = quint8(preset);
    handOver(SceneJobs::Kind::PresetRecall);
}

// The preset dialog's part of a store.
void askForStore(int preset)
{
    QMutexLocker lock(&commLock);
    sceneJobs().begin(SceneJobs::Kind::PresetStore, preset);
    PresetImage &stored = userPresets[preset - 1];
    setName(stored, "Stored");
    std::memcpy(workingImage.name, stored.name, sceneNameSize);
    std::copy(std::begin(deviceMirror.outputs), std::end(deviceMirror.outputs), std::begin(stored.outputs));
    workingSystem.currentPreset = quint8(preset);
    handOver(SceneJobs::Kind::PresetStore);
}

// The preset dialog's part of the delete of the current preset.
void askForDeleteOfTheCurrent()
{
    QMutexLocker lock(&commLock);
    const int preset = workingSystem.currentPreset;
    sceneJobs().begin(SceneJobs::Kind::PresetDelete, preset);
    std::memset(userPresets[preset - 1].name, 0, sceneNameSize);
    presetEdited = 1;
    handOver(SceneJobs::Kind::PresetDelete);
}

void queueJob(DataCommunication &worker, Job job)
{
    switch (job) {
    case Job::ReadOut:
        worker.ReadAllDeviceData();
        break;
    case Job::Recall:
        askForRecall(1);
        worker.UpMCUPreset();
        break;
    case Job::Store:
        askForStore(2);
        worker.DownMCUPreset();
        break;
    case Job::DeleteCurrent:
        askForDeleteOfTheCurrent();
        worker.DelPGGroupID(4);
        break;
    case Job::FactoryReset: {
        QMutexLocker lock(&commLock);
        sceneJobs().begin(SceneJobs::Kind::FactoryReset);
        handOver(SceneJobs::Kind::FactoryReset);
        lock.unlock();
        worker.SendSYSID(SystemFactoryReset);
        break;
    }
    case Job::SceneFile: {
        // The file menu's part: the file goes into the working scene and its mirror, and names
        // the scene.
        QMutexLocker lock(&commLock);
        sceneJobs().begin(SceneJobs::Kind::SceneFile);
        sceneJobs().hold();
        for (int ch = 0; ch < outputChannelCount; ++ch)
            workingImage.outputs[ch].gain = quint16(250 + ch);
        setName(workingImage, "Scene");
        std::copy(std::begin(workingImage.outputs), std::end(workingImage.outputs), std::begin(deviceMirror.outputs));
        handOver(SceneJobs::Kind::SceneFile);
        lock.unlock();
        worker.DownPresetFile();
        break;
    }
    }
}

// Status polls, which change nothing: frames that stand in the queue before or after a job.
void queueFillers(DataCommunication &worker, int count)
{
    for (int i = 0; i < count; ++i)
        worker.SendSYSID(SystemStatus);
}

// The worker waits between two transactions with nothing queued, and the GUI thread has taken
// everything it posted.
bool holdBetweenTransactions(SimulatedConnection &link)
{
    link.manualClock.hold();
    if (!QTest::qWaitFor([&link] { return link.manualClock.waitingThreads() > 0; }, 10000))
        return false;
    QCoreApplication::sendPostedEvents();
    QMutexLocker lock(&commLock);
    clearFrameQueues();
    return true;
}

// The n-th request from now on is cut: the device takes it unanswered and leaves the bus, its
// write fails as the device leaves, or the processor refuses it and falls silent.
void cutAtRequest(SimulatedConnection &link, int n, Cut how)
{
    auto seen = std::make_shared<std::atomic<int>>(0);
    const auto nth = [seen, n](const LoggedRequest &) { return ++*seen == n; };
    switch (how) {
    case Cut::Taken:
        link.backend.unplugOnRequest(path, nth);
        break;
    case Cut::WriteFails:
        link.backend.unplugOnWriteOf(path, nth);
        break;
    case Cut::Refused:
        // Only the job's first frame is refused, and only with nothing queued before it.
        link.processor->injectFault(SimulatedProcessor::AnswerFault::Refuse, 1000000);
        break;
    }
}

// Released, the worker runs to the cut; the window's part of it follows.
bool runToTheCut(SimulatedConnection &link)
{
    link.manualClock.release();
    if (!QTest::qWaitFor([&link] { return link.closed->count() > 0; }, 20000))
        return false;
    link.worker->StopCommunication();
    return link.worker->wait(10000);
}

bool isRecallRead(const LoggedRequest &request, int preset, int channel)
{
    return request.direction == DirectionRead && request.dataClass == ClassOutputChannel
           && request.record == 0 && request.group == preset && request.channel == channel;
}

} // namespace

Q_DECLARE_METATYPE(Job)
Q_DECLARE_METATYPE(Outcome)
Q_DECLARE_METATYPE(Told)
Q_DECLARE_METATYPE(Cut)

class TestSceneJobs : public QObject {
    Q_OBJECT

private slots:
    void cutAtTheEdgesOfAJob_data();
    void cutAtTheEdgesOfAJob();
    void stopJustAfterAFrameWentOut_data();
    void stopJustAfterAFrameWentOut();
    void oneJobAtATime();
    void stopLowersEveryRequest();
};

void TestSceneJobs::cutAtTheEdgesOfAJob_data()
{
    QTest::addColumn<Job>("job");
    QTest::addColumn<int>("framesBefore");
    QTest::addColumn<int>("cutAt");          // the job's frame, from 1, that is cut
    QTest::addColumn<Cut>("how");
    QTest::addColumn<Outcome>("outcome");
    QTest::addColumn<Told>("told");

    struct Row {
        const char *name;
        Job job;
        int place;              // 0 first frame, 1 the one after, 2 last frame, 3 the one after
        Outcome outcome;
        Told told;
    };
    const Row rows[] = {
        { "read-out, at its last frame", Job::ReadOut, 2, Outcome::Before, Told::NoJob },
        { "read-out, after its last frame", Job::ReadOut, 3, Outcome::Done, Told::NoJob },
        // The processor holds part of the recall; the model is put back and the user told so.
        { "recall, at its mute", Job::Recall, 0, Outcome::Before, Told::Taken },
        { "recall, at its unmute", Job::Recall, 2, Outcome::Before, Told::Taken },
        { "recall, after its unmute", Job::Recall, 3, Outcome::Done, Told::NoJob },
        { "store, at its first name", Job::Store, 0, Outcome::Asked, Told::Taken },
        { "store, at its number", Job::Store, 2, Outcome::Asked, Told::Taken },
        { "store, after its number", Job::Store, 3, Outcome::Done, Told::NoJob },
        { "delete of the current preset, at its first frame", Job::DeleteCurrent, 0, Outcome::Asked, Told::Taken },
        { "delete of the current preset, at its number", Job::DeleteCurrent, 2, Outcome::Asked, Told::Taken },
        { "delete of the current preset, after its number", Job::DeleteCurrent, 3, Outcome::Done, Told::NoJob },
        { "factory reset, at the reset", Job::FactoryReset, 0, Outcome::Before, Told::Taken },
        { "factory reset, after the reset", Job::FactoryReset, 1, Outcome::Defaults, Told::Taken },
        { "factory reset, at its last frame", Job::FactoryReset, 2, Outcome::Defaults, Told::Taken },
        { "factory reset, after its last frame", Job::FactoryReset, 3, Outcome::Done, Told::NoJob },
        // An opened file stays in the model; the processor holds part of it.
        { "scene file, at its mute", Job::SceneFile, 0, Outcome::Asked, Told::Taken },
        { "scene file, at its unmute", Job::SceneFile, 2, Outcome::Asked, Told::Taken },
        { "scene file, after its unmute", Job::SceneFile, 3, Outcome::Done, Told::NoJob },
    };
    for (int before : { 0, 3 }) {
        for (const Row &row : rows) {
            const JobFrames frames = framesOf(row.job);
            const int places[] = { frames.first, frames.first + 1, frames.last, frames.last + 1 };
            const QByteArray name = QByteArray(row.name)
                                    + (before ? ", frames queued before" : ", alone in the queue");
            QTest::newRow(name.constData()) << row.job << before << places[row.place] << Cut::Taken
                                            << row.outcome << row.told;
        }
    }
    // Cut at the frame before it: nothing of the job has reached the processor.
    QTest::newRow("recall, before it began") << Job::Recall << 3 << 0 << Cut::Taken << Outcome::Before
                                             << Told::NotTaken;
    QTest::newRow("store, before it began") << Job::Store << 3 << 0 << Cut::Taken << Outcome::Before
                                            << Told::NotTaken;
    // A first frame that never went out, or that the processor refused, was not taken.
    for (Job job : { Job::Recall, Job::Store, Job::DeleteCurrent }) {
        const char *names[] = { "", "recall", "store", "delete of the current preset" };
        for (Cut how : { Cut::WriteFails, Cut::Refused }) {
            const QByteArray name = QByteArray(names[int(job)])
                                    + (how == Cut::WriteFails ? ", its first write failed" : ", its first frame refused");
            QTest::newRow(name.constData()) << job << 0 << 1 << how << Outcome::Before << Told::NotTaken;
        }
    }
    QTest::newRow("scene file, its first write failed") << Job::SceneFile << 0 << 1 << Cut::WriteFails
                                                        << Outcome::Asked << Told::NotTaken;
}

// The job is queued behind `framesBefore` status polls and followed by one, and its frame `cutAt`
// is cut. Until the answer to its last frame a read-out or recall is undone, with a recall's name
// and number; after the answer to the reset the model is at the defaults; a store or delete that
// reached the processor keeps what the click made, and one that did not is put back. Done, a job
// is not undone by the cut after it, and no job is left to tell.
void TestSceneJobs::cutAtTheEdgesOfAJob()
{
    QFETCH(Job, job);
    QFETCH(int, framesBefore);
    QFETCH(int, cutAt);
    QFETCH(Cut, how);
    QFETCH(Outcome, outcome);
    QFETCH(Told, told);

    SimulatedConnection link;
    tuneProcessor(*link.processor, 100, "Stage");
    QVERIFY(link.connectAndReadOut());
    // What the job is to bring differs from what the model holds.
    tuneProcessor(*link.processor, 300, "Changed");
    QVERIFY(holdBetweenTransactions(link));
    const Scene before = modelScene();

    DataCommunication &worker = *link.worker;
    queueFillers(worker, framesBefore);
    queueJob(worker, job);
    queueFillers(worker, 1);
    const Scene asked = modelScene();
    cutAtRequest(link, framesBefore + cutAt, how);
    QVERIFY(runToTheCut(link));

    const bool undone = outcome == Outcome::Before || outcome == Outcome::Defaults;
    const bool writesModel = job == Job::ReadOut || job == Job::Recall || job == Job::FactoryReset;
    QCOMPARE(worker.ReadOutUndone(), undone && writesModel);
    const std::optional<SceneJobs::Cut> cut = worker.CutSceneJob();
    QCOMPARE(cut.has_value(), told != Told::NoJob);
    if (cut)
        QCOMPARE(cut->taken, told == Told::Taken);
    Scene expected;
    switch (outcome) {
    case Outcome::Before:
        expected = before;
        break;
    case Outcome::Asked:
        expected = asked;
        break;
    case Outcome::Defaults:
        expected = sceneOf(defaultImage, defaultSystemBlock());
        break;
    case Outcome::Done:
        if (job == Job::ReadOut || job == Job::FactoryReset) {
            expected = sceneOf(link.processor->scene(), link.processor->system());
        } else if (job == Job::Recall) {
            expected = asked;
            const PresetImage recalled = link.processor->preset(1);
            expected.outputs = QByteArray(reinterpret_cast<const char *>(recalled.outputs),
                                          sizeof recalled.outputs);
            expected.mirrorOutputs = expected.outputs;
        } else {
            expected = asked;
        }
        break;
    }
    compareScenes(modelScene(), expected);
    QMutexLocker lock(&commLock);
    QVERIFY(!sceneJobs().kindUnderWay());
}

void TestSceneJobs::stopJustAfterAFrameWentOut_data()
{
    QTest::addColumn<Job>("job");
    QTest::newRow("store, at its first name") << Job::Store;
    QTest::newRow("delete of the current preset, at its first frame") << Job::DeleteCurrent;
    QTest::newRow("factory reset, at the reset") << Job::FactoryReset;
}

// The processor takes the job's first frame and leaves, and the connection is stopped as the
// worker comes back from writing it, before it has taken commLock again: the frame may have been
// taken, and the cut says so.
void TestSceneJobs::stopJustAfterAFrameWentOut()
{
    QFETCH(Job, job);
    SimulatedConnection link;
    tuneProcessor(*link.processor, 100, "Stage");
    QVERIFY(link.connectAndReadOut());
    QVERIFY(holdBetweenTransactions(link));
    DataCommunication &worker = *link.worker;
    queueJob(worker, job);
    WorkerLockGate gate;
    // Armed in the writing thread as the processor takes the frame: the worker's next pass waits.
    link.backend.unplugOnRequest(path, [&gate](const LoggedRequest &) {
        gate.arm();
        return true;
    });
    link.manualClock.release();
    QVERIFY(QTest::qWaitFor([&] { return gate.isHeld() || link.closed->count() > 0; }, 20000));
    worker.StopCommunication();
    gate.release();
    QVERIFY(worker.wait(10000));
    const std::optional<SceneJobs::Cut> cut = worker.CutSceneJob();
    QVERIFY(cut.has_value());
    QVERIFY(cut->taken);
}

// While a recall runs no other job may begin, also once other frames have been answered; after
// its last frame has been answered the next one may, and the link is idle with none under way.
void TestSceneJobs::oneJobAtATime()
{
    SimulatedConnection link;
    tuneProcessor(*link.processor, 100, "Stage");
    QVERIFY(link.connectAndReadOut());
    QVERIFY(holdBetweenTransactions(link));
    DataCommunication &worker = *link.worker;
    queueFillers(worker, 2);
    queueJob(worker, Job::Recall);
    const auto jobUnderWay = [] {
        QMutexLocker lock(&commLock);
        return !sceneJobs().mayBegin() && sceneJobs().isUnderWay(SceneJobs::Kind::PresetRecall);
    };
    QVERIFY(jobUnderWay());
    // Held as the recall's last channel is asked for: every frame before it has been answered.
    const auto atTheLastChannel = [&link] {
        const RequestLog log = link.processor->requestLog();
        return !log.isEmpty() && isRecallRead(log.last(), 1, outputChannelCount - 1);
    };
    link.manualClock.holdNextWhen(atTheLastChannel);
    QVERIFY(QTest::qWaitFor([&] { return atTheLastChannel() && link.manualClock.waitingThreads() > 0; }, 10000));
    QVERIFY(jobUnderWay());
    link.manualClock.release();
    QVERIFY(runLinkUntilIdle(link.manualClock, *link.processor));
    QMutexLocker lock(&commLock);
    QVERIFY(sceneJobs().mayBegin());
    QVERIFY(!sceneJobs().kindUnderWay());
    QCOMPARE(stringFromFixedBytes(link.processor->scene().name, sceneNameSize), QStringLiteral("Bank 1"));
    QCOMPARE(int(link.processor->system().currentPreset), 1);
    QCOMPARE(int(link.processor->system().masterOn), 1);
}

// Requests raised and not yet served when the connection ends are lowered with it, and the recall
// under way gives back the scene's name and number from before it.
void TestSceneJobs::stopLowersEveryRequest()
{
    SimulatedConnection link;
    tuneProcessor(*link.processor, 100, "Stage");
    QVERIFY(link.connectAndReadOut());
    QVERIFY(holdBetweenTransactions(link));
    const Scene before = modelScene();
    {
        QMutexLocker lock(&commLock);
        sceneJobs().begin(SceneJobs::Kind::PresetRecall, 1);
        std::memcpy(workingImage.name, userPresets[0].name, sceneNameSize);
        workingSystem.currentPreset = 1;
        sceneJobs().raise();
        sendSceneRequest = 1;
        sendWholeDeviceRequest = 1;
        storeDevicePresetRequest = 1;
        readUserPresetsRequest = 1;
        factoryResetRequest = 1;
        deletePresetRequest = 3;
        sendNameRequest = 1;
        presetEdited = 1;
    }
    link.worker->StopCommunication();
    link.manualClock.release();
    QVERIFY(link.worker->wait(10000));

    QVERIFY(link.worker->ReadOutUndone());
    compareScenes(modelScene(), before);
    QMutexLocker lock(&commLock);
    QCOMPARE(int(presetRequest), 0);
    QCOMPARE(int(sendSceneRequest), 0);
    QCOMPARE(int(sendWholeDeviceRequest), 0);
    QCOMPARE(int(storeDevicePresetRequest), 0);
    QCOMPARE(int(recallDevicePresetRequest), 0);
    QCOMPARE(selectedDevicePreset, 0);
    QCOMPARE(int(readUserPresetsRequest), 0);
    QCOMPARE(int(factoryResetRequest), 0);
    QCOMPARE(deletePresetRequest, 0);
    QCOMPARE(int(sendNameRequest), 0);
    QCOMPARE(int(presetEdited), 0);
    QVERIFY(!sceneJobs().kindUnderWay());
}

QTEST_GUILESS_MAIN(TestSceneJobs)
#include "tst_scenejobs.moc"
