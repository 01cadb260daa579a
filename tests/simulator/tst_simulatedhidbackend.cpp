// The simulated devices behind the HID seam: virtual time, exclusive open, failures, hot-plug.

#include "link/deviceframe.h"
#include "link/manuallinkclock.h"
#include "link/transportstate.h"
#include "simulator/simulatedhidbackend.h"
#include "simulator/simulatorsetup.h"

#include <QSignalSpy>
#include <QtTest>

#include <cstring>

namespace {

// Drives SimulatedHidBackend through the same open, write, read and close calls as any HID
// backend, on one processor at this path. Time is virtual: the backend is handed a
// ManualLinkClock, a blocking read moves it to the next answer's arrival or to the end of its
// timeout, and the tests advance it by hand to reach deadlines. The helpers build request reports
// by composing a frame and placing it after byte 0 of a zeroed report. Hooks for latency,
// failures, faults, unplugging and loader restarts are set before the calls they affect.
const QString path = QStringLiteral("1-1:1.0");

// The report that carries a status read.
QByteArray statusReadReport()
{
    // A read request for the status: the frame carries eight zero bytes as its payload, fits in
    // one report, and the rest of that report stays zero.
    FrameHeader header = DeviceFrame::emptyHeader();
    header.direction = DirectionRead;
    header.address = deviceAddress;
    header.dataClass = ClassSystem;
    header.channel = SystemStatus;
    QByteArray report(hidReportSize, '\0');
    const QByteArray frame = DeviceFrame::compose(header, QByteArray(8, '\0'));
    std::memcpy(report.data() + 1, frame.constData(), size_t(frame.size()));
    return report;
}

// The five reports of a read of a whole output channel's answer start with this one.
QByteArray wholeChannelReadReport()
{
    FrameHeader header = DeviceFrame::emptyHeader();
    header.direction = DirectionRead;
    header.address = deviceAddress;
    header.dataClass = ClassOutputChannel;
    header.channel = 2;
    header.record = WholeChannel;
    QByteArray report(hidReportSize, '\0');
    const QByteArray frame = DeviceFrame::compose(header, QByteArray(8, '\0'));
    std::memcpy(report.data() + 1, frame.constData(), size_t(frame.size()));
    return report;
}

QByteArray restartReport()
{
    // A write of the restart command with sixteen zero payload bytes, sent in one report.
    FrameHeader header = DeviceFrame::emptyHeader();
    header.direction = DirectionWrite;
    header.address = deviceAddress;
    header.dataClass = ClassSystem;
    header.channel = UpgradeRestart;
    QByteArray report(hidReportSize, '\0');
    const QByteArray frame = DeviceFrame::compose(header, QByteArray(16, '\0'));
    std::memcpy(report.data() + 1, frame.constData(), size_t(frame.size()));
    return report;
}

// A store of a whole output channel into preset 2, laid into its five reports.
QVector<QByteArray> wholeChannelWriteReports()
{
    // header.group selects preset 2, and header.length is the size of one output channel record;
    // every payload byte is 0x11.
    FrameHeader header = DeviceFrame::emptyHeader();
    header.direction = DirectionWrite;
    header.address = deviceAddress;
    header.dataClass = ClassOutputChannel;
    header.group = 2;
    header.length = quint16(sizeof(OutputChannelRecord));
    const QByteArray channel(int(sizeof(OutputChannelRecord)), '\x11');
    const QByteArray frame = DeviceFrame::compose(header, channel);
    QVector<QByteArray> reports;
    // The frame is cut into hidReportDataSize-byte slices, each placed after byte 0 of its own
    // zeroed report, so the last report is padded with zeros; unplugInARequestForgetsIt expects
    // five reports.
    for (int at = 0; at < frame.size(); at += hidReportDataSize) {
        QByteArray report(hidReportSize, '\0');
        const QByteArray part = frame.mid(at, hidReportDataSize);
        std::memcpy(report.data() + 1, part.constData(), size_t(part.size()));
        reports.append(report);
    }
    return reports;
}

// The pointer points into the array's own buffer, so the array must outlive the call;
// raw(temporary) stays valid until the end of the full expression, which covers the write it is
// passed to.
const quint8 *raw(const QByteArray &bytes)
{
    return reinterpret_cast<const quint8 *>(bytes.constData());
}

} // namespace

