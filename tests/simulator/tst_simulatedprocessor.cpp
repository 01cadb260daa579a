// The simulated processor as the link sees it: reports in, answer reports out.

#include "link/deviceframe.h"
#include "link/hidbackend.h"
#include "model/devicemodel.h"
#include "simulator/simulatedprocessor.h"

#include <QtTest>

#include <cstring>

namespace {

// Feeds SimulatedProcessor request frames cut into reports and decodes the reports it answers
// with. It checks reads, writes, refusals, injected faults, request logging and the firmware
// loader the processor can restart into. send() splits a composed frame into report-sized slices
// and gathers every answer report. dataBytes() and answersIn() join those reports into one byte
// stream and pick out each frame that decodes, so an answer is found however it is split or
// padded. Each test builds its own processor, and expected values come from another freshly built
// one.
struct Answer {
    FrameHeader header;
    QByteArray payload;
};

// Every field is narrowed to quint8, so each class, channel, record and group used here is below
// 256; emptyHeader() supplies the fields not set here.
QByteArray request(quint8 direction, int dataClass, int channel, int record, int group, const QByteArray &payload)
{
    FrameHeader header = DeviceFrame::emptyHeader();
    header.direction = direction;
    header.address = deviceAddress;
    header.group = quint8(group);
    header.dataClass = quint8(dataClass);
    header.channel = quint8(channel);
    header.record = quint8(record);
    return DeviceFrame::compose(header, payload);
}

QByteArray readRequest(int dataClass, int channel, int record, int group)
{
    // A read carries eight zero bytes as its payload.
    return request(DirectionRead, dataClass, channel, record, group, QByteArray(8, '\0'));
}

QByteArray writeRequest(int dataClass, int channel, int record, int group, const QByteArray &payload)
{
    return request(DirectionWrite, dataClass, channel, record, group, payload);
}

// Sends a frame the way the link cuts it and returns the answer reports.
QVector<QByteArray> send(SimulatedProcessor &processor, const QByteArray &frame)
{
    QVector<QByteArray> answers;
    // Each slice goes after byte 0 of a zeroed report, so a short last slice is padded with zeros;
    // the answers from all slices are gathered in order, whichever report sets them off.
    for (int at = 0; at < frame.size(); at += hidReportDataSize) {
        quint8 report[hidReportSize] = { 0 };
        std::memcpy(report + 1, frame.constData() + at, size_t(qMin(hidReportDataSize, frame.size() - at)));
        answers += processor.receiveReport(report).reports;
    }
    return answers;
}

QByteArray dataBytes(const QVector<QByteArray> &reports)
{
    QByteArray stream;
    for (const QByteArray &report : reports) {
        // Every answer report must be full size with byte 0 clear; only the bytes from 1 on belong
        // to the stream.
        Q_ASSERT(report.size() == hidReportSize && report.at(0) == 0);
        stream += report.mid(1);
    }
    return stream;
}

// Every well-formed frame in the answer stream, in order.
QVector<Answer> answersIn(const QVector<QByteArray> &reports)
{
    const QByteArray stream = dataBytes(reports);
    const QByteArray start("\x6B\x6B\x6B\xEE", 4);
    QVector<Answer> result;
    // Each occurrence of the four-byte start is tried, and the search resumes one byte past the
    // last one, so a real start just after a spurious one is still found.
    for (int at = stream.indexOf(start); at >= 0; at = stream.indexOf(start, at + 1)) {
        // A header cut off by the end of the stream ends the search.
        if (at + frameHeaderSize > stream.size())
            break;
        FrameHeader header;
        // The header is copied out only to learn its length, which sets how many bytes go to
        // decode; frames that fail to decode are skipped.
        std::memcpy(&header, stream.constData() + at, frameHeaderSize);
        Answer answer;
        if (DeviceFrame::decode(stream.mid(at, frameHeaderSize + header.length + frameTrailerSize), &answer.header,
                                &answer.payload))
            result.append(answer);
    }
    return result;
}

Answer onlyAnswer(const QVector<QByteArray> &reports)
{
    const QVector<Answer> answers = answersIn(reports);
    // Q_ASSERT checks only in builds where it is enabled; every caller expects exactly one
    // well-formed frame.
    Q_ASSERT(answers.size() == 1);
    return answers.first();
}

template <typename T>
QByteArray bytes(const T &record, int size = int(sizeof(T)))
{
    // Takes the record's own memory, so the bytes follow its in-memory layout exactly.
    return QByteArray(reinterpret_cast<const char *>(&record), size);
}

} // namespace

