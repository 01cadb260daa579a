// Request frames: the bytes the builder produces, where their payload comes from, what it
// refuses, how frames are cut into reports, and how the three queues stay in step.

#include "link/bufdataproce.h"
#include "link/datacommunication.h"
#include "link/deviceframe.h"
#include "link/framequeue.h"
#include "link/transportstate.h"
#include "model/devicemodel.h"

#include <QtTest>

#include <cstring>

namespace {

QByteArray hex(const char *text)
{
    // Spaces are stripped, so the expected frames can be written grouped by byte.
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

QByteArray reportBytes()
{
    // writeReport is the buffer the cutter fills; the copy includes its first byte.
    return QByteArray(reinterpret_cast<const char *>(writeReport), hidReportSize);
}

} // namespace

class TestRequestFrames : public QObject {
    Q_OBJECT

private slots:
    void init();
    void goldenFrames_data();
    void goldenFrames();
    void userPresetChannelComesFromThePreset();
    void singleRecordCopiesOnlyItsBytes();
    void refusesWhatLiesOutsideTheModel_data();
    void refusesWhatLiesOutsideTheModel();
    void outputEnableForcesTheMirror();
    void wholeChannelTakesFiveReports();
    void reportCuttingEnds_data();
    void reportCuttingEnds();
    void queuesStayInStep();
    void decodeChecksEveryByte_data();
    void decodeChecksEveryByte();
};

void TestRequestFrames::init()
{
    // commLock is taken around the model and the queues here, as around every queue call in these
    // tests.
    QMutexLocker locker(&commLock);
    resetDeviceModel();
    clearFrameQueues();
    // The mirror starts equal to the working system, so only deliberate changes differ.
    systemMirror = workingSystem;
    // The name fills all 16 bytes with no terminator, as used by the 16-byte name row.
    std::memcpy(workingImage.name, "ABCDEFGHIJKLMNOP", sceneNameSize);
    std::memset(userPresets[1].name, 0, sceneNameSize);
    // "Preset 2" goes in after the name is zeroed, so the bytes behind it are 0.
    std::memcpy(userPresets[1].name, "Preset 2", 8);
}

void TestRequestFrames::goldenFrames_data()
{
    QTest::addColumn<bool>("write");
    QTest::addColumn<int>("dataClass");
    QTest::addColumn<int>("channel");
    QTest::addColumn<int>("record");
    QTest::addColumn<int>("group");
    QTest::addColumn<QByteArray>("expected");

    // The columns are: write or read, data class, channel, record, group. The expected value is
    // the whole frame byte for byte.
    QTest::newRow("output record 31 of channel 3") << true << 4 << 3 << 31 << 0
        << hex("6B 6B 6B EE A1 01 00 04 03 1F 00 00 08 00 01 00 58 02 00 00 00 00 EB AA");
    QTest::newRow("output band 1 of channel 0") << true << 4 << 0 << 0 << 0
        << hex("6B 6B 6B EE A1 01 00 04 00 00 00 00 08 00 14 00 58 02 0E 00 00 00 EC AA");
    QTest::newRow("input record 11") << true << 3 << 0 << 11 << 0
        << hex("6B 6B 6B EE A1 01 00 03 00 0B 00 00 08 00 14 00 00 00 20 4E 00 00 DA AA");
    QTest::newRow("system record 2") << true << 9 << 2 << 0 << 0
        << hex("6B 6B 6B EE A1 01 00 09 02 00 00 00 08 00 01 00 3C 3C 3C 3C 3C 3C A2 AA");
    // A full 16-byte name goes out as its first 15 bytes and a 0.
    QTest::newRow("16-byte name sends 15 bytes and 0") << true << 9 << 0 << 0 << 0
        << hex("6B 6B 6B EE A1 01 00 09 00 00 00 00 10 00 41 42 43 44 45 46 47 48 49 4A 4B 4C 4D 4E 4F 00 F9 AA");
    // Group 2 takes its name from userPresets[1].
    QTest::newRow("name of user preset 2") << true << 9 << 0 << 0 << 2
        << hex("6B 6B 6B EE A1 01 02 09 00 00 00 00 10 00 50 72 65 73 65 74 20 32 00 00 00 00 00 00 00 00 8C AA");
    QTest::newRow("factory reset") << true << 9 << 96 << 0 << 0
        << hex("6B 6B 6B EE A1 01 00 09 60 00 00 00 08 00 00 00 00 00 00 00 00 00 C1 AA");
    QTest::newRow("status read") << false << 9 << 3 << 0 << 0
        << hex("6B 6B 6B EE A2 01 00 09 03 00 00 00 08 00 00 00 00 00 00 00 00 00 A1 AA");
    QTest::newRow("identification read") << false << 9 << 4 << 0 << 0
        << hex("6B 6B 6B EE A2 01 00 09 04 00 00 00 08 00 00 00 00 00 00 00 00 00 A6 AA");
    // Record 0x77 in a read asks for the whole channel.
    QTest::newRow("whole channel 7 of preset 3") << false << 4 << 7 << 0x77 << 3
        << hex("6B 6B 6B EE A2 01 03 04 07 77 00 00 08 00 00 00 00 00 00 00 00 00 DC AA");
}

void TestRequestFrames::goldenFrames()
{
    QFETCH(bool, write);
    QFETCH(int, dataClass);
    QFETCH(int, channel);
    QFETCH(int, record);
    QFETCH(int, group);
    QFETCH(QByteArray, expected);

    DataCommunication worker;
    QMutexLocker locker(&commLock);
    // 7 is the progress value, queued next to the frame.
    if (write)
        worker.SendWriteRequest(dataClass, channel, record, group, false, 7);
    else
        worker.SendReadRequest(dataClass, channel, record, group, 7);
    QCOMPARE(frameQueue.size(), 1);
    QCOMPARE(frameQueue.first().toHex(' '), expected.toHex(' '));
    QCOMPARE(frameProgressQueue, QList<int>({ 7 }));
    // Request frames leave the upgrade queue alone.
    QVERIFY(upgradeCommandQueue.isEmpty());
}

void TestRequestFrames::userPresetChannelComesFromThePreset()
{
    DataCommunication worker;
    QMutexLocker locker(&commLock);
    // Different gains in the preset and the mirror show which source a frame copied.
    userPresets[1].outputs[5].gain = 123;
    deviceMirror.outputs[5].gain = 456;
    // A whole-channel write with group 2 copies channel 5 from userPresets[1], and group 0 copies
    // it from deviceMirror.
    worker.SendWriteRequest(4, 5, 0, 2, true, 0);
    worker.SendWriteRequest(4, 5, 0, 0, true, 0);
    worker.SendWriteRequest(3, 0, 0, 2, true, 0);
    QCOMPARE(frameQueue.size(), 3);

    const QByteArray presetFrame = frameQueue.at(0);
    // 14 header bytes, the 296-byte output channel, then 2 trailing bytes.
    QCOMPARE(presetFrame.size(), 14 + 296 + 2);
    QCOMPARE(presetFrame.mid(14, 296),
             QByteArray(reinterpret_cast<const char *>(&userPresets[1].outputs[5]), 296));
    QCOMPARE(frameQueue.at(1).mid(14, 296),
             QByteArray(reinterpret_cast<const char *>(&deviceMirror.outputs[5]), 296));
    // A whole input write copies the preset's 112-byte input.
    QCOMPARE(frameQueue.at(2).size(), 14 + 112 + 2);
    QCOMPARE(frameQueue.at(2).mid(14, 112), QByteArray(reinterpret_cast<const char *>(&userPresets[1].input), 112));
    for (const QByteArray &frame : frameQueue)
        QVERIFY(DeviceFrame::decode(frame, nullptr, nullptr));
}

void TestRequestFrames::singleRecordCopiesOnlyItsBytes()
{
    // The last record of the last channel sits at the very end of the scene image.
    DataCommunication worker;
    // Record 36 is the last 8 bytes, at offset 288 of the 296-byte channel. The frame is 14 + 8 +
    // 2 = 24 bytes.
    QMutexLocker locker(&commLock);
    std::memcpy(deviceMirror.outputs[15].password, "abc123", 6);
    worker.SendWriteRequest(4, 15, 36, 0, false, 0);
    QCOMPARE(frameQueue.size(), 1);
    QCOMPARE(frameQueue.first().size(), 24);
    QCOMPARE(frameQueue.first().mid(14, 8),
             QByteArray(reinterpret_cast<const char *>(&deviceMirror.outputs[15]) + 288, 8));
}

void TestRequestFrames::refusesWhatLiesOutsideTheModel_data()
{
    QTest::addColumn<int>("dataClass");
    QTest::addColumn<int>("channel");
    QTest::addColumn<int>("record");
    QTest::addColumn<int>("group");
    QTest::addColumn<bool>("whole");

    // Channel 15 and output record 36 are accepted in other tests; 16 and 37 are refused here.
    QTest::newRow("output channel 16") << 4 << 16 << 0 << 0 << false;
    QTest::newRow("output channel 16, whole") << 4 << 16 << 0 << 0 << true;
    QTest::newRow("output record 37") << 4 << 3 << 37 << 0 << false;
    QTest::newRow("input record 14") << 3 << 0 << 14 << 0 << false;
    QTest::newRow("input channel 16") << 3 << 16 << 0 << 0 << true;
    QTest::newRow("output group 7") << 4 << 0 << 0 << 7 << true;
    QTest::newRow("input group 7") << 3 << 0 << 0 << 7 << true;
    QTest::newRow("name of group 7") << 9 << 0 << 0 << 7 << false;
    // 259 would wrap to 3 in a byte; it is refused instead.
    QTest::newRow("channel beyond a byte") << 4 << 256 + 3 << 31 << 0 << false;
    QTest::newRow("negative group") << 4 << 0 << 0 << -1 << true;
}

void TestRequestFrames::refusesWhatLiesOutsideTheModel()
{
    QFETCH(int, dataClass);
    QFETCH(int, channel);
    QFETCH(int, record);
    QFETCH(int, group);
    QFETCH(bool, whole);

    DataCommunication worker;
    QMutexLocker locker(&commLock);
    worker.SendWriteRequest(dataClass, channel, record, group, whole, 1);
    // A refused request queues nothing, neither a frame nor a progress value.
    QVERIFY(frameQueue.isEmpty());
    QVERIFY(frameProgressQueue.isEmpty());
}

void TestRequestFrames::outputEnableForcesTheMirror()
{
    DataCommunication worker;
    QMutexLocker locker(&commLock);
    // Each call queues one frame and counts one request, with progress values 1 and 2.
    worker.SendOutputEnable(false);
    worker.SendOutputEnable(true);

    QCOMPARE(worker.GetRequestCount(), 2);
    QCOMPARE(frameProgressQueue, QList<int>({ 1, 2 }));
    QCOMPARE(frameQueue.at(0).toHex(' '),
             hex("6B 6B 6B EE A1 01 00 09 05 00 00 00 08 00 3C 00 00 37 00 00 00 00 AF AA").toHex(' '));
    // The enable sets masterOn in the mirror.
    QCOMPARE(int(systemMirror.masterOn), 1);

    // The working value stays: the change detection later finds the difference and sends it.
    clearFrameQueues();
    worker.SendOutputEnable(false);
    QCOMPARE(int(systemMirror.masterOn), 0);
    QCOMPARE(int(workingSystem.masterOn), 1);
}

void TestRequestFrames::wholeChannelTakesFiveReports()
{
    QByteArray frame;
    {
        DataCommunication worker;
        QMutexLocker locker(&commLock);
        // A distinct value for each byte, so a misplaced chunk would show.
        for (int i = 0; i < 296; ++i)
            recordBytes(deviceMirror.outputs[2])[i] = quint8(i * 7 + 1);
        worker.SendWriteRequest(4, 2, 0, 0, true, 0);
        frame = frameQueue.first();
    }
    // 14 + 296 + 2 = 312.
    QCOMPARE(frame.size(), 312);

    BufDataProce cutter;
    cutter.LoadFrame(frame);
    QByteArray sent;
    int reports = 0;
    // NextReport fills writeReport and returns false once the frame is used up.
    while (cutter.NextReport()) {
        ++reports;
        const QByteArray report = reportBytes();
        QCOMPARE(report.at(0), '\0');
        sent += report.mid(1);
    }
    // Four reports carry 256 bytes and the fifth carries the last 56 plus 8 zero bytes: 5 × 64 −
    // 312 = 8.
    QCOMPARE(reports, 5);
    QCOMPARE(sent.size(), 5 * 64);
    QCOMPARE(sent.left(312), frame);
    QCOMPARE(sent.mid(312), QByteArray(5 * 64 - 312, '\0'));
}

void TestRequestFrames::reportCuttingEnds_data()
{
    QTest::addColumn<int>("frameBytes");
    QTest::addColumn<int>("reports");

    // The report count is the frame length divided by 64, rounded up.
    QTest::newRow("record write") << 24 << 1;
    QTest::newRow("exactly one report") << 64 << 1;
    QTest::newRow("one byte more") << 65 << 2;
    QTest::newRow("exactly two reports") << 128 << 2;
    // Longer than any buffer sized for ordinary frames.
    QTest::newRow("long frame") << 1000 << 16;
    QTest::newRow("nothing loaded") << 0 << 0;
}

void TestRequestFrames::reportCuttingEnds()
{
    QFETCH(int, frameBytes);
    QFETCH(int, reports);

    // i % 251 + 1 is never 0, so data bytes cannot be mistaken for padding.
    QByteArray frame(frameBytes, '\0');
    for (int i = 0; i < frameBytes; ++i)
        frame[i] = char(i % 251 + 1);
    BufDataProce cutter;
    cutter.LoadFrame(frame);
    QByteArray sent;
    int count = 0;
    // The count <= reports cap ends the loop even if the cutter never stopped.
    while (cutter.NextReport() && count <= reports) {
        ++count;
        sent += reportBytes().mid(1);
    }
    QCOMPARE(count, reports);
    QCOMPARE(sent.left(frameBytes), frame);
    // Once it is used up, the cutter stays used up.
    QVERIFY(!cutter.NextReport());
}

void TestRequestFrames::queuesStayInStep()
{
    QMutexLocker locker(&commLock);
    // Each request pushes a frame and its progress value together; popping removes both heads.
    queueRequestFrame("a", 1);
    queueRequestFrame("b", 0);
    QCOMPARE(frameQueue.size(), 2);
    QCOMPARE(frameProgressQueue, QList<int>({ 1, 0 }));
    popFrameQueue();
    QCOMPARE(frameQueue, QList<QByteArray>({ "b" }));
    QCOMPARE(frameProgressQueue, QList<int>({ 0 }));
    clearFrameQueues();

    // A firmware transfer has no progress values: popping removes only the other heads.
    queueUpgradeFrame("pulse", 255);
    // Each upgrade frame carries a command value instead of a progress value.
    queueUpgradeFrame("six", '6');
    QVERIFY(frameProgressQueue.isEmpty());
    popFrameQueue();
    QCOMPARE(frameQueue, QList<QByteArray>({ "six" }));
    QCOMPARE(upgradeCommandQueue, QList<int>({ '6' }));
    popFrameQueue();
    // A pop on empty queues does nothing.
    popFrameQueue();
    QVERIFY(frameQueue.isEmpty());
    QVERIFY(upgradeCommandQueue.isEmpty());

    queueRequestFrame("x", 3);
    clearFrameQueues();
    QVERIFY(frameQueue.isEmpty() && frameProgressQueue.isEmpty() && upgradeCommandQueue.isEmpty());
}

void TestRequestFrames::decodeChecksEveryByte_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<bool>("valid");

