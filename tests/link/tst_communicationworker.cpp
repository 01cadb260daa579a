// The communication worker end to end against the simulated processor: the handshake and the
// read-out into the model, the answers that arrive oddly cut or broken, the time limits in
// virtual time, and the ways a connection ends.

#include "blockedthread.h"
#include "simulatedconnection.h"
#include "workerlockgate.h"

#include "link/deviceframe.h"
#include "link/upgradestate.h"
#include "model/devicemodel.h"

#include <QScopeGuard>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

namespace {

using Fault = SimulatedProcessor::AnswerFault;

struct Request {
    int direction;
    int dataClass;
    int channel;
    int record;
    int group;
};

QVector<Request> loggedRequests(const SimulatedProcessor &processor)
{
    QVector<Request> result;
    const RequestLog log = processor.requestLog();
    for (const SimulatedProcessor::LoggedRequest &r : log)
        result.append({ r.direction, r.dataClass, r.channel, r.record, r.group });
    return result;
}

QVector<Request> readOutRequests()
{
    QVector<Request> result { { DirectionRead, ClassSystem, SystemIdentification, 0, 0 } };
    for (int id : { 2, 5, 6, 7, 52, 8 })
        result.append({ DirectionRead, ClassSystem, id, 0, 0 });
    for (int group = 0; group <= userPresetCount; ++group)
        result.append({ DirectionRead, ClassSystem, SystemSceneName, 0, group });
    for (int channel = 0; channel < outputChannelCount; ++channel)
        result.append({ DirectionRead, ClassOutputChannel, channel, WholeChannel, 0 });
    return result;
}

bool sameRequests(const QVector<Request> &a, const QVector<Request> &b)
{
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i) {
        if (std::memcmp(&a[i], &b[i], sizeof(Request)) != 0)
            return false;
    }
    return true;
}

void setName(PresetImage &image, const char *text)
{
    std::memset(image.name, 0, sceneNameSize);
    std::memcpy(image.name, text, std::strlen(text));
}

// A processor whose every record differs from the editor's defaults.
void giveProcessorItsOwnState(SimulatedProcessor &processor)
{
    PresetImage scene = processor.scene();
    setName(scene, "Stage");
    for (int ch = 0; ch < outputChannelCount; ++ch) {
        scene.outputs[ch].gain = quint16(100 + ch);
        scene.outputs[ch].bands[ch].frequency = quint16(1000 + ch);
        scene.outputs[ch].mixLevels[ch] = quint8(ch + 1);
    }
    processor.setScene(scene);
    for (int g = 1; g <= userPresetCount; ++g) {
        PresetImage preset = processor.preset(g);
        const QByteArray name = "Bank " + QByteArray::number(g);
        setName(preset, name.constData());
        for (int ch = 0; ch < outputChannelCount; ++ch)
            preset.outputs[ch].gain = quint16(g * 20 + ch);
        processor.setPreset(g, preset);
    }
    SystemBlock system = processor.system();
    system.inputSource = SourceBluetooth;
    system.masterVolume[2] = 33;
    system.currentPreset = 4;
    system.mixerSource = SourcePlayer;
    processor.setSystem(system);
}

bool isIdentificationFrame(const QByteArray &frame)
{
    FrameHeader header;
    std::memcpy(&header, frame.constData(), frameHeaderSize);
    return header.direction == DirectionRead && header.dataClass == ClassSystem
           && header.channel == SystemIdentification;
}

QString nameOf(const PresetImage &image)
{
    return QString::fromLatin1(reinterpret_cast<const char *>(image.name));
}

// The passes of the worker over the shared records that a stop can come before.
enum class Pass { WriteStep, Answer, FirmwareWriteStep };

} // namespace

Q_DECLARE_METATYPE(Pass)

class TestCommunicationWorker : public QObject {
    Q_OBJECT

private slots:
    void readOutFillsTheModelAndTheMirrors();
    void nothingIsSentBeforeTheIdentification();
    void statusPollFollowsTheReadOut();
    void answerShapes_data();
    void answerShapes();
    void zeroReportCostsTenMilliseconds();
    void identification_data();
    void identification();
    void refusalEndsAtTheLimit_data();
    void refusalEndsAtTheLimit();
    void shortPayloadCopiesOnlyItsBytes();
    void paddedAnswersFillOnlyTheirRecords();
    void userPresetAnswerLeavesTheMirror();
    void transportFailures_data();
    void transportFailures();
    void stopWhileAnAnswerIsOnItsWay();
    void stopWaitsForTheLock();
    void passAfterTheStopLeavesTheNextConnection_data();
    void passAfterTheStopLeavesTheNextConnection();
    void destructionWakesABlockedRead();
};