class TestSimulatedProcessor : public QObject {
    Q_OBJECT

private slots:
    void readsAnswerWithTheData_data();
    void readsAnswerWithTheData();
    void writesAreAcknowledgedAndApplied();
    void factoryResetRestoresSceneAndSystem();
    void readingAPresetByRecordRecallsIt();
    void refusesWhatItDoesNotHold_data();
    void refusesWhatItDoesNotHold();
    void brokenRequestsAreNotAnswered();
    void logsEveryDecodedRequest();
    void faults_data();
    void faults();
    void faultsLastAsLongAsAsked();
    void answersCanStraddleReports();
    void zeroReportsBeforeTheAnswer();
    void loaderTakesItsCommandsAfterARestart();
    void loaderChecksImagesEndingInPaddingBytes_data();
    void loaderChecksImagesEndingInPaddingBytes();
    void logKeepsTheLatestRequestsAndCountsThemAll();
};

void TestSimulatedProcessor::readsAnswerWithTheData_data()
{
    QTest::addColumn<int>("dataClass");
    QTest::addColumn<int>("channel");
    QTest::addColumn<int>("record");
    QTest::addColumn<int>("group");
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<int>("reports");

    // Expected payloads come from a separately built processor, so they match the state of any new
    // processor.
    const SimulatedProcessor fresh;
    const PresetImage scene = fresh.scene();
    QTest::newRow("whole output channel") << 4 << 3 << 0x77 << 0 << bytes(scene.outputs[3]) << 5;
    QTest::newRow("output channel 15 of preset 6") << 4 << 15 << 0x77 << 6 << bytes(fresh.preset(6).outputs[15]) << 5;
    QTest::newRow("input channel") << 3 << 0 << 0x77 << 0 << bytes(scene.input) << 2;
    QTest::newRow("scene name") << 9 << 0 << 0 << 0 << bytes(scene.name) << 1;
    QTest::newRow("name of preset 3") << 9 << 0 << 0 << 3 << QByteArray("Preset 3\0\0\0\0\0\0\0\0", 16) << 1;
    // System records answer with an eight-byte slice of the system block: record 52 with bytes 32
    // to 39, and record 8 with bytes 40 to 47.
    QTest::newRow("system record 52") << 9 << 52 << 0 << 0 << bytes(fresh.system()).mid(32, 8) << 1;
    QTest::newRow("system record 8") << 9 << 8 << 0 << 0 << bytes(fresh.system()).mid(40, 8) << 1;
    QTest::newRow("identification") << 9 << 4 << 0 << 0 << QByteArray("VZDSP16-A01\0\0\0\0\0", 16) << 1;
    QTest::newRow("status") << 9 << 3 << 0 << 0 << fresh.statusPayload() << 1;
    // A system ID the processor does not know is answered with eight zero bytes rather than
    // refused.
    QTest::newRow("unknown system ID") << 9 << 77 << 0 << 0 << QByteArray(8, '\0') << 1;
}

void TestSimulatedProcessor::readsAnswerWithTheData()
{
    QFETCH(int, dataClass);
    QFETCH(int, channel);
    QFETCH(int, record);
    QFETCH(int, group);
    QFETCH(QByteArray, payload);
    QFETCH(int, reports);

    SimulatedProcessor processor;
    const QVector<QByteArray> answer = send(processor, readRequest(dataClass, channel, record, group));
    // The report count checks how the answer is cut, as well as what it holds.
    QCOMPARE(answer.size(), reports);
    const Answer a = onlyAnswer(answer);
    // A read answer is marked 'S' and echoes the group, class, channel and record; payloads are
    // compared as spaced hex, so a mismatch shows byte by byte.
    QCOMPARE(a.header.direction, quint8('S'));
    QCOMPARE(int(a.header.group), group);
    QCOMPARE(int(a.header.dataClass), dataClass);
    QCOMPARE(int(a.header.channel), channel);
    QCOMPARE(int(a.header.record), record);
    QCOMPARE(a.payload.toHex(' '), payload.toHex(' '));
}

