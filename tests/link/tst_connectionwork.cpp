// The work a connection has queued, cut off at its edges: a read-out, a device preset recall, a
// device preset store and a factory reset, each cut at its last frame and at the frame after it,
// alone in the queue and behind other frames; two pieces of work queued back to back, each put
// back to what was before it; and every request of a connection lowered as it ends.

#include "simulatedconnection.h"

#include "link/deviceframe.h"
#include "model/conversions.h"
#include "model/devicemodel.h"

#include <QtTest>

#include <atomic>
#include <cstring>
#include <memory>

namespace {

const QString path = QString::fromLatin1(SimulatedConnection::path);

enum class Job { ReadOut, Recall, Store, FactoryReset };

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
        return { 1, 17 };       // the mute, then the sixteen channels; the name and unmute follow
    case Job::Store:
        return { 1, 18 };       // two names, then the sixteen channels
    case Job::FactoryReset:
        return { 1, 30 };       // the reset, then the read-out
    }
    return { 0, 0 };
}

enum class Outcome { Before, Done, Defaults };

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
    return scene;
}

void compareScenes(const Scene &actual, const Scene &expected)
{
    QCOMPARE(actual.name, expected.name);
    QCOMPARE(actual.currentPreset, expected.currentPreset);
    QCOMPARE(actual.masterVolume, expected.masterVolume);
    QVERIFY2(actual.outputs == expected.outputs, "the working channels");
    QVERIFY2(actual.mirrorOutputs == expected.mirrorOutputs, "the mirrored channels");
}

// The preset dialog's part of a recall: it begins the request's record with the scene's
// name and number, then writes the preset's into the working scene.
void askForRecall(int preset)
{
    QMutexLocker lock(&commLock);
    beginPresetRequest(PresetRequestRecord::Kind::Recall, preset);
    std::memcpy(workingImage.name, userPresets[preset - 1].name, sceneNameSize);
    workingSystem.currentPreset = quint8(preset);
    selectedDevicePreset = preset;
}