void TestCommunicationWorker::readOutFillsTheModelAndTheMirrors()
{
    SimulatedConnection link;
    giveProcessorItsOwnState(*link.processor);
    QVERIFY(link.open());
    DataCommunication &worker = link.create();
    QSignalSpy progress(&worker, &DataCommunication::submitPersent);
    QSignalSpy bar(&worker, &DataCommunication::showProcessBar);
    QSignalSpy done(&worker, &DataCommunication::reDataOver);
    link.start();
    QVERIFY(QTest::qWaitFor([&] { return done.count() > 0; }, 10000));

    QCOMPARE(bar.count(), 1);
    QList<int> values;
    for (const QList<QVariant> &args : qAsConst(progress))
        values.append(args.at(0).toInt());
    QList<int> expected;
    for (int i = 1; i <= 29; ++i)
        expected.append(i);
    QCOMPARE(values, expected);
    QCOMPARE(worker.GetRequestCount(), 29);
    QVERIFY(sameRequests(loggedRequests(*link.processor).mid(0, 30), readOutRequests()));

    QMutexLocker lock(&commLock);
    const PresetImage scene = link.processor->scene();
    QCOMPARE(deviceIdText, QString::fromLatin1(expectedDeviceId));
    QVERIFY(std::memcmp(workingImage.outputs, scene.outputs, sizeof scene.outputs) == 0);
    QVERIFY(std::memcmp(deviceMirror.outputs, scene.outputs, sizeof scene.outputs) == 0);
    const SystemBlock system = link.processor->system();
    QVERIFY(std::memcmp(&workingSystem, &system, sizeof system) == 0);
    QVERIFY(std::memcmp(&systemMirror, &system, sizeof system) == 0);
    QCOMPARE(nameOf(workingImage), QStringLiteral("Stage"));
    for (int g = 1; g <= userPresetCount; ++g)
        QCOMPARE(nameOf(userPresets[g - 1]), QStringLiteral("Bank %1").arg(g));
}

// The main window starts the worker before it queues the identification. The mirrors still
// differ from the working records then (the system mirror is all zero after the reset): a change
// detection run in that moment would write our defaults over the processor's settings.
void TestCommunicationWorker::nothingIsSentBeforeTheIdentification()
{
    SimulatedConnection link;
    giveProcessorItsOwnState(*link.processor);
    const SystemBlock processorSystem = link.processor->system();
    QVERIFY(link.open());
    DataCommunication &worker = link.create();
    QSignalSpy done(&worker, &DataCommunication::reDataOver);
    const qint64 started = link.nowMs();
    link.start(false);
    // A virtual second of the worker's idle turns.
    QVERIFY(QTest::qWaitFor([&] { return link.nowMs() - started >= 1000; }, 10000));
    QCOMPARE(link.processor->requestLog().size(), 0);
    worker.StartHandshake();
    QVERIFY(QTest::qWaitFor([&] { return done.count() > 0; }, 10000));

    const SystemBlock after = link.processor->system();
    QVERIFY(std::memcmp(&after, &processorSystem, sizeof after) == 0);
    QCOMPARE(link.processor->requestLog().first().channel, int(SystemIdentification));
}

void TestCommunicationWorker::statusPollFollowsTheReadOut()
{
    SimulatedConnection link;
    QByteArray status(40, '\0');
    for (int i = 0; i < status.size(); ++i)
        status[i] = char(i + 1);
    link.processor->setStatusPayload(status);
    QVERIFY(link.connectAndReadOut());
    QSignalSpy lamp(link.worker.get(), &DataCommunication::reLampDataOver);
    QVERIFY(QTest::qWaitFor([&] { return lamp.count() > 0; }, 10000));

    QMutexLocker lock(&commLock);
    for (int i = 0; i < statusValueCount; ++i)
        QCOMPARE(statusValues[i], i + 1);
    const QVector<Request> log = loggedRequests(*link.processor);
    QVERIFY(log.size() > 30);
    QCOMPARE(log[30].channel, int(SystemStatus));
    QCOMPARE(log[30].direction, int(DirectionRead));
}