void TestSimulatedProcessor::writesAreAcknowledgedAndApplied()
{
    SimulatedProcessor processor;
    const QByteArray record31 = QByteArray::fromHex("0001200300000007");
    // The acknowledgement, marked 'Q', echoes the channel and record, and the eight-byte record
    // takes effect in scene output 3 at once.
    Answer a = onlyAnswer(send(processor, writeRequest(4, 3, 31, 0, record31)));
    QCOMPARE(a.header.direction, quint8('Q'));
    QCOMPARE(int(a.header.channel), 3);
    QCOMPARE(int(a.header.record), 31);
    QCOMPARE(int(processor.scene().outputs[3].gain), 800);
    QCOMPARE(int(processor.scene().outputs[3].linkGroup), 7);

    // A whole channel arrives in five reports and lands in the preset it names.
    QByteArray channel(296, '\0');
    for (int i = 0; i < channel.size(); ++i)
        channel[i] = char(i);
    // Group 2 sends the 296 bytes to channel 9 of preset 2, byte for byte, while the live scene's
    // channel 9 does not take them.
    const QVector<QByteArray> answer = send(processor, writeRequest(4, 9, 0, 2, channel));
    QCOMPARE(onlyAnswer(answer).header.direction, quint8('Q'));
    QCOMPARE(bytes(processor.preset(2).outputs[9]), channel);
    QVERIFY(bytes(processor.scene().outputs[9]) != channel);

    const QByteArray name("Road trip\0\0\0\0\0\0\0", 16);
    // A 16-byte name written with group 4 becomes the name of preset 4.
    QCOMPARE(onlyAnswer(send(processor, writeRequest(9, 0, 0, 4, name))).header.direction, quint8('Q'));
    QCOMPARE(bytes(processor.preset(4).name), name);

    const QByteArray record8 = QByteArray::fromHex("0300000004321005");
    // System ID 8 sets bootSource to 3 and mixerSource to 4 from its eight bytes.
    QCOMPARE(onlyAnswer(send(processor, writeRequest(9, 8, 0, 0, record8))).header.direction, quint8('Q'));
    QCOMPARE(int(processor.system().bootSource), 3);
    QCOMPARE(int(processor.system().mixerSource), 4);
    // The status follows the system block.
    QCOMPARE(int(processor.statusPayload().at(17)), 4);

    const QByteArray input(112, '\x11');
    // An input channel write of 112 bytes replaces the scene's input record as sent.
    QCOMPARE(onlyAnswer(send(processor, writeRequest(3, 0, 0, 0, input))).header.direction, quint8('Q'));
    QCOMPARE(bytes(processor.scene().input), input);
}

void TestSimulatedProcessor::factoryResetRestoresSceneAndSystem()
{
    SimulatedProcessor processor;
    const PresetImage factory = processor.scene();
    // The factory scene holds the defaults of each channel's type, as the editor's own reset does.
    QCOMPARE(int(factory.outputs[15].hpfFrequency), 21);
    QCOMPARE(int(factory.outputs[15].lpfFrequency), 50);
    QCOMPARE(int(factory.outputs[15].mixLevels[17]), 100);
    QCOMPARE(int(factory.outputs[0].mixLevels[16]), 100);
    QCOMPARE(int(factory.outputs[5].mixLevels[16]), 0);
    // Two writes change the scene and the system block before the reset, so the comparison after
    // it shows that something was restored.
    send(processor, writeRequest(4, 0, 31, 0, QByteArray(8, '\0')));
    send(processor, writeRequest(9, 2, 0, 0, QByteArray(8, '\x05')));
    QVERIFY(bytes(processor.scene()) != bytes(factory));
    // System ID 96 with eight zero bytes is acknowledged; it returns the scene byte for byte to
    // the factory image and the input source to 1.
    QCOMPARE(onlyAnswer(send(processor, writeRequest(9, 96, 0, 0, QByteArray(8, '\0')))).header.direction, quint8('Q'));
    QCOMPARE(bytes(processor.scene()), bytes(factory));
    QCOMPARE(int(processor.system().inputSource), 1);
}

