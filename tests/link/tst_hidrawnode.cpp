// How udev's descriptions of hidraw devices become the device list: paths, identities, order.
// The fixtures are the sysfs paths and attributes udev reports for real devices.

#include "link/hidrawnode.h"

#include <QtTest>

namespace {

// A processor behind a hub; its interface component is "1-2.3:1.0".
const char processorSysPath[] =
    "/sys/devices/pci0000:00/0000:00:14.0/usb1/1-2/1-2.3/1-2.3:1.0/0003:0483:5750.0004/hidraw/hidraw3";

// Every node shares the same HID directory name and hidId, so only the interface path and the
// release set them apart. Vendor and product end in a newline, as the rows below show is
// tolerated.
HidrawNode usbNode(const QString &interfacePath, const QString &release, const QString &node = QString())
{
    HidrawNode n;
    // interfacePath carries both the port directory and the interface directory, for example
    // "1-2/1-2:1.0".
    n.sysPath = QStringLiteral("/sys/devices/pci0000:00/0000:00:14.0/usb1/") + interfacePath
                + QStringLiteral("/0003:0483:5750.000A/hidraw/hidraw9");
    n.devNode = node.isEmpty() ? QStringLiteral("/dev/hidraw9") : node;
    n.hidId = QStringLiteral("0003:00000483:00005750");
    n.usbVendor = QStringLiteral("0483\n");
    n.usbProduct = QStringLiteral("5750\n");
    n.usbRelease = release;
    return n;
}

} // namespace

// Lets HidDeviceId serve as a QTest data column.
Q_DECLARE_METATYPE(HidDeviceId)

class TestHidrawNode : public QObject {
    Q_OBJECT

private slots:
    void devicePath_data();
    void devicePath();
    void identity_data();
    void identity();
    void describeSortsAndKeepsEachPathOnce();
    void findResolvesThePath();
};

void TestHidrawNode::devicePath_data()
{
    QTest::addColumn<QString>("sysPath");
    QTest::addColumn<QString>("path");

    // The path is the last USB interface component, however deep the hub chain.
    QTest::newRow("behind a hub") << QString::fromLatin1(processorSysPath) << "1-2.3:1.0";
    QTest::newRow("root port, second interface")
        << "/sys/devices/pci0000:00/0000:00:14.0/usb3/3-1/3-1:1.1/0003:0483:5750.0011/hidraw/hidraw0"
        << "3-1:1.1";
    // Removal notices carry the path of a device that no longer exists; nothing is read from it.
    QTest::newRow("devpath without /sys")
        << "/devices/pci0000:00/0000:00:14.0/usb1/1-2/1-2.3/1-2.3:1.0/0003:0483:5750.0005/hidraw/hidraw3"
        << "1-2.3:1.0";
    // With no USB interface in the path, the HID device directory name serves as the path.
    QTest::newRow("bluetooth")
        << "/sys/devices/virtual/misc/uhid/0005:046D:B01A.0007/hidraw/hidraw5" << "0005:046D:B01A.0007";
    QTest::newRow("i2c touchpad")
        << "/sys/devices/pci0000:00/0000:00:15.1/i2c_designware.1/i2c-2/i2c-ELAN0001:00/0018:04F3:3140.0002/hidraw/hidraw1"
        << "0018:04F3:3140.0002";
    // A path with no HID device directory, or none at all, gives an empty path.
    QTest::newRow("no HID device") << "/sys/devices/virtual/misc/uhid" << "";
    QTest::newRow("empty") << "" << "";
}

void TestHidrawNode::devicePath()
{
    QFETCH(QString, sysPath);
    QFETCH(QString, path);
    QCOMPARE(HidrawNode::devicePath(sysPath), path);
}

void TestHidrawNode::identity_data()
{
    QTest::addColumn<QString>("vendor");
    QTest::addColumn<QString>("product");
    QTest::addColumn<QString>("release");
    QTest::addColumn<QString>("hidId");
    QTest::addColumn<HidDeviceId>("id");

    // Newlines after the hex fields are ignored.
    QTest::newRow("usb attributes") << "0483\n" << "5750\n" << "0200\n" << "0003:00000483:00005750"
                                    << HidDeviceId { 0x0483, 0x5750, 0x0200 };
    QTest::newRow("other release") << "0483" << "5750" << "0101" << "" << HidDeviceId { 0x0483, 0x5750, 0x0101 };
    // With no USB attributes, vendor and product come from the second and third fields of hidId,
    // and the release is 0.
    QTest::newRow("not on usb: no release") << "" << "" << "" << "0005:0000046D:0000B01A"
                                            << HidDeviceId { 0x046D, 0xB01A, 0 };
    // If only the release cannot be read, vendor and product still come from the USB attributes
    // and the release is 0.
    QTest::newRow("unreadable release") << "0483" << "5750" << "" << "0003:00000483:00005750"
                                        << HidDeviceId { 0x0483, 0x5750, 0 };
    // The vendor cannot be parsed and hidId cannot be parsed either, so the whole identity stays
    // default.
    QTest::newRow("garbage") << "zz" << "5750" << "0200" << "nonsense" << HidDeviceId {};
    // 0x10483 does not fit in 16 bits, so the whole identity is rejected, not cut down.
    QTest::newRow("out of range") << "10483" << "5750" << "0200" << "" << HidDeviceId {};
}