// The preset dialog's part of a store.
void askForStore(int preset)
{
    QMutexLocker lock(&commLock);
    PresetImage &stored = userPresets[preset - 1];
    setName(stored, "Stored");
    std::memcpy(workingImage.name, stored.name, sceneNameSize);
    std::copy(std::begin(deviceMirror.outputs), std::end(deviceMirror.outputs), std::begin(stored.outputs));
    workingSystem.currentPreset = quint8(preset);
    selectedDevicePreset = preset;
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
    case Job::FactoryReset:
        worker.SendSYSID(SystemFactoryReset);
        break;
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

// The device leaves the bus once it has taken the n-th request from now on, unanswered.
void cutAtRequest(SimulatedConnection &link, int n)
{
    auto seen = std::make_shared<std::atomic<int>>(0);
    link.backend.unplugOnRequest(path, [seen, n](const LoggedRequest &) { return ++*seen == n; });
}

// Released, the worker runs to the cut; the window's part of it follows.
bool runToTheCut(SimulatedConnection &link)
{
    link.manualClock.release();
    if (!QTest::qWaitFor([&link] { return link.closed->count() > 0; }, 10000))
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

class TestConnectionWork : public QObject {
    Q_OBJECT

private slots:
    void cutAtTheEdgesOfAJob_data();
    void cutAtTheEdgesOfAJob();
    void eachJobPutsBackWhatWasBeforeIt_data();
    void eachJobPutsBackWhatWasBeforeIt();
    void stopLowersEveryRequest();
};

void TestConnectionWork::cutAtTheEdgesOfAJob_data()
{
    QTest::addColumn<Job>("job");
    QTest::addColumn<int>("framesBefore");
    QTest::addColumn<int>("cutAt");          // the job's frame, from 1, that is taken unanswered
    QTest::addColumn<Outcome>("outcome");
    QTest::addColumn<int>("unfinishedStore");

    struct Row {
        const char *name;
        Job job;
        int place;              // 0 first frame, 1 the one after, 2 last frame, 3 the one after
        Outcome outcome;
        int store;
    };
    const Row rows[] = {
        { "read-out, at its last frame", Job::ReadOut, 2, Outcome::Before, 0 },
        { "read-out, after its last frame", Job::ReadOut, 3, Outcome::Done, 0 },
        { "recall, at its last channel", Job::Recall, 2, Outcome::Before, 0 },
        { "recall, after its last channel", Job::Recall, 3, Outcome::Done, 0 },
        { "store, at its last channel", Job::Store, 2, Outcome::Done, 2 },
        { "store, after its last channel", Job::Store, 3, Outcome::Done, 0 },
        { "factory reset, at the reset", Job::FactoryReset, 0, Outcome::Before, 0 },
        { "factory reset, after the reset", Job::FactoryReset, 1, Outcome::Defaults, 0 },
        { "factory reset, at its last frame", Job::FactoryReset, 2, Outcome::Defaults, 0 },
        { "factory reset, after its last frame", Job::FactoryReset, 3, Outcome::Done, 0 },
    };
    for (int before : { 0, 3 }) {
        for (const Row &row : rows) {
            const JobFrames frames = framesOf(row.job);
            const int places[] = { frames.first, frames.first + 1, frames.last, frames.last + 1 };
            const QByteArray name = QByteArray(row.name)
                                    + (before ? ", frames queued before" : ", alone in the queue");
            QTest::newRow(name.constData()) << row.job << before << places[row.place] << row.outcome
                                            << row.store;
        }
    }
    // Cut at the frame before it: nothing of the recall has come, its name and number go back.
    QTest::newRow("recall, before it began, frames queued before") << Job::Recall << 3 << 0 << Outcome::Before << 0;
}

// The job is queued behind `framesBefore` status polls and followed by one, and the processor is
// pulled once it has taken the job's frame `cutAt`. Until the answer to its last frame, a read-out
// or recall is undone (a recall's name and number too); after the answer to the reset, the model
// is at the defaults; a store is told as unfinished until its last channel is answered. Done, a
// job is not undone by the cut after it.
void TestConnectionWork::cutAtTheEdgesOfAJob()
{
    QFETCH(Job, job);
    QFETCH(int, framesBefore);
    QFETCH(int, cutAt);
    QFETCH(Outcome, outcome);
    QFETCH(int, unfinishedStore);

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
    cutAtRequest(link, framesBefore + cutAt);
    QVERIFY(runToTheCut(link));

    const bool undone = outcome != Outcome::Done;
    QCOMPARE(worker.ReadOutUndone(), undone && job != Job::Store);
    QCOMPARE(worker.UnfinishedPresetStore(), unfinishedStore);
    Scene expected;
    switch (outcome) {
    case Outcome::Before:
        expected = before;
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
}

void TestConnectionWork::eachJobPutsBackWhatWasBeforeIt_data()
{
    QTest::addColumn<bool>("queuedDuringTheFirst");
    QTest::addColumn<bool>("cutInTheSecond");

    QTest::newRow("a recall and a reset, the recall cut") << false << false;
    QTest::newRow("a recall and a reset, the reset cut") << false << true;
    QTest::newRow("a reset queued during a recall, the recall cut") << true << false;
    QTest::newRow("a reset queued during a recall, the reset cut") << true << true;
}

// A recall of preset 1 is followed by a factory reset, queued with the first or while it runs (a
// second preset request waits for the first to end). Cut in the recall, the model is the one from
// before it; cut in the reset (before it has been answered), it is preset 1, with its name and
// number, as the recall left it.
void TestConnectionWork::eachJobPutsBackWhatWasBeforeIt()
{
    QFETCH(bool, queuedDuringTheFirst);
    QFETCH(bool, cutInTheSecond);

    SimulatedConnection link;
    tuneProcessor(*link.processor, 100, "Stage");
    QVERIFY(link.connectAndReadOut());
    QVERIFY(holdBetweenTransactions(link));
    const Scene before = modelScene();
    DataCommunication &worker = *link.worker;
    SimulatedProcessor &processor = *link.processor;

    queueJob(worker, Job::Recall);
    Scene afterFirst = modelScene();
    const PresetImage first = processor.preset(1);
    afterFirst.outputs = QByteArray(reinterpret_cast<const char *>(first.outputs), sizeof first.outputs);
    afterFirst.mirrorOutputs = afterFirst.outputs;

    if (queuedDuringTheFirst) {
        // Held at the pause after the first recall's sixth channel.
        const auto atTheSixthChannel = [&processor] {
            const RequestLog log = processor.requestLog();
            return !log.isEmpty() && isRecallRead(log.last(), 1, 5);
        };
        link.manualClock.holdNextWhen(atTheSixthChannel);
        QVERIFY(QTest::qWaitFor([&] { return atTheSixthChannel() && link.manualClock.waitingThreads() > 0; },
                                10000));
        QCoreApplication::sendPostedEvents();
    }
    worker.SendSYSID(SystemFactoryReset);
    link.backend.unplugOnRequest(path, [cutInTheSecond](const LoggedRequest &request) {
        if (!cutInTheSecond)
            return isRecallRead(request, 1, 10);
        return request.dataClass == ClassSystem && request.channel == SystemFactoryReset;
    });
    QVERIFY(runToTheCut(link));

    QVERIFY(worker.ReadOutUndone());
    compareScenes(modelScene(), cutInTheSecond ? afterFirst : before);
}

// Requests raised and not yet served when the connection ends are lowered with it, and the recall
// among them gives back the scene's name and number from before it.
void TestConnectionWork::stopLowersEveryRequest()
{
    SimulatedConnection link;
    tuneProcessor(*link.processor, 100, "Stage");
    QVERIFY(link.connectAndReadOut());
    QVERIFY(holdBetweenTransactions(link));
    const Scene before = modelScene();
    askForRecall(1);
    {
        QMutexLocker lock(&commLock);
        presetRequest = 1;
        sendSceneRequest = 1;
        sendWholeDeviceRequest = 1;
        storeDevicePresetRequest = 1;
        recallDevicePresetRequest = 1;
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
    QVERIFY(!presetRequestUnderWay);
}

QTEST_GUILESS_MAIN(TestConnectionWork)
#include "tst_connectionwork.moc"