void TestSimulatedProcessor::readingAPresetByRecordRecallsIt()
{
    SimulatedProcessor processor;
    PresetImage preset = processor.preset(5);
    preset.outputs[2].gain = 321;
    processor.setPreset(5, preset);
    // Reading record 0 with group 5 answers with channel 2 of preset 5 and also brings that preset
    // into the scene, which then shows the gain of 321.
    const Answer a = onlyAnswer(send(processor, readRequest(4, 2, 0, 5)));
    QCOMPARE(a.payload, bytes(preset.outputs[2]));
    QCOMPARE(int(processor.scene().outputs[2].gain), 321);

    // Reading a preset's whole channel leaves the scene alone.
    preset.outputs[4].gain = 111;
    processor.setPreset(5, preset);
    send(processor, readRequest(4, 4, 0x77, 5));
    QVERIFY(processor.scene().outputs[4].gain != 111);
}

void TestSimulatedProcessor::refusesWhatItDoesNotHold_data()
{
    QTest::addColumn<QByteArray>("frame");

    QTest::newRow("read of channel 16") << readRequest(4, 16, 0x77, 0);
    QTest::newRow("read of group 7") << readRequest(4, 0, 0x77, 7);
    QTest::newRow("write to channel 16") << writeRequest(4, 16, 31, 0, QByteArray(8, '\0'));
    QTest::newRow("write of record 37") << writeRequest(4, 0, 37, 0, QByteArray(8, '\0'));
    QTest::newRow("write of a short record") << writeRequest(4, 0, 31, 0, QByteArray(4, '\0'));
    QTest::newRow("write of the status") << writeRequest(9, 3, 0, 0, QByteArray(8, '\0'));
    QTest::newRow("write of the identification") << writeRequest(9, 4, 0, 0, QByteArray(8, '\0'));
    QTest::newRow("name of the wrong size") << writeRequest(9, 0, 0, 0, QByteArray(8, 'x'));
    QTest::newRow("unknown class") << readRequest(5, 0, 0, 0);
}

void TestSimulatedProcessor::refusesWhatItDoesNotHold()
{
    QFETCH(QByteArray, frame);
    SimulatedProcessor processor;
    const PresetImage before = processor.scene();
    // Each such frame draws one answer marked 'R', and the scene stays byte-identical.
    const Answer a = onlyAnswer(send(processor, frame));
    QCOMPARE(a.header.direction, quint8('R'));
    QCOMPARE(bytes(processor.scene()), bytes(before));
}

void TestSimulatedProcessor::brokenRequestsAreNotAnswered()
{
    SimulatedProcessor processor;
    QByteArray frame = writeRequest(4, 3, 31, 0, QByteArray(8, '\x01'));
    // Flipping the low bit of the second-to-last byte is enough for the frame to be rejected.
    frame[frame.size() - 2] = char(frame.at(frame.size() - 2) ^ 1);
    QVERIFY(send(processor, frame).isEmpty());
    QByteArray noEnd = readRequest(9, 3, 0, 0);
    // A frame whose last byte is cleared is rejected as well.
    noEnd[noEnd.size() - 1] = 0;
    QVERIFY(send(processor, noEnd).isEmpty());
    // Both frames count as rejected, neither is logged, and channel 3 keeps its on value of 1.
    QCOMPARE(processor.rejectedFrames(), 2);
    QVERIFY(processor.requestLog().isEmpty());
    QCOMPARE(int(processor.scene().outputs[3].on), 1);

    // Noise without a sync run is ignored and the next request is understood.
    quint8 noise[hidReportSize];
    // Every data byte is 0x42 and byte 0 is clear, so the report holds no frame start.
    std::memset(noise, 0x42, sizeof noise);
    noise[0] = 0;
    QVERIFY(processor.receiveReport(noise).reports.isEmpty());
    QCOMPARE(onlyAnswer(send(processor, readRequest(9, 3, 0, 0))).header.direction, quint8('S'));
}