void TestHidrawNode::identity()
{
    QFETCH(QString, vendor);
    QFETCH(QString, product);
    QFETCH(QString, release);
    QFETCH(QString, hidId);
    QFETCH(HidDeviceId, id);

    HidrawNode node;
    node.sysPath = QString::fromLatin1(processorSysPath);
    node.usbVendor = vendor;
    node.usbProduct = product;
    node.usbRelease = release;
    node.hidId = hidId;
    const HidDeviceInfo info = node.info();
    // The path depends only on sysPath, whatever the attributes hold.
    QCOMPARE(info.path, QStringLiteral("1-2.3:1.0"));
    QCOMPARE(info.id.vendorId, id.vendorId);
    QCOMPARE(info.id.productId, id.productId);
    QCOMPARE(info.id.releaseNumber, id.releaseNumber);
}

void TestHidrawNode::describeSortsAndKeepsEachPathOnce()
{
    // A node with no HID device directory has no path and is left out of the list.
    HidrawNode orphan;
    orphan.sysPath = QStringLiteral("/sys/devices/virtual/misc/uhid");
    const QVector<HidrawNode> nodes = {
        usbNode(QStringLiteral("1-10/1-10:1.0"), QStringLiteral("0200")),
        usbNode(QStringLiteral("1-2/1-2:1.0"), QStringLiteral("0200"), QStringLiteral("/dev/hidraw2")),
        orphan,
        usbNode(QStringLiteral("1-2/1-2:1.0"), QStringLiteral("0200"), QStringLiteral("/dev/hidraw7")),
        usbNode(QStringLiteral("2-1/2-1:1.0"), QStringLiteral("0101")),
        usbNode(QStringLiteral("1-9/1-9:1.0"), QStringLiteral("0200")),
    };
    const QVector<HidDeviceInfo> list = HidrawNode::describe(nodes);
    QStringList paths;
    for (const HidDeviceInfo &info : list)
        paths << info.path;
    // The order is numeric, so 1-9 comes before 1-10. 1-2:1.0 appears once although two nodes
    // share it, and the orphan is gone.
    QCOMPARE(paths, QStringList({ "1-2:1.0", "1-9:1.0", "1-10:1.0", "2-1:1.0" }));
    // The last entry, 2-1:1.0, keeps its own release of 0x0101, so each identity stays with its
    // path through the sort.
    QCOMPARE(list.last().id.releaseNumber, quint16(0x0101));

    // Numbers are compared piece by piece: port 3 comes before 10, and interface 1.1 comes after
    // 1.0.
    QVERIFY(HidrawNode::comparePaths(QStringLiteral("1-2.3:1.0"), QStringLiteral("1-2.10:1.0")) < 0);
    QVERIFY(HidrawNode::comparePaths(QStringLiteral("1-2:1.1"), QStringLiteral("1-2:1.0")) > 0);
    QCOMPARE(HidrawNode::comparePaths(QStringLiteral("3-1:1.0"), QStringLiteral("3-1:1.0")), 0);
}

void TestHidrawNode::findResolvesThePath()
{
    const QVector<HidrawNode> nodes = {
        usbNode(QStringLiteral("1-2/1-2:1.0"), QStringLiteral("0200"), QStringLiteral("/dev/hidraw2")),
        usbNode(QStringLiteral("1-3/1-3:1.0"), QStringLiteral("0200"), QStringLiteral("/dev/hidraw4")),
    };
    // Matches on the derived path and returns a pointer into nodes, or null.
    const HidrawNode *node = HidrawNode::find(nodes, QStringLiteral("1-3:1.0"));
    QVERIFY(node);
    QCOMPARE(node->devNode, QStringLiteral("/dev/hidraw4"));
    QVERIFY(!HidrawNode::find(nodes, QStringLiteral("1-4:1.0")));
    // An empty path matches nothing.
    QVERIFY(!HidrawNode::find(nodes, QString()));
}

QTEST_GUILESS_MAIN(TestHidrawNode)
#include "tst_hidrawnode.moc"
