// Finding, opening, locking, closing and reopening the processor, against a fake set of devices
// behind the HID seam.

#include "link/hid_usbtool.h"
#include "link/steadylinkclock.h"
#include "link/transportstate.h"
#include "model/devicemodel.h"
#include "simulator/simulatedhidbackend.h"
#include "blockedthread.h"

#include <QElapsedTimer>
#include <QSettings>
#include <QSignalSpy>
#include <QtTest>

#include <atomic>
#include <thread>

namespace {

// The paths as the backend reports them; init adds them in the order second, oldRelease, keyboard,
// first, so a sorted result has to come from the tool and not from the order they were added.
const QString first = QStringLiteral("1-1:1.0");
const QString second = QStringLiteral("1-4:1.0");
const QString oldRelease = QStringLiteral("1-2:1.0");
const QString keyboard = QStringLiteral("1-3:1.0");

// Each call builds a fresh QSettings on the same organization and application, so a value written
// through one is read by the next; this is how a test plays a second program instance.
QSettings usbSettings()
{
    return QSettings(QString::fromLatin1(settingsOrganization), QString::fromLatin1(settingsAppUsb));
}

// The "Path" key is the lock, holding the path an instance has open. An empty result means no
// instance holds a path.
QString lockedPath()
{
    return usbSettings().value(QStringLiteral("Path")).toString();
}

// Writing the key as if another instance held the path makes the tool under test treat that path
// as taken.
void lockAsAnotherInstance(const QString &path)
{
    usbSettings().setValue(QStringLiteral("Path"), path);
}

} // namespace

class TestHidUsbTool : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void findsEveryProcessorInOrder();
    void noProcessorResetsTheSettings();
    void autoOpenTakesTheFirstUsablePath();
    void autoOpenSkipsALockedPath();
    void lockedPathOpensAfterTheOtherInstanceLetsGo();
    void openPathRefusesALockedPath();
    void openPathRefusesAnotherDevice();
    void keptPathOfAnotherDeviceIsNotOpened();
    void findClosesAnOpenHandle();
    void closeOnAClosedDevice();
    void closeReleasesTheDevice();
    void reopenTakesTheChosenPath();
    void reopenWithoutAListFails_data();
    void reopenWithoutAListFails();
    void reopenAfterTheLoaderRestart();
    void closeWhileAReaderIsBlockedReturnsAtOnce();
    void notices();

private:
    // Rebuilt for every test function in init. The tool reaches it only through setHidBackend, and
    // cleanup detaches it before it is destroyed.
    std::unique_ptr<SimulatedHidBackend> backend;
    // One tool serves the whole run. The state it works on lives in shared globals
    // (currentDevicePath, deviceOpen, the handles), so init resets those by hand.
    HID_UsbTool tool;
};

void TestHidUsbTool::init()
{
    // Clearing first means no lock or other key carries over from the previous test function.
    usbSettings().clear();
    backend = std::make_unique<SimulatedHidBackend>();
    // Besides two processors, the set holds a processor added with an explicit identity of another
    // release and a foreign keyboard, so the tests can see which devices the identity check
    // filters out.
    backend->addProcessor(second);
    backend->addProcessor(oldRelease, HidDeviceId { 0x0483, 0x5750, 0x0101 });
    backend->addForeignDevice(keyboard, HidDeviceId { 0x046D, 0xC31C, 0x0110 });
    backend->addProcessor(first);
    setHidBackend(backend.get());
    // These globals persist across test functions and are not reset by the tool, so each one
    // starts from empty here.
    currentDevicePath.clear();
    foundDevicePaths.clear();
    upgradeDevicePaths.clear();
    upgradeDeviceIndex = 0;
}

void TestHidUsbTool::cleanup()
{
    // Closing first releases the handle and the lock while the backend still exists. Only then is
    // the backend detached and destroyed, so no call is made into a freed object.
    tool.CloseUsbDevice();
    setHidBackend(nullptr);
    backend.reset();
}

void TestHidUsbTool::findsEveryProcessorInOrder()
{
    QVERIFY(tool.FindUsbDevices());
    // Only the two processors with the required identity appear, sorted even though second was
    // added first; finding lists devices and opens none of them.
    QCOMPARE(foundDevicePaths, QStringList({ first, second }));
    QVERIFY(!deviceOpen);
}