void TestSimulatedProcessor::logsEveryDecodedRequest()
{
    SimulatedProcessor processor;
    const QByteArray crossoverBefore = bytes(processor.scene().outputs[1]).mid(256, 8);
    // The silent fault holds back an answer, but the requests are still decoded and logged in
    // order, payloads included.
    processor.injectFault(SimulatedProcessor::AnswerFault::Silent);
    send(processor, writeRequest(4, 1, 32, 0, QByteArray::fromHex("1400020158020201")));
    send(processor, readRequest(9, 4, 0, 0));
    const RequestLog log = processor.requestLog();
    QCOMPARE(log.size(), 2);
    // Each log entry keeps the raw direction byte of its request, so the write and the read show
    // different values.
    QCOMPARE(log[0].direction, quint8(0xA1));
    QCOMPARE(int(log[0].channel), 1);
    QCOMPARE(int(log[0].record), 32);
    QCOMPARE(log[0].payload, QByteArray::fromHex("1400020158020201"));
    QCOMPARE(log[1].direction, quint8(0xA2));
    QCOMPARE(int(log[1].dataClass), 9);
    QCOMPARE(int(log[1].channel), 4);
    // A request that was lost in silence is not applied.
    QCOMPARE(bytes(processor.scene().outputs[1]).mid(256, 8), crossoverBefore);
    processor.clearLog();
    QVERIFY(processor.requestLog().isEmpty());
}

void TestSimulatedProcessor::faults_data()
{
    // Each row gives a fault, how many frames in its answer decode, and a byte run the answer
    // stream must contain; an empty run means no reports at all.
    QTest::addColumn<int>("fault");
    QTest::addColumn<int>("wellFormedAnswers");
    QTest::addColumn<QByteArray>("inStream");

    using F = SimulatedProcessor::AnswerFault;
    QTest::newRow("refuse") << int(F::Refuse) << 1 << QByteArray("\x6B\x6B\x6B\xEE\x52", 5);
    QTest::newRow("silent") << int(F::Silent) << 0 << QByteArray();
    QTest::newRow("fourth sync byte") << int(F::FourthSyncByte) << 1 << QByteArray("\x6B\x6B\x6B\x6B\xEE\x53", 6);
    // A corrupted check leaves the frame start in the stream, but no frame decodes.
    QTest::newRow("corrupt check") << int(F::CorruptCheck) << 0 << QByteArray("\x6B\x6B\x6B\xEE\x53", 5);
    // This fault sends a corrupted frame and then a correct one, so one of the two starts decodes.
    QTest::newRow("corrupt, then correct") << int(F::CorruptThenCorrect) << 1 << QByteArray("\x6B\x6B\x6B\xEE\x53", 5);
    QTest::newRow("oversized length") << int(F::OversizedLength) << 1 << QByteArray("\x00\x00\xE8\x03", 4);
    QTest::newRow("channel out of range") << int(F::ChannelOutOfRange) << 1 << QByteArray("\x09\xC8\x00", 3);
    QTest::newRow("acknowledge") << int(F::Acknowledge) << 1 << QByteArray("\x6B\x6B\x6B\xEE\x51", 5);
    QTest::newRow("other system ID") << int(F::OtherSystemId) << 1 << QByteArray("\x53\x01\x00\x09\x03\x00", 6);
    QTest::newRow("padded payload") << int(F::PaddedPayload) << 1
                                    << QByteArray("\x10\x00\x00\x00\x00\x00\x00\x00\x00\x00\x5A\x5A\x5A\x5A\x5A\x5A\x5A\x5A", 18);
}