class TestSimulatedHidBackend : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void answersArriveAfterTheirLatency();
    void silenceCostsTheWholeTimeOutInVirtualTime();
    void openIsExclusiveAndChecksTheIdentity();
    void foreignDeviceNeverAnswers();
    void failuresOnDemand();
    void unplugAndPlug();
    void unplugInARequestForgetsIt_data();
    void unplugInARequestForgetsIt();
    void drainKeepsWhatHasNotArrivedYet();
    void wakeInterruptsTheNextRead();
    void environmentInstallsTheSimulator();
    void restartIntoTheLoader();

private:
    // The clock is a member rather than rebuilt in init, so its time runs on from one test to the
    // next; each test measures from its own start value.
    ManualLinkClock clock;
    std::unique_ptr<SimulatedHidBackend> backend;
    SimulatedProcessor *processor = nullptr;
};

void TestSimulatedHidBackend::init()
{
    // A fresh backend is bound to the shared clock for each test; the processor pointer refers to
    // the one the backend holds at path, so it is valid only until cleanup() resets the backend.
    backend = std::make_unique<SimulatedHidBackend>(&clock);
    processor = &backend->addProcessor(path);
}

void TestSimulatedHidBackend::cleanup()
{
    backend.reset();
}

void TestSimulatedHidBackend::answersArriveAfterTheirLatency()
{
    // Each answer report is due 2000 µs after the one before it.
    backend->setReportLatencyUs(path, 2000);
    const HidHandle h = backend->open(path, processorDeviceId());
    QVERIFY(h != invalidHidHandle);
    const qint64 start = clock.nowUs();
    QVERIFY(backend->write(h, raw(wholeChannelReadReport())));

    quint8 report[hidReportSize];
    // A whole-channel read draws five answer reports; each blocking read returns when the next one
    // is due, so after report i the clock has moved 2000·i µs, 10000 µs in all.
    for (int i = 1; i <= 5; ++i) {
        QCOMPARE(backend->read(h, report, 5000), HidReadStatus::Report);
        QCOMPARE(clock.nowUs() - start, qint64(2000) * i);
    }
    // With all five reports read and a zero timeout, the read returns TimedOut.
    QCOMPARE(backend->read(h, report, 0), HidReadStatus::TimedOut);
}

void TestSimulatedHidBackend::silenceCostsTheWholeTimeOutInVirtualTime()
{
    processor->injectFault(SimulatedProcessor::AnswerFault::Silent);
    const HidHandle h = backend->open(path, processorDeviceId());
    QVERIFY(backend->write(h, raw(statusReadReport())));
    const qint64 start = clock.nowUs();
    quint8 report[hidReportSize];
    // The read timeout is in milliseconds: with no answer coming, a 5000 timeout moves the virtual
    // clock by the full 5,000,000 µs.
    QCOMPARE(backend->read(h, report, 5000), HidReadStatus::TimedOut);
    QCOMPARE(clock.nowUs() - start, qint64(5000000));
    // A silent processor still records the request it was sent.
    QCOMPARE(processor->requestLog().size(), 1);
}