void TestCommunicationWorker::answerShapes_data()
{
    QTest::addColumn<int>("fault");
    QTest::addColumn<int>("faultCount");
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("zeroReports");
    QTest::addColumn<bool>("readOut");

    const int every = -1;
    QTest::newRow("answers straddle reports") << int(Fault::None) << 0 << 40 << 0 << true;
    QTest::newRow("sync bytes split across reports") << int(Fault::None) << 0 << 62 << 0 << true;
    QTest::newRow("zero reports between answers") << int(Fault::None) << 0 << 0 << 2 << true;
    QTest::newRow("bad check byte, then the good frame") << int(Fault::CorruptThenCorrect) << every << 0 << 0 << true;
    QTest::newRow("four sync bytes") << int(Fault::FourthSyncByte) << 1 << 0 << 0 << false;
    QTest::newRow("bad check byte alone") << int(Fault::CorruptCheck) << 1 << 0 << 0 << false;
    QTest::newRow("oversized length") << int(Fault::OversizedLength) << 1 << 0 << 0 << false;
}

// The identification is the first answer; a broken one never starts the read-out.
void TestCommunicationWorker::answerShapes()
{
    QFETCH(int, fault);
    QFETCH(int, faultCount);
    QFETCH(int, offset);
    QFETCH(int, zeroReports);
    QFETCH(bool, readOut);

    SimulatedConnection link;
    giveProcessorItsOwnState(*link.processor);
    link.processor->injectFault(Fault(fault), faultCount);
    link.processor->setAnswerOffset(offset);
    link.processor->setZeroReportsBeforeAnswer(zeroReports);
    QVERIFY(link.open());
    DataCommunication &worker = link.create();
    QSignalSpy done(&worker, &DataCommunication::reDataOver);
    link.start();

    if (readOut) {
        QVERIFY(QTest::qWaitFor([&] { return done.count() > 0; }, 10000));
        QMutexLocker lock(&commLock);
        const PresetImage scene = link.processor->scene();
        QVERIFY(std::memcmp(workingImage.outputs, scene.outputs, sizeof scene.outputs) == 0);
        QCOMPARE(link.closed->count(), 0);
    } else {
        QVERIFY(QTest::qWaitFor([&] { return link.closed->count() > 0; }, 10000));
        QCOMPARE(done.count(), 0);
        QCOMPARE(link.processor->requestLog().size(), 1);
        QMutexLocker lock(&commLock);
        QCOMPARE(deviceIdText, QString());
    }
}

void TestCommunicationWorker::zeroReportCostsTenMilliseconds()
{
    auto readOutTime = [](int zeroReports) {
        SimulatedConnection link;
        link.processor->setZeroReportsBeforeAnswer(zeroReports);
        if (!link.open())
            return qint64(-1);
        qint64 end = -1;
        DataCommunication &worker = link.create();
        // In the worker thread, at the moment the last answer has been parsed.
        QObject::connect(&worker, &DataCommunication::reDataOver, &worker,
                         [&end, &link] { end = link.nowMs(); }, Qt::DirectConnection);
        QSignalSpy done(&worker, &DataCommunication::reDataOver);
        const qint64 start = link.nowMs();
        link.start();
        if (!QTest::qWaitFor([&] { return done.count() > 0; }, 10000))
            return qint64(-1);
        return end - start;
    };
    const qint64 plain = readOutTime(0);
    const qint64 withZeros = readOutTime(1);
    QVERIFY(plain > 0);
    // One zero report before each of the 30 answers.
    QCOMPARE(withZeros - plain, qint64(30 * 10));
}

void TestCommunicationWorker::identification_data()
{
    QTest::addColumn<int>("fault");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("stored");

    const int none = int(Fault::None);
    const QByteArray id(expectedDeviceId);
    QTest::newRow("exact") << none << id << true << QString::fromLatin1(expectedDeviceId);
    QTest::newRow("last two differ") << none << QByteArray("VZDSP16-AZZ") << true << QStringLiteral("VZDSP16-AZZ");
    QTest::newRow("ninth differs") << none << QByteArray("VZDSP16-B01") << false << QString();
    QTest::newRow("case differs") << none << QByteArray("vzdsp16-A01") << false << QString();
    QTest::newRow("too short") << none << QByteArray("VZDSP16") << false << QString();
    QTest::newRow("longer than eleven") << none << QByteArray("VZDSP16-A01XYZ") << true << QString::fromLatin1(expectedDeviceId);
    QTest::newRow("acknowledged without data") << int(Fault::Acknowledge) << id << false << QString();
    QTest::newRow("data of the status") << int(Fault::OtherSystemId) << id << false << QString();
    QTest::newRow("data of an unknown system ID") << int(Fault::ChannelOutOfRange) << id << false << QString();
}