    // -1 leaves the frame untouched, so it must decode.
    QTest::newRow("untouched") << -1 << true;
    QTest::newRow("sync") << 1 << false;
    QTest::newRow("start") << 3 << false;
    QTest::newRow("class") << 7 << false;
    QTest::newRow("length") << 12 << false;
    QTest::newRow("payload") << 17 << false;
    QTest::newRow("check") << 22 << false;
    QTest::newRow("end") << 23 << false;
}

void TestRequestFrames::decodeChecksEveryByte()
{
    QFETCH(int, index);
    QFETCH(bool, valid);

    QByteArray frame = hex("6B 6B 6B EE A1 01 00 04 03 1F 00 00 08 00 01 00 58 02 00 00 00 00 EB AA");
    // XOR with 0x10 flips one bit of the chosen byte; decode must reject each changed frame.
    if (index >= 0)
        frame[index] = char(frame.at(index) ^ 0x10);
    FrameHeader header;
    QByteArray payload;
    QCOMPARE(DeviceFrame::decode(frame, &header, &payload), valid);
    if (valid) {
        QCOMPARE(int(header.channel), 3);
        QCOMPARE(int(header.record), 31);
        QCOMPARE(payload, hex("01 00 58 02 00 00 00 00"));
        // Composing from the decoded header and payload gives back the same bytes.
        QCOMPARE(DeviceFrame::compose(header, payload), frame);
    }
}

QTEST_GUILESS_MAIN(TestRequestFrames)
#include "tst_requestframes.moc"