void TestSimulatedHidBackend::openIsExclusiveAndChecksTheIdentity()
{
    // An identity other than processorDeviceId() does not open the processor's path.
    QCOMPARE(backend->open(path, HidDeviceId { 0x0483, 0x5750, 0x0201 }), invalidHidHandle);
    const HidHandle h = backend->open(path, processorDeviceId());
    QVERIFY(h != invalidHidHandle);
    // A second open of a path that is already open fails, so one handle at a time owns the node.
    QCOMPARE(backend->open(path, processorDeviceId()), invalidHidHandle);
    QVERIFY(backend->isOpen(path));
    backend->close(h);
    QVERIFY(!backend->isOpen(path));
    const HidHandle again = backend->open(path, processorDeviceId());
    // Reopening after a close gives a handle different from the closed one, and openCount counts
    // the two successful opens.
    QVERIFY(again != invalidHidHandle && again != h);
    QCOMPARE(backend->openCount(path), 2);
    quint8 report[hidReportSize] = { 0 };
    // The closed handle stays unusable: writes return false, and reads report Failed instead of
    // waiting.
    QVERIFY(!backend->write(h, report));
    QCOMPARE(backend->read(h, report, 10), HidReadStatus::Failed);
}

void TestSimulatedHidBackend::foreignDeviceNeverAnswers()
{
    const QString keyboard = QStringLiteral("1-3:1.0");
    const HidDeviceId id { 0x046D, 0xC31C, 0x0110 };
    // A foreign device opens and takes writes, which writeCount counts, but no processor answers
    // it, so reads time out and processor() has none for its path.
    backend->addForeignDevice(keyboard, id);
    const HidHandle h = backend->open(keyboard, id);
    QVERIFY(h != invalidHidHandle);
    QVERIFY(backend->write(h, raw(statusReadReport())));
    QCOMPARE(backend->writeCount(keyboard), 1);
    quint8 report[hidReportSize];
    QCOMPARE(backend->read(h, report, 100), HidReadStatus::TimedOut);
    QVERIFY(!backend->processor(keyboard));
}

void TestSimulatedHidBackend::failuresOnDemand()
{
    const HidHandle h = backend->open(path, processorDeviceId());
    // Only the next write fails, and it never reaches the processor; the write after it goes
    // through.
    backend->failWrites(path);
    QVERIFY(!backend->write(h, raw(statusReadReport())));
    QVERIFY(processor->requestLog().isEmpty());
    QVERIFY(backend->write(h, raw(statusReadReport())));

    // The next two reads fail, and the third delivers the status answer to the write that
    // succeeded.
    backend->failReads(path, 2);
    quint8 report[hidReportSize];
    QCOMPARE(backend->read(h, report, 100), HidReadStatus::Failed);
    QCOMPARE(backend->read(h, report, 100), HidReadStatus::Failed);
    QCOMPARE(backend->read(h, report, 100), HidReadStatus::Report);
    // Byte 0 of the report stays clear and the frame's four start bytes fill bytes 1 to 4, so byte
    // 5 is the header's direction, 'S' for a read answer.
    QCOMPARE(report[5], quint8('S'));
}

void TestSimulatedHidBackend::unplugAndPlug()
{
    QSignalSpy removed(backend.get(), &HidBackend::deviceRemoved);
    QSignalSpy arrived(backend.get(), &HidBackend::deviceArrived);
    const HidHandle h = backend->open(path, processorDeviceId());

    // Unplugging emits deviceRemoved once with the path, drops the node from enumerate() and kills
    // the open handle; the path refuses to open until it is plugged back in.
    backend->unplug(path);
    QCOMPARE(removed.count(), 1);
    QCOMPARE(removed.first().first().toString(), path);
    QVERIFY(backend->enumerate().isEmpty());
    quint8 report[hidReportSize] = { 0 };
    QVERIFY(!backend->write(h, report));
    QCOMPARE(backend->read(h, report, 100), HidReadStatus::Failed);
    QCOMPARE(backend->open(path, processorDeviceId()), invalidHidHandle);

    backend->plug(path);
    QCOMPARE(arrived.count(), 1);
    QCOMPARE(backend->enumerate().size(), 1);
    // The handle from before the restart stays dead; the new node opens while it is still open.
    QVERIFY(!backend->write(h, raw(statusReadReport())));
    // The new node opens even though the stale handle h was never closed, and it is exclusive
    // again once open.
    const HidHandle again = backend->open(path, processorDeviceId());
    QVERIFY(again != invalidHidHandle);
    QCOMPARE(backend->open(path, processorDeviceId()), invalidHidHandle);
    // Closing the stale handle leaves the node that was opened after the plug open.
    backend->close(h);
    QVERIFY(backend->isOpen(path));
    QVERIFY(backend->write(again, raw(statusReadReport())));
    QCOMPARE(backend->read(again, report, 100), HidReadStatus::Report);
}