// Only the processor's own identification starts the read-out; any other answer ends the
// connection at once, before anything more is asked or anything of the answer is stored.
void TestCommunicationWorker::identification()
{
    QFETCH(int, fault);
    QFETCH(QByteArray, text);
    QFETCH(bool, accepted);
    QFETCH(QString, stored);

    SimulatedConnection link;
    link.processor->setIdentification(text);
    link.processor->injectFault(Fault(fault), 1);
    QVERIFY(link.open());
    qint64 closedAt = -1;
    DataCommunication &worker = link.create();
    QObject::connect(&worker, &DataCommunication::USB_Closed, &worker,
                     [&closedAt, &link] { closedAt = link.nowMs(); }, Qt::DirectConnection);
    QSignalSpy done(&worker, &DataCommunication::reDataOver);
    QSignalSpy bar(&worker, &DataCommunication::showProcessBar);
    QSignalSpy lamp(&worker, &DataCommunication::reLampDataOver);
    const qint64 start = link.nowMs();
    link.start();
    if (accepted) {
        QVERIFY(QTest::qWaitFor([&] { return done.count() > 0; }, 10000));
        QCOMPARE(link.closed->count(), 0);
    } else {
        QVERIFY(QTest::qWaitFor([&] { return link.closed->count() > 0; }, 10000));
        QVERIFY2(closedAt - start < 100, qPrintable(QString::number(closedAt - start)));
        QCOMPARE(bar.count(), 0);
        QCOMPARE(lamp.count(), 0);
        QCOMPARE(link.processor->requestLog().size(), 1);
    }
    QMutexLocker lock(&commLock);
    QCOMPARE(deviceIdText, stored);
}

void TestCommunicationWorker::refusalEndsAtTheLimit_data()
{
    QTest::addColumn<int>("fault");
    QTest::newRow("refused") << int(Fault::Refuse);
    QTest::newRow("unknown status") << int(Fault::UnknownStatus);
    QTest::newRow("data of an unknown class") << int(Fault::UnknownClass);
    QTest::newRow("silent") << int(Fault::Silent);
    QTest::newRow("channel out of range") << int(Fault::ChannelOutOfRange);
}

// The request stays, is not sent again, and the connection ends 5 s into the transaction.
void TestCommunicationWorker::refusalEndsAtTheLimit()
{
    QFETCH(int, fault);

    SimulatedConnection link;
    link.processor->injectFault(Fault(fault), 1);
    QVERIFY(link.open());
    qint64 closedAt = -1;
    DataCommunication &worker = link.create();
    QObject::connect(&worker, &DataCommunication::USB_Closed, &worker,
                     [&closedAt, &link] { closedAt = link.nowMs(); }, Qt::DirectConnection);
    // Queued before the thread starts, so that the first read is the only transaction; its
    // answer is a whole output channel, which can name a channel that does not exist.
    worker.GetAllUserProgroms();
    QCOMPARE(link.queuedFrames(), 96);
    const OutputChannelRecord before = userPresets[0].outputs[0];
    const qint64 start = link.nowMs();
    link.start(false);

    QVERIFY(QTest::qWaitFor([&] { return link.closed->count() > 0; }, 10000));
    // A virtual second of the worker's turns after the report.
    const qint64 reported = link.nowMs();
    QVERIFY(QTest::qWaitFor([&] { return link.nowMs() - reported >= 1000; }, 10000));
    QCOMPARE(link.closed->count(), 1);
    QVERIFY2(closedAt - start >= 5000 && closedAt - start <= 5100, qPrintable(QString::number(closedAt - start)));
    QCOMPARE(link.processor->requestLog().size(), 1);
    QCOMPARE(link.queuedFrames(), 96);
    QMutexLocker lock(&commLock);
    QCOMPARE(std::memcmp(&userPresets[0].outputs[0], &before, sizeof before), 0);
}

