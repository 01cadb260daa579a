// The hidraw backend's own I/O: exclusive open, the identity check, report framing, time-outs,
// draining and waking. A FIFO stands in for the /dev/hidraw node (this machine has none): it
// takes the same open, flock, poll and read calls.

#include "link/hidrawbackend.h"
#include "blockedthread.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// The identity node() advertises through its USB attributes; an open must match all three fields.
const HidDeviceId processorId { 0x0483, 0x5750, 0x0200 };
// The path derived from node()'s sysfs path, which is its USB interface component.
const QString processorPath = QStringLiteral("1-2.3:1.0");

} // namespace

class TestHidrawBackend : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void opensOnlyTheRequiredIdentity();
    void openIsExclusive();
    void readPutsTheReportIdInFront();
    void readTimesOut();
    void drainDiscardsPendingInput();
    void writeSendsTheWholeReport();
    void wakeInterruptsAReader();
    void closeReleasesABlockedReader();
    void closedHandleFails();
    void enumerationDescribesTheNodes();

private:
    HidrawNode node() const;
    void feed(const QByteArray &data);

    QTemporaryDir dir;
    QString fifoPath;
    // Opened read-write, so the FIFO stays open on both sides. Writes into it play the device's
    // input, and reads from it see what the backend wrote.
    int feeder = -1;        // the test's own end of the FIFO
    // Rebuilt in every init with a lister that returns only node().
    std::unique_ptr<HidrawBackend> backend;
};

// Only the fields the backend needs are filled. devNode points at the FIFO, so every open lands
// there.
HidrawNode TestHidrawBackend::node() const
{
    HidrawNode n;
    n.sysPath = QStringLiteral("/sys/devices/pci0000:00/0000:00:14.0/usb1/1-2/1-2.3/1-2.3:1.0/0003:0483:5750.0004/hidraw/hidraw3");
    n.devNode = fifoPath;
    n.usbVendor = QStringLiteral("0483");
    n.usbProduct = QStringLiteral("5750");
    n.usbRelease = QStringLiteral("0200");
    return n;
}

void TestHidrawBackend::init()
{
    QVERIFY(dir.isValid());
    // A FIFO may remain from an earlier test function in the same directory, and mkfifo fails if
    // the name exists, hence the unlink before it.
    fifoPath = dir.filePath(QStringLiteral("hidraw3"));
    ::unlink(QFile::encodeName(fifoPath).constData());
    QCOMPARE(::mkfifo(QFile::encodeName(fifoPath).constData(), 0600), 0);
    // O_RDWR opens a FIFO on Linux without waiting for another end, and O_NONBLOCK stops the
    // test's own reads and writes from blocking.
    feeder = ::open(QFile::encodeName(fifoPath).constData(), O_RDWR | O_NONBLOCK);
    QVERIFY(feeder >= 0);
    backend = std::make_unique<HidrawBackend>([this] { return QVector<HidrawNode>({ node() }); });
}

void TestHidrawBackend::cleanup()
{
    // The backend goes first, so its handles are closed before the feeding end is.
    backend.reset();
    if (feeder >= 0)
        ::close(feeder);
    feeder = -1;
}

void TestHidrawBackend::feed(const QByteArray &data)
{
    // The whole buffer has to go in one write; a short write fails the test.
    QCOMPARE(::write(feeder, data.constData(), size_t(data.size())), ssize_t(data.size()));
}

void TestHidrawBackend::opensOnlyTheRequiredIdentity()
{
    // A mismatch in the release, in the vendor, or in the path (a path with no node) each gives an
    // invalid handle; only an exact match opens.
    QCOMPARE(backend->open(processorPath, HidDeviceId { 0x0483, 0x5750, 0x0201 }), invalidHidHandle);
    QCOMPARE(backend->open(processorPath, HidDeviceId { 0x1234, 0x5750, 0x0200 }), invalidHidHandle);
    QCOMPARE(backend->open(QStringLiteral("1-2.4:1.0"), processorId), invalidHidHandle);
    QVERIFY(backend->open(processorPath, processorId) != invalidHidHandle);
}

void TestHidrawBackend::openIsExclusive()
{
    const HidHandle first = backend->open(processorPath, processorId);
    QVERIFY(first != invalidHidHandle);
    // A second program instance has its own backend; the lock is on the device file.
    HidrawBackend other([this] { return QVector<HidrawNode>({ node() }); });
    // A second backend plays a second instance. Its open fails while the first holds the file and
    // succeeds once the first closes.
    QCOMPARE(other.open(processorPath, processorId), invalidHidHandle);
    backend->close(first);
    const HidHandle second = other.open(processorPath, processorId);
    QVERIFY(second != invalidHidHandle);
    other.close(second);
}

void TestHidrawBackend::readPutsTheReportIdInFront()
{
    const HidHandle h = backend->open(processorPath, processorId);
    // The values run from 0x80 upward, so no byte is zero and a shifted byte would show.
    QByteArray data(64, '\0');
    for (int i = 0; i < 64; ++i)
        data[i] = char(0x80 + i);
    feed(data);
    quint8 report[hidReportSize];
    QCOMPARE(backend->read(h, report, 1000), HidReadStatus::Report);
    // The 64 device bytes land behind a zero at report[0].
    QCOMPARE(int(report[0]), 0);
    QCOMPARE(QByteArray(reinterpret_cast<char *>(report + 1), 64), data);
}

