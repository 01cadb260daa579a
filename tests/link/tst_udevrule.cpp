// The udev rule that packaging installs, read as udev reads it and matched against device chains
// as udev reports them: the processor's hidraw node, and only that, gets the seat user's access.

#include "link/transportstate.h"

#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QtTest>

#include <algorithm>
#include <optional>

namespace {

// One device of a chain as udev reports it: devtype is what ENV{DEVTYPE} reads, and attributes are
// what ATTR and ATTRS read.
struct SysDevice {
    QString subsystem;
    QString kernel;
    QString devtype;
    QMap<QString, QString> attributes;
};
// The device of the event first, then its parents up to the root.
using Chain = QVector<SysDevice>;

// One item of a rule line. name is the key, such as "ATTRS". attribute is the part in braces, such
// as "idVendor", or empty. op is one of the six operators readRules accepts. value is the quoted
// text without its quotes.
struct Key {
    QString name;
    QString attribute;
    QString op;
    QString value;
};

// Matches the whole string, because the pattern is anchored at both ends: "hidraw*" matches
// "hidraw3" but not "xhidraw3".
bool globMatches(const QString &pattern, const QString &text)
{
    return QRegularExpression(QRegularExpression::anchoredPattern(QRegularExpression::wildcardToRegularExpression(pattern)))
        .match(text)
        .hasMatch();
}

// Keys that look at one device: the event's own (SUBSYSTEM, KERNEL, ATTR, ENV{DEVTYPE}) or, for
// the parent keys, the one device of the chain that all of them must match together.
std::optional<QString> valueOf(const Key &key, const SysDevice &device, bool parentKey)
{
    // The parent keys are the own keys with a trailing S, so "ATTRS" is looked up as "ATTR" on
    // whichever device of the chain is being tried.
    const QString name = parentKey ? key.name.chopped(1) : key.name;
    if (name == QLatin1String("SUBSYSTEM"))
        return device.subsystem;
    if (name == QLatin1String("KERNEL"))
        return device.kernel;
    if (name == QLatin1String("ATTR"))
        return device.attributes.value(key.attribute);
    // ENV{DEVTYPE} is read only for the event's own device. Any other ENV name falls through to
    // nullopt.
    if (!parentKey && key.name == QLatin1String("ENV") && key.attribute == QLatin1String("DEVTYPE"))
        return device.devtype;
    return std::nullopt;
}

// Only these three names are tried across the chain; every other comparison key applies to the
// event's device alone.
bool isParentKey(const Key &key)
{
    return key.name == QLatin1String("SUBSYSTEMS") || key.name == QLatin1String("KERNELS")
           || key.name == QLatin1String("ATTRS");
}

bool keyMatches(const Key &key, const SysDevice &device, bool parentKey)
{
    const std::optional<QString> value = valueOf(key, device, parentKey);
    // A key outside valueOf's set stops the test at once, so a rule that gains a new key cannot
    // pass or fail by accident.
    if (!value)
        qFatal("the rule uses a key this test does not know: %s", qPrintable(key.name));
    // "==" passes on a glob match. Any other operator, which here is always "!=", passes on a
    // mismatch, because the two booleans must be equal.
    return globMatches(key.value, *value) == (key.op == QLatin1String("=="));
}

// The tags the rules give the device at the head of `chain`.
QStringList tagsOf(const QVector<QVector<Key>> &rules, const Chain &chain)
{
    QStringList tags;
    // Each rule line is judged on its own, and the tags of every matching line are collected. Two
    // matching lines that tag the same name give that tag twice.
    for (const QVector<Key> &rule : rules) {
        QVector<Key> own, parents, assignments;
        for (const Key &key : rule) {
            // Anything but "==" and "!=" counts as an assignment ("=", "+=", "-=", ":="). Of
            // those, only TAG is looked at below.
            if (key.op != QLatin1String("==") && key.op != QLatin1String("!="))
                assignments << key;
            else
                (isParentKey(key) ? parents : own) << key;
        }
        const auto all = [](const QVector<Key> &keys, const SysDevice &device, bool parentKeys) {
            return std::all_of(keys.begin(), keys.end(),
                               [&](const Key &key) { return keyMatches(key, device, parentKeys); });
        };
        // All own keys must match the chain's first device, the one the event is about.
        if (!all(own, chain.first(), false))
            continue;
        // All parent keys must match together on one single device, which may be the event's
        // device itself. A rule without parent keys skips this check.
        if (!parents.isEmpty()
            && std::none_of(chain.begin(), chain.end(), [&](const SysDevice &d) { return all(parents, d, true); }))
            continue;
        // The value is taken whatever the operator, so TAG+="uaccess" and TAG="uaccess" both give
        // the tag.
        for (const Key &key : assignments) {
            if (key.name == QLatin1String("TAG"))
                tags << key.value;
        }
    }
    return tags;
}

// Blank lines and lines starting with # are skipped. Every other line must be covered, item after
// item, by key, operator and quoted value, or the test aborts.
QVector<QVector<Key>> readRules(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        qFatal("cannot read %s", qPrintable(path));
    // The alternation lists the two-character operators before "=", so "==" is never read as "="
    // followed by a stray "=".
    static const QRegularExpression keyPattern(
        QStringLiteral("\\s*([A-Z_]+)(?:\\{([^}]*)\\})?\\s*(==|!=|\\+=|-=|:=|=)\\s*\"([^\"]*)\"\\s*(?:,|$)"));
    QVector<QVector<Key>> rules;
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        if (line.trimmed().isEmpty() || line.trimmed().startsWith(QLatin1Char('#')))
            continue;
        QVector<Key> rule;
        int at = 0;
        // Each match is anchored at the position `at`, so text between items that fits no key
        // aborts the test instead of being passed over. `at` then moves past the comma or to the
        // line's end.
        while (at < line.size()) {
            const QRegularExpressionMatch m = keyPattern.match(line, at, QRegularExpression::NormalMatch,
                                                               QRegularExpression::AnchoredMatchOption);
            if (!m.hasMatch())
                qFatal("cannot read the rule line: %s", qPrintable(line));
            rule.append({ m.captured(1), m.captured(2), m.captured(3), m.captured(4) });
            at = m.capturedEnd();
        }
        rules << rule;
    }
    return rules;
}