void TestCommunicationWorker::shortPayloadCopiesOnlyItsBytes()
{
    SimulatedConnection link;
    giveProcessorItsOwnState(*link.processor);
    QVERIFY(link.open());
    const OutputChannelRecord before = userPresets[0].outputs[1];
    DataCommunication &worker = link.create();
    QSignalSpy progress(&worker, &DataCommunication::submitPersent);
    link.start(false);
    {
        // A long answer first, so that the assembly holds bytes a short answer could pick up.
        QMutexLocker lock(&commLock);
        worker.SendReadRequest(ClassOutputChannel, 0, WholeChannel, 1, 1);
    }
    QVERIFY(QTest::qWaitFor([&] { return progress.count() > 0; }, 10000));
    link.processor->injectFault(Fault::ShortPayload, -1);
    {
        QMutexLocker lock(&commLock);
        worker.SendReadRequest(ClassOutputChannel, 1, WholeChannel, 1, 2);
    }
    QTRY_COMPARE_WITH_TIMEOUT(progress.count(), 2, 10000);

    QMutexLocker lock(&commLock);
    const PresetImage preset = link.processor->preset(1);
    const quint8 *got = recordBytes(userPresets[0].outputs[1]);
    QCOMPARE(std::memcmp(got, recordBytes(preset.outputs[1]), SimulatedProcessor::shortPayloadLength), 0);
    const int rest = int(sizeof(OutputChannelRecord)) - SimulatedProcessor::shortPayloadLength;
    QCOMPARE(std::memcmp(got + SimulatedProcessor::shortPayloadLength,
                         recordBytes(before) + SimulatedProcessor::shortPayloadLength, size_t(rest)),
             0);
}

// The processor may follow a system record or a name with more bytes than the record holds:
// the record takes its own bytes and the rest is left, so that the read-out goes on.
void TestCommunicationWorker::paddedAnswersFillOnlyTheirRecords()
{
    SimulatedConnection link;
    giveProcessorItsOwnState(*link.processor);
    PresetImage scene = link.processor->scene();
    // A name that fills its field: the bytes after the thirteenth are cleared, not taken.
    std::memcpy(scene.name, "ABCDEFGHIJKLMNOP", sceneNameSize);
    link.processor->setScene(scene);
    // The identification, the six system records and the seven names.
    link.processor->injectFault(Fault::PaddedPayload, 14);
    QVERIFY(link.connectAndReadOut());
    QCOMPARE(link.closed->count(), 0);

    QMutexLocker lock(&commLock);
    const SystemBlock system = link.processor->system();
    QVERIFY(std::memcmp(&workingSystem, &system, sizeof system) == 0);
    QVERIFY(std::memcmp(&systemMirror, &system, sizeof system) == 0);
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(workingImage.name), 15),
             QByteArray("ABCDEFGHIJKLM\0\0", 15));
    for (int g = 1; g <= userPresetCount; ++g)
        QCOMPARE(nameOf(userPresets[g - 1]), QStringLiteral("Bank %1").arg(g));
    QVERIFY(std::memcmp(workingImage.outputs, scene.outputs, sizeof scene.outputs) == 0);
}

void TestCommunicationWorker::userPresetAnswerLeavesTheMirror()
{
    SimulatedConnection link;
    giveProcessorItsOwnState(*link.processor);
    QVERIFY(link.connectAndReadOut());
    DataCommunication &worker = *link.worker;
    QSignalSpy all(&worker, &DataCommunication::readOutAllData);
    QSignalSpy down(&worker, &DataCommunication::sendDownPresetFile);
    {
        // An edit and the whole-device save's request together: the reads go first.
        QMutexLocker lock(&commLock);
        workingImage.outputs[3].gain = 444;
        readUserPresetsRequest = 1;
    }
    QVERIFY(QTest::qWaitFor([&] { return all.count() > 0; }, 10000));
    QCOMPARE(down.count(), 1);
    QCOMPARE(down.at(0).at(0).toBool(), false);
    {
        QMutexLocker lock(&commLock);
        for (int g = 1; g <= userPresetCount; ++g) {
            const PresetImage preset = link.processor->preset(g);
            QVERIFY(std::memcmp(userPresets[g - 1].outputs, preset.outputs, sizeof preset.outputs) == 0);
        }
    }
    QTRY_COMPARE_WITH_TIMEOUT(link.processor->scene().outputs[3].gain, quint16(444), 10000);
    const QVector<Request> log = loggedRequests(*link.processor);
    int lastPresetRead = -1;
    int gainWrite = -1;
    for (int i = 0; i < log.size(); ++i) {
        if (log[i].dataClass == ClassOutputChannel && log[i].group == userPresetCount && log[i].channel == 15)
            lastPresetRead = i;
        if (log[i].direction == DirectionWrite && log[i].dataClass == ClassOutputChannel && log[i].record == 31)
            gainWrite = i;
    }
    QVERIFY(lastPresetRead > 0);
    QVERIFY(gainWrite > lastPresetRead);
}