void TestHidrawBackend::readTimesOut()
{
    const HidHandle h = backend->open(processorPath, processorId);
    quint8 report[hidReportSize];
    // A time-out of 0 polls once and returns at once.
    QCOMPARE(backend->read(h, report, 20), HidReadStatus::TimedOut);
    QCOMPARE(backend->read(h, report, 0), HidReadStatus::TimedOut);
}

void TestHidrawBackend::drainDiscardsPendingInput()
{
    const HidHandle h = backend->open(processorPath, processorId);
    feed(QByteArray(64, 'a'));
    feed(QByteArray(64, 'b'));
    // Two reports are pending. drain discards both, so a zero time-out read finds nothing, while
    // later input still arrives normally.
    backend->drain(h);
    quint8 report[hidReportSize];
    QCOMPARE(backend->read(h, report, 0), HidReadStatus::TimedOut);
    feed(QByteArray(64, 'c'));
    QCOMPARE(backend->read(h, report, 1000), HidReadStatus::Report);
    // 'c' at report[1] shows that neither drained report lingered.
    QCOMPARE(char(report[1]), 'c');
}

void TestHidrawBackend::writeSendsTheWholeReport()
{
    const HidHandle h = backend->open(processorPath, processorId);
    // report[0] stays 0 and the rest carry their own index, so any reordering shows.
    quint8 report[hidReportSize] = { 0 };
    for (int i = 1; i < hidReportSize; ++i)
        report[i] = quint8(i);
    QVERIFY(backend->write(h, report));
    char written[128];
    // The backend writes the whole buffer, the leading zero included, as a single write; the
    // larger receive buffer would catch any extra bytes.
    QCOMPARE(::read(feeder, written, sizeof written), ssize_t(hidReportSize));
    QCOMPARE(QByteArray(written, hidReportSize), QByteArray(reinterpret_cast<char *>(report), hidReportSize));
}

void TestHidrawBackend::wakeInterruptsAReader()
{
    const HidHandle h = backend->open(processorPath, processorId);
    // A wake with nobody waiting is kept for the next read.
    backend->wake(h);
    quint8 report[hidReportSize];
    // A wake sent while nobody is reading is kept, so this read returns Woken at once instead of
    // waiting 5000 ms.
    QCOMPARE(backend->read(h, report, 5000), HidReadStatus::Woken);

    std::atomic<int> result { -1 };
    std::atomic<pid_t> readerId { 0 };
    std::thread reader([&] {
        readerId = currentThreadId();
        result = int(backend->read(h, report, 5000));
    });
    QVERIFY(waitUntilBlocked(readerId));
    // Still -1, so the reader really is waiting and has not finished.
    QCOMPARE(result.load(), -1);
    backend->wake(h);
    reader.join();
    QCOMPARE(HidReadStatus(result.load()), HidReadStatus::Woken);
}

void TestHidrawBackend::closeReleasesABlockedReader()
{
    const HidHandle h = backend->open(processorPath, processorId);
    std::atomic<int> result { -1 };
    std::atomic<pid_t> readerId { 0 };
    QElapsedTimer elapsed;
    std::thread reader([&] {
        quint8 report[hidReportSize];
        readerId = currentThreadId();
        result = int(backend->read(h, report, 10000));
    });
    QVERIFY(waitUntilBlocked(readerId));
    elapsed.start();
    // A close from another thread wakes the blocked reader instead of letting it wait out the ten
    // seconds.
    backend->close(h);
    reader.join();
    // Ten seconds would mean the close waited for the reader's time-out.
    QVERIFY2(elapsed.elapsed() < 5000, "close waited for the reader's time-out");
    QCOMPARE(HidReadStatus(result.load()), HidReadStatus::Woken);
}

void TestHidrawBackend::closedHandleFails()
{
    const HidHandle h = backend->open(processorPath, processorId);
    // After close, every call on the handle is tolerated: read gives Failed, write gives false,
    // and a second close, drain and wake return without effect.
    backend->close(h);
    quint8 report[hidReportSize] = { 0 };
    QCOMPARE(backend->read(h, report, 10), HidReadStatus::Failed);
    QVERIFY(!backend->write(h, report));
    backend->close(h);
    backend->drain(h);
    backend->wake(h);
    // The number of a closed handle is not handed out again.
    const HidHandle again = backend->open(processorPath, processorId);
    // The new handle differs from the stale h.
    QVERIFY(again != invalidHidHandle && again != h);
}

void TestHidrawBackend::enumerationDescribesTheNodes()
{
    // enumerate calls the lister and turns each node into its path and identity.
    const QVector<HidDeviceInfo> list = backend->enumerate();
    QCOMPARE(list.size(), 1);
    QCOMPARE(list.first().path, processorPath);
    QVERIFY(list.first().id == processorId);
}

QTEST_GUILESS_MAIN(TestHidrawBackend)
#include "tst_hidrawbackend.moc"