void TestSimulatedProcessor::faults()
{
    QFETCH(int, fault);
    QFETCH(int, wellFormedAnswers);
    QFETCH(QByteArray, inStream);

    SimulatedProcessor processor;
    processor.injectFault(SimulatedProcessor::AnswerFault(fault));
    // Every row sends the same read of system ID 200.
    const QVector<QByteArray> reports = send(processor, readRequest(9, 200, 0, 0));
    QCOMPARE(answersIn(reports).size(), wellFormedAnswers);
    if (!inStream.isEmpty())
        QVERIFY(dataBytes(reports).contains(inStream));
    else
        QVERIFY(reports.isEmpty());
    // Only this fault must leave two frame starts in the stream.
    if (SimulatedProcessor::AnswerFault(fault) == SimulatedProcessor::AnswerFault::CorruptThenCorrect)
        QCOMPARE(dataBytes(reports).count(QByteArray("\x6B\x6B\x6B\xEE", 4)), 2);
    // One answer only: the next is correct again.
    QCOMPARE(onlyAnswer(send(processor, readRequest(9, 3, 0, 0))).header.direction, quint8('S'));
}

void TestSimulatedProcessor::faultsLastAsLongAsAsked()
{
    SimulatedProcessor processor;
    // A count of 2 makes the fault last two answers; the third answer is a normal 'S'.
    processor.injectFault(SimulatedProcessor::AnswerFault::Refuse, 2);
    QCOMPARE(onlyAnswer(send(processor, readRequest(9, 3, 0, 0))).header.direction, quint8('R'));
    QCOMPARE(onlyAnswer(send(processor, readRequest(9, 3, 0, 0))).header.direction, quint8('R'));
    QCOMPARE(onlyAnswer(send(processor, readRequest(9, 3, 0, 0))).header.direction, quint8('S'));

    // A count of -1 keeps the fault in place until clearFaults(), shown here over five requests.
    processor.injectFault(SimulatedProcessor::AnswerFault::Silent, -1);
    for (int i = 0; i < 5; ++i)
        QVERIFY(send(processor, readRequest(9, 3, 0, 0)).isEmpty());
    processor.clearFaults();
    QCOMPARE(send(processor, readRequest(9, 3, 0, 0)).size(), 1);
}

void TestSimulatedProcessor::answersCanStraddleReports()
{
    SimulatedProcessor processor;
    // Offset 62 places the answer so that two of its four start bytes end the first report and two
    // begin the second report's data; answersIn still finds the frame because it works on the
    // joined stream.
    processor.setAnswerOffset(62);
    const QVector<QByteArray> reports = send(processor, readRequest(9, 3, 0, 0));
    QCOMPARE(reports.size(), 2);
    QCOMPARE(reports[0].right(2), QByteArray("\x6B\x6B", 2));
    QCOMPARE(reports[1].mid(1, 2), QByteArray("\x6B\xEE", 2));
    QCOMPARE(onlyAnswer(reports).header.direction, quint8('S'));
}

void TestSimulatedProcessor::zeroReportsBeforeTheAnswer()
{
    SimulatedProcessor processor;
    // Three all-zero reports, byte 0 included, come before the one report that carries the answer.
    processor.setZeroReportsBeforeAnswer(3);
    const QVector<QByteArray> reports = send(processor, readRequest(9, 3, 0, 0));
    QCOMPARE(reports.size(), 4);
    for (int i = 0; i < 3; ++i)
        QCOMPARE(reports[i], QByteArray(hidReportSize, '\0'));
    QCOMPARE(onlyAnswer(reports).header.direction, quint8('S'));
}

QTEST_GUILESS_MAIN(TestSimulatedProcessor)
#include "tst_simulatedprocessor.moc"