// Four zero-padded hex digits: 0x46d gives "046d", or "046D" when upper is set. The USB attributes
// use the lower-case form and the hid kernel name the upper-case one.
QString hex(int value, bool upper)
{
    const QString text = QStringLiteral("%1").arg(value, 4, 16, QLatin1Char('0'));
    return upper ? text.toUpper() : text;
}

SysDevice usbDevice(const QString &kernel, int vendor, int product, int release)
{
    return { QStringLiteral("usb"), kernel, QStringLiteral("usb_device"),
             { { QStringLiteral("idVendor"), hex(vendor, false) },
               { QStringLiteral("idProduct"), hex(product, false) },
               { QStringLiteral("bcdDevice"), hex(release, false) } } };
}

SysDevice usbInterface(const QString &kernel)
{
    return { QStringLiteral("usb"), kernel, QStringLiteral("usb_interface"),
             { { QStringLiteral("bInterfaceClass"), QStringLiteral("03") } } };
}

// The kernel name is bus:vendor:product.number. For example, bus 3, vendor 0x046D, product 0xC31C
// and number 9 give "0003:046D:C31C.0009".
SysDevice hidDevice(int bus, int vendor, int product, int number)
{
    return { QStringLiteral("hid"),
             QStringLiteral("%1:%2:%3.%4").arg(hex(bus, true), hex(vendor, true), hex(product, true), hex(number, true)),
             QString(), {} };
}

SysDevice hidraw(int number)
{
    return { QStringLiteral("hidraw"), QStringLiteral("hidraw%1").arg(number), QString(), {} };
}

// The top of every chain. It has no attributes, so any ATTRS key fails on it.
const SysDevice root { QStringLiteral("pci"), QStringLiteral("0000:00:14.0"), QString(), {} };

} // namespace

// Lets a QTest data row carry a whole Chain.
Q_DECLARE_METATYPE(Chain)

class TestUdevRule : public QObject {
    Q_OBJECT

private slots:
    void access_data();
    void access();
};

// The processor and the loader share vendor and product and differ only in bcdDevice, and both
// must be granted. The refused rows reuse those numbers on other nodes of the same device, put the
// processor only among a keyboard's parents, or move the hidraw node to another bus.
void TestUdevRule::access_data()
{
    QTest::addColumn<Chain>("chain");
    QTest::addColumn<bool>("granted");

    // The bus field of the hid kernel name. The Bluetooth row puts 0x0005 there instead.
    const int usb = 0x0003;
    const int vendor = usbVendorId;
    const int product = usbProductId;
    const SysDevice processor = usbDevice(QStringLiteral("1-1"), vendor, product, usbVersionNumber);
    // The same USB identity with release 0x0100 in place of the processor's own release number.
    const SysDevice loader = usbDevice(QStringLiteral("1-1"), vendor, product, 0x0100);
    const SysDevice processorInterface = usbInterface(QStringLiteral("1-1:1.0"));

    QTest::newRow("the processor's hidraw node")
        << Chain { hidraw(3), hidDevice(usb, vendor, product, 7), processorInterface, processor, root } << true;
    QTest::newRow("the loader's hidraw node")
        << Chain { hidraw(4), hidDevice(usb, vendor, product, 8), processorInterface, loader, root } << true;
    QTest::newRow("the processor's USB device node") << Chain { processor, root } << false;
    QTest::newRow("the processor's USB interface") << Chain { processorInterface, processor, root } << false;
    QTest::newRow("a keyboard attached behind the processor")
        << Chain { hidraw(5), hidDevice(usb, 0x046D, 0xC31C, 9), usbInterface(QStringLiteral("1-1.2:1.0")),
                   usbDevice(QStringLiteral("1-1.2"), 0x046D, 0xC31C, 0x0110), processor, root }
        << false;
    QTest::newRow("the same numbers over Bluetooth")
        << Chain { hidraw(6), hidDevice(0x0005, vendor, product, 10),
                   SysDevice { QStringLiteral("bluetooth"), QStringLiteral("hci0:12"), QString(), {} }, root }
        << false;
}

void TestUdevRule::access()
{
    QFETCH(Chain, chain);
    QFETCH(bool, granted);
    // The rule file is read anew for each row, from the path the macro gives.
    const QVector<QVector<Key>> rules = readRules(QStringLiteral(TARSEL_UDEV_RULE));
    // An empty parse would let every row that expects no access pass, so at least one rule line is
    // required.
    QVERIFY(!rules.isEmpty());
    QCOMPARE(tagsOf(rules, chain).contains(QStringLiteral("uaccess")), granted);
}

QTEST_GUILESS_MAIN(TestUdevRule)
#include "tst_udevrule.moc"