void TestSimulatedHidBackend::unplugInARequestForgetsIt_data()
{
    QTest::addColumn<bool>("onDemand");
    QTest::newRow("unplugged by hand") << false;
    QTest::newRow("unplugged in the request on demand") << true;
}

// Pulled after two of the five reports of a request, the processor forgets them: plugged in again,
// it answers the first request it is sent, as a processor enumerated afresh does.
void TestSimulatedHidBackend::unplugInARequestForgetsIt()
{
    QFETCH(bool, onDemand);
    QSignalSpy removed(backend.get(), &HidBackend::deviceRemoved);
    const QVector<QByteArray> store = wholeChannelWriteReports();
    QCOMPARE(store.size(), 5);
    const HidHandle h = backend->open(path, processorDeviceId());
    // Once armed, the backend pulls the path during the second report of the next request, so no
    // manual unplug is needed in this row.
    if (onDemand)
        backend->unplugInRequest(path, 2);
    QVERIFY(backend->write(h, raw(store[0])));
    // The processor keeps the reports of a request until the request is whole; after one report of
    // five it holds one.
    QCOMPARE(processor->unfinishedRequestReports(), 1);
    QVERIFY(backend->write(h, raw(store[1])));
    if (!onDemand) {
        QCOMPARE(processor->unfinishedRequestReports(), 2);
        backend->unplug(path);
    }
    QCOMPARE(removed.count(), 1);
    // The third report fails on the dead handle, and the unplug has emptied the processor's
    // partial request.
    QVERIFY(!backend->write(h, raw(store[2])));
    QCOMPARE(processor->unfinishedRequestReports(), 0);
    backend->close(h);

    backend->plug(path);
    const HidHandle again = backend->open(path, processorDeviceId());
    QVERIFY(again != invalidHidHandle);
    // After the plug, this status read is the only logged request: the half-sent store was never
    // decoded.
    QVERIFY(backend->write(again, raw(statusReadReport())));
    quint8 report[hidReportSize] = { 0 };
    QCOMPARE(backend->read(again, report, 100), HidReadStatus::Report);
    QCOMPARE(processor->requestLog().size(), 1);
    QCOMPARE(int(processor->requestLog().last().channel), int(SystemStatus));
    // A default-built SimulatedProcessor serves as the reference, so preset 2 must still hold the
    // gain a new processor starts with.
    QCOMPARE(processor->preset(2).outputs[0].gain, SimulatedProcessor().preset(2).outputs[0].gain);
}

void TestSimulatedHidBackend::drainKeepsWhatHasNotArrivedYet()
{
    backend->setReportLatencyUs(path, 1000);
    const HidHandle h = backend->open(path, processorDeviceId());
    QVERIFY(backend->write(h, raw(wholeChannelReadReport())));
    // At 1000 µs per report, 2500 µs lets the first two of the five answer reports arrive; drain
    // discards those two and keeps the three still due.
    clock.advanceUs(2500);
    backend->drain(h);
    quint8 report[hidReportSize];
    int left = 0;
    // Each 100 ms read waits for the next due report, and the loop stops at the first read that
    // brings none.
    while (backend->read(h, report, 100) == HidReadStatus::Report)
        ++left;
    QCOMPARE(left, 3);
}