void TestCommunicationWorker::transportFailures_data()
{
    QTest::addColumn<QString>("failure");
    QTest::addColumn<int>("minimumMs");

    QTest::newRow("write fails") << QStringLiteral("write") << 0;
    QTest::newRow("reads keep failing") << QStringLiteral("read") << 0;
    QTest::newRow("write stalls past the limit") << QStringLiteral("stall") << 5000;
    QTest::newRow("device removed") << QStringLiteral("unplug") << 0;
}

// Each ends the connection with one USB_Closed, after which nothing more is written.
void TestCommunicationWorker::transportFailures()
{
    QFETCH(QString, failure);
    QFETCH(int, minimumMs);

    SimulatedConnection link;
    const QString path = QString::fromLatin1(SimulatedConnection::path);
    QVERIFY(link.connectAndReadOut());
    const qint64 start = link.nowMs();
    if (failure == QLatin1String("write"))
        link.backend.failWrites(path, 1000);
    else if (failure == QLatin1String("read"))
        link.backend.failReads(path, 1000);
    else if (failure == QLatin1String("stall"))
        link.backend.stallWrites(path, 6000 * 1000, 1000);
    else
        link.backend.unplug(path);

    QVERIFY(QTest::qWaitFor([&] { return link.closed->count() > 0; }, 10000));
    QVERIFY(link.nowMs() - start >= minimumMs);
    const int written = link.backend.writeCount(path);
    // A virtual second of the worker's turns after the report.
    const qint64 reported = link.nowMs();
    QVERIFY(QTest::qWaitFor([&] { return link.nowMs() - reported >= 1000; }, 10000));
    QCOMPARE(link.closed->count(), 1);
    QCOMPARE(link.backend.writeCount(path), written);
}

// The disconnect empties the queues while the identification's answer is still on its way: the
// answer is taken off the wire and ignored, and nothing is queued behind the empty queue.
void TestCommunicationWorker::stopWhileAnAnswerIsOnItsWay()
{
    SimulatedConnection link(SimulatedConnection::Time::Steady);
    const QString path = QString::fromLatin1(SimulatedConnection::path);
    link.backend.setReportLatencyUs(path, 1500 * 1000);
    QVERIFY(link.open());
    DataCommunication &worker = link.create();
    QSignalSpy bar(&worker, &DataCommunication::showProcessBar);
    link.start();
    QTRY_COMPARE_WITH_TIMEOUT(link.processor->requestLog().size(), 1, 5000);
    worker.StopCommunication();
    QVERIFY(worker.wait(5000));

    QCOMPARE(bar.count(), 0);
    QCOMPARE(link.closed->count(), 0);
    QCOMPARE(link.queuedFrames(), 0);
    QMutexLocker lock(&commLock);
    QCOMPARE(deviceIdText, QString());
}

// Another thread holds commLock while the GUI thread stops the connection: the stop waits for the
// lock, and until it is let go the queue the worker serves stays whole and the worker is not told
// to end. Without the lock the stop would empty the queue under a thread that reads it.
void TestCommunicationWorker::stopWaitsForTheLock()
{
    SimulatedConnection link;
    QVERIFY(link.connectAndReadOut());
    DataCommunication &worker = *link.worker;
    // The worker waits at its next sleep, away from the queue.
    link.manualClock.hold();
    const auto release = qScopeGuard([&link] { link.manualClock.release(); });
    QTRY_VERIFY(link.manualClock.waitingThreads() > 0);

    const pid_t guiThread = currentThreadId();
    std::atomic<bool> holding { false };
    std::atomic<bool> stopping { false };
    std::atomic<bool> stopSeenWaiting { false };
    int queuedBefore = -1;
    int queuedWhileHeld = -1;
    bool interruptedWhileHeld = true;
    std::thread holder([&] {
        QMutexLocker lock(&commLock);
        FrameHeader poll = DeviceFrame::emptyHeader();
        poll.direction = DirectionRead;
        poll.address = deviceAddress;
        poll.dataClass = ClassSystem;
        poll.channel = SystemStatus;
        poll.length = recordSize;
        for (int i = 0; i < 3; ++i)
            queueRequestFrame(DeviceFrame::compose(poll, QByteArray(recordSize, 0)), 0);
        queuedBefore = frameQueue.size();
        holding = true;
        // The GUI thread has called the stop and sleeps: in the lock, or, when the stop took none,
        // already in the join below.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!(stopping && threadSleeps(guiThread)) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        stopSeenWaiting = stopping && threadSleeps(guiThread);
        queuedWhileHeld = frameQueue.size();
        interruptedWhileHeld = worker.isInterruptionRequested();
    });
    const bool held = QTest::qWaitFor([&holding] { return holding.load(); });
    stopping = true;
    if (held)
        worker.StopCommunication();
    holder.join();
    QVERIFY(held);

    QVERIFY(stopSeenWaiting);
    QVERIFY(queuedBefore >= 3);
    QCOMPARE(queuedWhileHeld, queuedBefore);
    QVERIFY(!interruptedWhileHeld);
    QCOMPARE(link.queuedFrames(), 0);
    QVERIFY(worker.isInterruptionRequested());
    link.manualClock.release();
    QVERIFY(worker.wait(5000));
}