void TestSimulatedProcessor::loaderTakesItsCommandsAfterARestart()
{
    SimulatedProcessor processor;
    // Sends one system-class write with the command in the channel field and returns the direction
    // of its single answer, so every command sent this way must draw exactly one answer.
    const auto firmware = [&](int command, const QByteArray &payload) {
        return onlyAnswer(send(processor, writeRequest(ClassSystem, command, 0, 0, payload))).header.direction;
    };
    const QByteArray start("\x01\x02\x03\x04", 4);
    // 48 data bytes: 0x05 and 0x06, followed by 46 padding bytes of 0xFF.
    QByteArray data(48, char(0xFF));
    data[0] = 0x05;
    data[1] = 0x06;
    // The application knows nothing of the loader's commands.
    QCOMPARE(firmware(UpgradePanelStart, start), quint8(StatusRefused));

    // The pulse report fills its data with a repeating pair of bytes; it is not answered, but
    // connectPulseReports() counts it.
    quint8 pulse[hidReportSize] = { 0 };
    for (int i = 1; i + 1 < hidReportSize; i += 2) {
        pulse[i] = 0x43;
        pulse[i + 1] = 0x11;
    }
    QVERIFY(processor.receiveReport(pulse).reports.isEmpty());
    QCOMPARE(processor.connectPulseReports(), 1);

    // The restart goes straight through receiveReport so the whole Reaction can be checked: its
    // restart flag is set alongside the acknowledgement, and the processor is then in its loader.
    QByteArray restart = writeRequest(ClassSystem, UpgradeRestart, 0, 0, QByteArray(16, '\0'));
    quint8 report[hidReportSize] = { 0 };
    std::memcpy(report + 1, restart.constData(), size_t(restart.size()));
    const SimulatedProcessor::Reaction reaction = processor.receiveReport(report);
    QVERIFY(reaction.restart);
    QCOMPARE(onlyAnswer(reaction.reports).header.direction, quint8(StatusAcknowledged));
    QVERIFY(processor.inLoader());

    // In the loader the same start command is acknowledged, and receivedPanel holds the start and
    // data bytes as sent, padding included.
    QCOMPARE(firmware(UpgradePanelStart, start), quint8(StatusAcknowledged));
    QCOMPARE(firmware(UpgradePanelData, data), quint8(StatusAcknowledged));
    QCOMPARE(processor.receivedPanel(), start + data);
    // 0x12 ^ 0x05 ^ 0x06, the padding left out.
    QCOMPARE(firmware(UpgradePanelCheck, QByteArray(1, char(0x12 ^ 0x05))), quint8(StatusRefused));
    // A wrong check is refused and counted in refusedChecks(), and the loader still takes the
    // right check after it.
    QCOMPARE(processor.refusedChecks(), 1);
    QCOMPARE(firmware(UpgradePanelCheck, QByteArray(1, char(0x12 ^ 0x05 ^ 0x06))), quint8(StatusAcknowledged));
    // The finish command returns the processor to its application.
    QCOMPARE(firmware(UpgradeFinish, QByteArray(1, '\0')), quint8(StatusAcknowledged));
    QVERIFY(!processor.inLoader());
}

void TestSimulatedProcessor::loaderChecksImagesEndingInPaddingBytes_data()
{
    QTest::addColumn<QByteArray>("data");     // the image bytes after its first four
    // With "05ff" the image is 01 02 03 04 05 FF, the check is 0x12 ^ 0x05 ^ 0xFF, and the one
    // data frame is 05 followed by 47 bytes of 0xFF.
    QTest::newRow("one 0xFF at the end") << QByteArray::fromHex("05ff");
    QTest::newRow("two") << QByteArray::fromHex("05ffff");
    QTest::newRow("three") << QByteArray::fromHex("05ffffff");
    QTest::newRow("a full last frame ending in 0xFF") << QByteArray(47, 0x07) + QByteArray(1, char(0xFF));
    // 49 data bytes make two frames: 48 bytes of 0x07, then one 0xFF padded with 47 more, so the
    // whole last frame is 0xFF.
    QTest::newRow("a last frame of 0xFF only") << QByteArray(48, 0x07) + QByteArray(1, char(0xFF));
    // Three 0xFF bytes make a single frame that is all 0xFF.
    QTest::newRow("nothing but 0xFF") << QByteArray(3, char(0xFF));
}