void TestSimulatedHidBackend::wakeInterruptsTheNextRead()
{
    const HidHandle h = backend->open(path, processorDeviceId());
    // A wake given before the read is kept for it: the read returns Woken at once with no virtual
    // time passing, the wake is used up, and the next read times out.
    backend->wake(h);
    quint8 report[hidReportSize];
    const qint64 start = clock.nowUs();
    QCOMPARE(backend->read(h, report, 5000), HidReadStatus::Woken);
    QCOMPARE(clock.nowUs(), start);
    QCOMPARE(backend->read(h, report, 10), HidReadStatus::TimedOut);
}

void TestSimulatedHidBackend::environmentInstallsTheSimulator()
{
    qunsetenv("TARSEL_SIMULATED_PROCESSOR");
    // With the variable unset nothing is installed; once it is set, the global hidBackend() lists
    // exactly one device at simulatedProcessorPath with the processor's identity.
    QVERIFY(!installSimulatedProcessorFromEnvironment());
    qputenv("TARSEL_SIMULATED_PROCESSOR", "1");
    QVERIFY(installSimulatedProcessorFromEnvironment());
    const QVector<HidDeviceInfo> devices = hidBackend().enumerate();
    QCOMPARE(devices.size(), 1);
    QCOMPARE(devices.first().path, QString::fromLatin1(simulatedProcessorPath));
    QVERIFY(devices.first().id == processorDeviceId());
    // Both process-wide changes are undone, so they do not reach the tests that follow.
    setHidBackend(nullptr);
    qunsetenv("TARSEL_SIMULATED_PROCESSOR");
}

QTEST_GUILESS_MAIN(TestSimulatedHidBackend)
#include "tst_simulatedhidbackend.moc"

// The processor leaves the bus once its echo of '6' has been read, and is back on the same path
// after its restart time, then with its loader's identity.
void TestSimulatedHidBackend::restartIntoTheLoader()
{
    const HidDeviceId loaderId { 0x0483, 0x5750, 0x0100 };
    // The processor returns 2,000,000 µs after it leaves the bus, and then shows loaderId.
    backend->setLoaderRestart(path, 2000000);
    backend->setLoaderIdentity(path, loaderId);
    QSignalSpy removed(backend.get(), &HidBackend::deviceRemoved);
    QSignalSpy arrived(backend.get(), &HidBackend::deviceArrived);
    const HidHandle handle = backend->open(path, processorDeviceId());
    QVERIFY(backend->write(handle, raw(restartReport())));
    // The restart write by itself does not take the device off the bus.
    QCOMPARE(removed.count(), 0);
    quint8 report[hidReportSize];
    // removed goes from 0 to 1 across this read; after it the same handle fails and the path is no
    // longer listed.
    QCOMPARE(backend->read(handle, report, 100), HidReadStatus::Report);
    QCOMPARE(int(report[9]), int(UpgradeRestart));
    QCOMPARE(removed.count(), 1);
    QCOMPARE(backend->read(handle, report, 100), HidReadStatus::Failed);
    QVERIFY(backend->enumerate().isEmpty());

    // 1999000 µs is 1 ms short of the restart time, so the path still refuses the loader identity
    // and nothing has arrived.
    clock.advanceUs(1999000);
    QCOMPARE(backend->open(path, loaderId), invalidHidHandle);
    QCOMPARE(arrived.count(), 0);
    // The last 1000 µs reaches the full 2,000,000 µs; enumerate() then lists the node with the
    // loader's identity, and deviceArrived has fired once.
    clock.advanceUs(1000);
    const QVector<HidDeviceInfo> present = backend->enumerate();
    QCOMPARE(present.size(), 1);
    QCOMPARE(present[0].id, loaderId);
    QCOMPARE(arrived.count(), 1);
    QVERIFY(backend->open(path, loaderId) != invalidHidHandle);
    // The processor the test has held since init is the one now running its loader.
    QVERIFY(processor->inLoader());
}