void TestHidUsbTool::noProcessorResetsTheSettings()
{
    backend->unplug(first);
    backend->unplug(second);
    lockAsAnotherInstance(first);
    usbSettings().setValue(QStringLiteral("Other"), 1);

    // With no processor present, the find fails and resets the settings. Both "Path" and "Other"
    // go, and only a single "Name" entry is written back.
    QVERIFY(!tool.FindUsbDevices());
    QVERIFY(foundDevicePaths.isEmpty());
    QVERIFY(!deviceOpen);
    QSettings settings(QString::fromLatin1(settingsOrganization), QString::fromLatin1(settingsAppUsb));
    QCOMPARE(settings.allKeys(), QStringList({ "Name" }));
    QCOMPARE(settings.value(QStringLiteral("Name")).toString(), QStringLiteral("Tarsel"));
    // With nothing found, AutoOpen fails and leaves currentDevicePath empty.
    QVERIFY(!tool.AutoOpenUsb());
    QVERIFY(currentDevicePath.isEmpty());
}

void TestHidUsbTool::autoOpenTakesTheFirstUsablePath()
{
    // AutoOpen takes the first path in sorted order, keeps it in currentDevicePath and writes it
    // to the settings as this instance's lock.
    QVERIFY(tool.AutoOpenUsb());
    QCOMPARE(currentDevicePath, first);
    QVERIFY(deviceOpen);
    QVERIFY(hidReadHandle != invalidHidHandle);
    // Reading and writing share one handle.
    QCOMPARE(hidReadHandle.load(), hidWriteHandle.load());
    QVERIFY(backend->isOpen(first));
    QCOMPARE(lockedPath(), first);
}

void TestHidUsbTool::autoOpenSkipsALockedPath()
{
    lockAsAnotherInstance(first);
    QVERIFY(tool.AutoOpenUsb());
    QCOMPARE(currentDevicePath, second);
    // An openCount of zero shows the locked path was skipped before any open, rather than opened
    // and then closed again.
    QCOMPARE(backend->openCount(first), 0);
}

void TestHidUsbTool::lockedPathOpensAfterTheOtherInstanceLetsGo()
{
    // With first locked and second unplugged, no usable path remains, so AutoOpen fails without
    // touching first.
    lockAsAnotherInstance(first);
    backend->unplug(second);
    QVERIFY(!tool.AutoOpenUsb());
    QCOMPARE(backend->openCount(first), 0);

    // Removing the key is how the other instance letting go looks. The same tool then succeeds
    // with no other reset.
    usbSettings().remove(QStringLiteral("Path"));
    QVERIFY(tool.AutoOpenUsb());
    QCOMPARE(currentDevicePath, first);
}

void TestHidUsbTool::openPathRefusesALockedPath()
{
    lockAsAnotherInstance(second);
    QVERIFY(!tool.OpenUsbPath(second));
    QCOMPARE(backend->openCount(second), 0);
    QVERIFY(!deviceOpen);
    QVERIFY(currentDevicePath.isEmpty());

    // A refused path leaves nothing behind, so the next path opens straight away.
    QVERIFY(tool.OpenUsbPath(first));
    QCOMPARE(currentDevicePath, first);
    // After a successful open, the first byte of the read buffer is 0.
    QCOMPARE(int(readReport[0]), 0);
}

void TestHidUsbTool::openPathRefusesAnotherDevice()
{
    // Arrival notices come for every HID device; a keyboard's path is no processor.
    QVERIFY(!tool.OpenUsbPath(keyboard));
    // oldRelease was added as a processor, but its identity alone sets it apart, and it is refused
    // just like the keyboard.
    QVERIFY(!tool.OpenUsbPath(oldRelease));
    QCOMPARE(backend->openCount(keyboard), 0);
    QCOMPARE(backend->openCount(oldRelease), 0);
    QVERIFY(!deviceOpen);
}

