/*
 * Rules that turn udev's descriptions of hidraw nodes into the link's device list, without
 * touching libudev. devicePath names a node after its USB interface or HID device, info adds the
 * vendor, product and release, describe drops nameless and repeated paths and sorts the rest with
 * comparePaths, and find maps a path back to its node.
 */
#include "link/hidrawnode.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>

namespace {

// "BBBB:VVVV:PPPP.NNNN", the kernel's name of a HID device.
bool isHidDeviceName(const QString &name)
{
    // Four hex digits each for the first three fields, then a hex instance of any length, as in
    // "0003:0483:5750.0001".
    static const QRegularExpression pattern(
        QStringLiteral("^[0-9A-Fa-f]{4}:[0-9A-Fa-f]{4}:[0-9A-Fa-f]{4}\\.[0-9A-Fa-f]+$"));
    return pattern.match(name).hasMatch();
}

// "1-2.3:1.0": bus 1, ports 2.3, configuration 1, interface 0.
bool isUsbInterfaceName(const QString &name)
{
    // Matches "1-2.3:1.0" but not the bare USB device name "1-2.3", which lacks the configuration
    // and interface part.
    static const QRegularExpression pattern(QStringLiteral("^\\d+-\\d+(\\.\\d+)*:\\d+\\.\\d+$"));
    return pattern.match(name).hasMatch();
}

quint16 parseHex(const QString &text, bool *ok)
{
    // Trimming drops the newline sysfs text ends with. A value above 0xFFFF, such as "10000",
    // reports failure through ok.
    const uint value = text.trimmed().toUInt(ok, 16);
    if (*ok && value > 0xFFFF)
        *ok = false;
    return quint16(value);
}

} // namespace

QString HidrawNode::devicePath(const QString &sysPath)
{
    const QStringList parts = sysPath.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // The search runs from the end so the HID device nearest the node wins. For
    // ".../1-2.3/1-2.3:1.0/0003:0483:5750.0001/hidraw/hidraw0" it stops at "0003:0483:5750.0001"
    // and returns the part before it, "1-2.3:1.0".
    for (int i = parts.size() - 1; i >= 0; --i) {
        if (!isHidDeviceName(parts[i]))
            continue;
        if (i > 0 && isUsbInterfaceName(parts[i - 1]))
            return parts[i - 1];
        // A HID device with no USB interface directly above it is named after itself.
        return parts[i];
    }
    return QString();
}

HidDeviceInfo HidrawNode::info() const
{
    HidDeviceInfo result;
    result.path = devicePath(sysPath);
    bool vendorOk = false;
    bool productOk = false;
    bool releaseOk = false;
    const quint16 vendor = parseHex(usbVendor, &vendorOk);
    const quint16 product = parseHex(usbProduct, &productOk);
    const quint16 release = parseHex(usbRelease, &releaseOk);
    // The USB identity needs all three fields; one missing or malformed field falls back to the
    // HID ID.
    if (vendorOk && productOk && releaseOk) {
        result.id = { vendor, product, release };
        return result;
    }
    // Not on USB (or sysfs unreadable): take vendor and product from the HID ID; there is no
    // release number, so such a device never matches a USB identity.
    const QStringList fields = hidId.split(QLatin1Char(':'));
    // For "0003:00000483:00005750" fields 1 and 2 give 0x0483 and 0x5750. A field that fails to
    // parse or exceeds 0xFFFF leaves the id unset.
    if (fields.size() == 3) {
        bool ok1 = false;
        bool ok2 = false;
        const uint v = fields[1].toUInt(&ok1, 16);
        const uint p = fields[2].toUInt(&ok2, 16);
        if (ok1 && ok2 && v <= 0xFFFF && p <= 0xFFFF)
            result.id = { quint16(v), quint16(p), 0 };
    }
    return result;
}

int HidrawNode::comparePaths(const QString &a, const QString &b)
{
    int i = 0;
    int j = 0;
    while (i < a.size() && j < b.size()) {
        // Runs of digits compare by value: "1-2" against "1-10" compares 2 with 10, so "1-2" comes
        // first.
        if (a[i].isDigit() && b[j].isDigit()) {
            int ei = i;
            int ej = j;
            while (ei < a.size() && a[ei].isDigit())
                ++ei;
            while (ej < b.size() && b[ej].isDigit())
                ++ej;
            const qulonglong na = a.midRef(i, ei - i).toULongLong();
            const qulonglong nb = b.midRef(j, ej - j).toULongLong();
            if (na != nb)
                return na < nb ? -1 : 1;
            i = ei;
            j = ej;
            continue;
        }
        if (a[i] != b[j])
            return a[i] < b[j] ? -1 : 1;
        ++i;
        ++j;
    }
    // When one string runs out first, the shorter one sorts first.
    if (i < a.size())
        return 1;
    if (j < b.size())
        return -1;
    // Strings equal by value but not in text, such as "01" and "1", fall back to plain comparison,
    // so zero means identical.
    return QString::compare(a, b);
}

QVector<HidDeviceInfo> HidrawNode::describe(const QVector<HidrawNode> &nodes)
{
    QVector<HidDeviceInfo> result;
    for (const HidrawNode &node : nodes) {
        const HidDeviceInfo info = node.info();
        // Nodes whose sysfs path holds no HID device are left out.
        if (info.path.isEmpty())
            continue;
        // Several hidraw nodes of one USB interface share a path; only the first in input order is
        // kept.
        const bool seen = std::any_of(result.cbegin(), result.cend(),
                                      [&](const HidDeviceInfo &d) { return d.path == info.path; });
        if (!seen)
            result.append(info);
    }
    std::stable_sort(result.begin(), result.end(), [](const HidDeviceInfo &a, const HidDeviceInfo &b) {
        return comparePaths(a.path, b.path) < 0;
    });
    return result;
}

const HidrawNode *HidrawNode::find(const QVector<HidrawNode> &nodes, const QString &path)
{
    // An empty path would otherwise match any node whose sysfs path holds no HID device.
    if (path.isEmpty())
        return nullptr;
    for (const HidrawNode &node : nodes) {
        // The returned pointer points into `nodes` and is valid only while that vector stays alive
        // and unchanged.
        if (devicePath(node.sysPath) == path)
            return &node;
    }
    return nullptr;
}