void TestCommunicationWorker::passAfterTheStopLeavesTheNextConnection_data()
{
    QTest::addColumn<Pass>("pass");
    QTest::newRow("write step") << Pass::WriteStep;
    QTest::newRow("answer to a status poll") << Pass::Answer;
    QTest::newRow("firmware write step") << Pass::FirmwareWriteStep;
}

// The worker is on its way to commLock, for its write step (also a firmware one) or with the
// answer to a status poll, when the connection is stopped and the next one queues its
// identification. Let go, the old worker neither sends that request nor takes it as answered.
void TestCommunicationWorker::passAfterTheStopLeavesTheNextConnection()
{
    QFETCH(Pass, pass);
    SimulatedConnection link;
    const QString path = QString::fromLatin1(SimulatedConnection::path);
    QVERIFY(link.connectAndReadOut());
    QVERIFY(link.runUntilIdle());
    DataCommunication &worker = *link.worker;
    WorkerLockGate gate;
    // Held at its pause the worker's next pass is its write step; held in its read, the answer's.
    if (pass == Pass::Answer) {
        link.backend.setReportLatencyUs(path, 1000);
        link.manualClock.holdWaits();
    } else {
        link.manualClock.hold();
    }
    const auto release = qScopeGuard([&link] {
        link.manualClock.release();
        upgradeMode = 0;
    });
    QTRY_VERIFY(link.manualClock.waitingThreads() > 0);
    gate.arm();
    if (pass == Pass::FirmwareWriteStep)
        upgradeMode = 1;
    link.manualClock.release();
    QTRY_VERIFY(gate.isHeld());

    worker.StopCommunication();
    DataCommunication next;
    next.StartHandshake();
    QString idText;
    {
        QMutexLocker lock(&commLock);
        idText = deviceIdText;
    }
    const int logged = link.processor->requestLog().size();
    gate.release();
    QVERIFY(worker.wait(5000));

    QCOMPARE(link.processor->requestLog().size(), logged);
    QMutexLocker lock(&commLock);
    QCOMPARE(frameQueue.size(), 1);
    QVERIFY(isIdentificationFrame(frameQueue.first()));
    QCOMPARE(deviceIdText, idText);
}

// A silent device keeps a read waiting for 5 s; destroying the worker must not wait that long,
// and the woken read ends quietly rather than as a failure.
void TestCommunicationWorker::destructionWakesABlockedRead()
{
    SimulatedConnection link(SimulatedConnection::Time::Steady);
    link.processor->injectFault(Fault::Silent, 1);
    QVERIFY(link.open());
    std::atomic<int> closedSignals { 0 };
    DataCommunication &worker = link.create();
    QObject::connect(&worker, &DataCommunication::USB_Closed, &worker, [&closedSignals] { ++closedSignals; },
                     Qt::DirectConnection);
    link.start();
    QTRY_COMPARE_WITH_TIMEOUT(link.processor->requestLog().size(), 1, 5000);
    link.closed.reset();
    link.worker.reset();
    // A read that had run into its time-out would have reported the connection as failed.
    QCOMPARE(closedSignals.load(), 0);
}

QTEST_GUILESS_MAIN(TestCommunicationWorker)
#include "tst_communicationworker.moc"