void TestHidUsbTool::keptPathOfAnotherDeviceIsNotOpened()
{
    // The path kept from an earlier connection now names the keyboard.
    currentDevicePath = keyboard;
    // OpenUsbDevice uses the kept currentDevicePath and does not search.
    QVERIFY(!tool.OpenUsbDevice());
    QVERIFY(!tool.AutoOpenUsb());
    QCOMPARE(backend->openCount(keyboard), 0);
    // No write reached the foreign device either.
    QCOMPARE(backend->writeCount(keyboard), 0);
    // The refused attempts clear the kept path. That is what lets the next AutoOpen enumerate
    // instead of retrying the keyboard.
    QVERIFY(currentDevicePath.isEmpty());
    // The next attempt searches afresh.
    QVERIFY(tool.AutoOpenUsb());
    QCOMPARE(currentDevicePath, first);
}

void TestHidUsbTool::findClosesAnOpenHandle()
{
    QVERIFY(tool.AutoOpenUsb());
    QVERIFY(backend->isOpen(first));
    // FindUsbDevices closes the open handle before enumerating, setting both handles back to
    // invalid and clearing deviceOpen.
    QVERIFY(tool.FindUsbDevices());
    QVERIFY(!backend->isOpen(first));
    QCOMPARE(hidReadHandle.load(), invalidHidHandle);
    QCOMPARE(hidWriteHandle.load(), invalidHidHandle);
    QVERIFY(!deviceOpen);
    // Neither the handle nor this instance's own lock is left behind: it opens again at once.
    QVERIFY(tool.AutoOpenUsb());
    QCOMPARE(currentDevicePath, first);
}

void TestHidUsbTool::closeOnAClosedDevice()
{
    // The flags are set by hand with no handle open. Close must still succeed, clear both flags
    // and remove the Path key, even one written in another instance's name.
    deviceConnected = true;
    deviceOpen = true;
    lockAsAnotherInstance(first);
    QVERIFY(tool.CloseUsbDevice());
    QVERIFY(!deviceConnected);
    QVERIFY(!deviceOpen);
    QVERIFY(lockedPath().isEmpty());
    QVERIFY(!usbSettings().contains(QStringLiteral("Path")));
}

void TestHidUsbTool::closeReleasesTheDevice()
{
    QVERIFY(tool.AutoOpenUsb());
    deviceConnected = true;
    // The test expects the "CloseUSB" debug line and keeps it out of the output; if it is not
    // printed, the test fails.
    QTest::ignoreMessage(QtDebugMsg, "CloseUSB");
    QVERIFY(tool.CloseUsbDevice());
    QVERIFY(!backend->isOpen(first));
    QCOMPARE(hidReadHandle.load(), invalidHidHandle);
    QVERIFY(!deviceConnected);
    QVERIFY(!deviceOpen);
    QVERIFY(!usbSettings().contains(QStringLiteral("Path")));
    // The path stays for the next connection.
    QCOMPARE(currentDevicePath, first);
}

void TestHidUsbTool::reopenTakesTheChosenPath()
{
    // ReOpen takes the path at upgradeDeviceIndex in upgradeDevicePaths. Index 1 here picks
    // second, not the first that is currently open.
    upgradeDevicePaths = QStringList({ first, second });
    upgradeDeviceIndex = 1;
    currentDevicePath = first;
    // Opens first through the kept currentDevicePath, so the reopen has a handle to close.
    QVERIFY(tool.OpenUsbDevice());
    QVERIFY(tool.ReOpenUsbDevice());
    QCOMPARE(currentDevicePath, second);
    QVERIFY(backend->isOpen(second));
    QVERIFY(!backend->isOpen(first));
    QVERIFY(deviceOpen);
    // The lock moves to the newly opened path.
    QCOMPARE(lockedPath(), second);
}

void TestHidUsbTool::reopenWithoutAListFails_data()
{
    QTest::addColumn<QStringList>("paths");
    QTest::addColumn<int>("index");

    // The three ways the index can miss the list: an empty list, an index equal to the size, and a
    // negative index.
    QTest::newRow("empty list") << QStringList() << 0;
    QTest::newRow("index past the end") << QStringList({ first }) << 1;
    QTest::newRow("negative index") << QStringList({ first }) << -1;
}