// The host's check byte leaves out only the padding of the last frame, which the loader cannot tell
// from image bytes of the same value: an image that ends in such bytes passes the loader's check,
// and a wrong check byte is refused.
void TestSimulatedProcessor::loaderChecksImagesEndingInPaddingBytes()
{
    QFETCH(QByteArray, data);
    const QByteArray image = QByteArray("\x01\x02\x03\x04", 4) + data;
    // The host's check starts at 0x12 and XORs in every image byte after the first four, including
    // the image's own trailing 0xFF bytes.
    quint8 check = 0x12;
    for (int i = 4; i < image.size(); ++i)
        check ^= quint8(image.at(i));

    // Each case runs on a new processor, for both the panel and the MCU path, once with the right
    // check and once with one bit of it flipped; the MCU path sends its check with UpgradeFinish.
    for (const bool panel : { true, false }) {
        for (const quint8 sent : { check, quint8(check ^ 0x40) }) {
            SimulatedProcessor processor;
            const auto firmware = [&](int command, const QByteArray &payload) {
                return onlyAnswer(send(processor, writeRequest(ClassSystem, command, 0, 0, payload))).header.direction;
            };
            // Here the restart goes through send() like any other command and is acknowledged.
            QCOMPARE(firmware(UpgradeRestart, QByteArray(16, '\0')), quint8(StatusAcknowledged));
            QCOMPARE(firmware(panel ? UpgradePanelStart : UpgradeMcuStart, image.left(4)), quint8(StatusAcknowledged));
            // The frames as the host cuts them: 48 bytes each, the last one padded with 0xFF.
            for (int at = 4; at < image.size(); at += 48) {
                const QByteArray slice = image.mid(at, 48);
                const QByteArray frame = slice + QByteArray(48 - slice.size(), char(0xFF));
                QCOMPARE(firmware(panel ? UpgradePanelData : UpgradeMcuData, frame), quint8(StatusAcknowledged));
            }
            const quint8 answer = firmware(panel ? UpgradePanelCheck : UpgradeFinish, QByteArray(1, char(sent)));
            // Only the right check is acknowledged, and refusedChecks() counts the single wrong
            // one.
            QCOMPARE(answer, quint8(sent == check ? StatusAcknowledged : StatusRefused));
            QCOMPARE(processor.refusedChecks(), sent == check ? 0 : 1);
        }
    }
}

void TestSimulatedProcessor::logKeepsTheLatestRequestsAndCountsThemAll()
{
    SimulatedProcessor processor;
    // Five times minimumKept plus seven exceeds the 2 * minimumKept entries the log may store, so
    // the oldest entries must have been dropped.
    constexpr int requests = 5 * RequestLog::minimumKept + 7;
    for (int i = 0; i < requests; ++i)
        send(processor, readRequest(ClassSystem, i % 2 ? SystemStatus : SystemSourceVolume, 0, 0));
    const RequestLog log = processor.requestLog();
    // Every request counts, so that a size() taken earlier still marks where the later ones start.
    QCOMPARE(log.size(), requests);
    // The stored entries are counted by iterating over them, since size() counts every request.
    const int kept = int(std::distance(log.begin(), log.end()));
    QVERIFY2(kept >= RequestLog::minimumKept && kept <= 2 * RequestLog::minimumKept, qPrintable(QString::number(kept)));
    // firstKept() is the number of the oldest stored request, and log[n] finds a request by its
    // number since the last clear, so the newest one is log[requests - 1].
    QCOMPARE(log.firstKept(), requests - kept);
    QCOMPARE(int(log[requests - 1].channel), int(SystemSourceVolume));
    QCOMPARE(int(log[requests - 2].channel), int(SystemStatus));
    // The oldest stored entry must hold the channel that the even/odd rule gives for its own
    // number.
    QCOMPARE(int(log[log.firstKept()].channel), int(log.firstKept() % 2 ? SystemStatus : SystemSourceVolume));
    QCOMPARE(int(log.last().channel), int(SystemSourceVolume));

    // Clearing also restarts the numbering: the next request is number 0, and size() becomes 1.
    processor.clearLog();
    QVERIFY(processor.requestLog().isEmpty());
    send(processor, readRequest(ClassSystem, SystemStatus, 0, 0));
    QCOMPARE(processor.requestLog().size(), 1);
    QCOMPARE(int(processor.requestLog()[0].channel), int(SystemStatus));
}