void TestHidUsbTool::reopenWithoutAListFails()
{
    QFETCH(QStringList, paths);
    QFETCH(int, index);

    QVERIFY(tool.AutoOpenUsb());
    upgradeDevicePaths = paths;
    upgradeDeviceIndex = index;
    // Even when it fails, the reopen has already closed the handle on first, so the device is left
    // closed with invalid handles.
    QVERIFY(!tool.ReOpenUsbDevice());
    QVERIFY(!deviceOpen);
    QCOMPARE(hidReadHandle.load(), invalidHidHandle);
    QVERIFY(!backend->isOpen(first));
}

void TestHidUsbTool::reopenAfterTheLoaderRestart()
{
    upgradeDevicePaths = QStringList({ first });
    upgradeDeviceIndex = 0;
    QVERIFY(tool.AutoOpenUsb());
    const HidHandle before = hidReadHandle;
    // The device drops off and comes back under the same path, as it does when the loader
    // restarts.
    backend->unplug(first);
    quint8 report[hidReportSize] = { 0 };
    // A handle from before the unplug is dead, so writes through it fail; ReOpen must open a fresh
    // handle.
    QVERIFY(!hidBackend().write(before, report));
    backend->plug(first);
    QVERIFY(tool.ReOpenUsbDevice());
    QVERIFY(hidReadHandle != before);
    QVERIFY(hidBackend().write(hidWriteHandle, report));
    // Two opens of first: the AutoOpen and the reopen.
    QCOMPARE(backend->openCount(first), 2);
}

void TestHidUsbTool::closeWhileAReaderIsBlockedReturnsAtOnce()
{
    // Real time here: the point is that nobody waits out the reader's five seconds.
    SteadyLinkClock steady;
    // This backend runs on the steady clock so the blocked read takes real time; the fixture
    // backend is installed again at the end.
    SimulatedHidBackend realTime(&steady);
    realTime.addProcessor(first);
    setHidBackend(&realTime);
    QVERIFY(tool.AutoOpenUsb());

    std::atomic<int> result { -1 };
    std::atomic<pid_t> reader { 0 };
    // The worker records its thread id so the main thread can wait until the read is actually
    // blocked before it closes.
    std::thread worker([&] {
        quint8 report[hidReportSize];
        reader = currentThreadId();
        result = int(hidBackend().read(hidReadHandle, report, 5000));
    });
    // Without this wait, the close could land before the read started and the timing check would
    // prove nothing.
    QVERIFY(waitUntilBlocked(reader));
    QElapsedTimer elapsed;
    elapsed.start();
    QTest::ignoreMessage(QtDebugMsg, "CloseUSB");
    tool.CloseUsbDevice();
    worker.join();
    // 2500 ms is half the read's 5000 ms time-out.
    QVERIFY2(elapsed.elapsed() < 2500, "the close waited for the read's time-out");
    // The read ends as Woken, neither timing out nor failing.
    QCOMPARE(HidReadStatus(result.load()), HidReadStatus::Woken);
    QVERIFY(!deviceOpen);
    // Putting the fixture backend back means cleanup's close goes to a backend that still exists;
    // realTime is destroyed at the end of this scope.
    setHidBackend(backend.get());
}

void TestHidUsbTool::notices()
{
    // Notices are registered before the spies attach and before the device is opened.
    QVERIFY(tool.RegisterUsbNotify());
    QSignalSpy arrived(&hidBackend(), &HidBackend::deviceArrived);
    QSignalSpy removed(&hidBackend(), &HidBackend::deviceRemoved);
    QVERIFY(tool.AutoOpenUsb());
    backend->unplug(first);
    backend->plug(first);
    // One unplug and one plug give exactly one notice each, each carrying the device path.
    QCOMPARE(removed.count(), 1);
    QCOMPARE(removed.first().first().toString(), first);
    QCOMPARE(arrived.count(), 1);
    // The path of a notice is the path the enumeration gave.
    QCOMPARE(arrived.first().first().toString(), currentDevicePath);
}

QTEST_GUILESS_MAIN(TestHidUsbTool)
#include "tst_hid_usbtool.moc"
