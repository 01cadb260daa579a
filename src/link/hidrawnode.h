#pragma once

// One hidraw device as udev describes it, and the rules that turn such descriptions into the
// link's device list. Kept apart from libudev so that the rules can be checked on fixture data.

#include "link/hidbackend.h"

#include <QString>
#include <QVector>

struct HidrawNode {
    QString sysPath;        // the hidraw device's sysfs path (its DEVPATH under /sys)
    QString devNode;        // "/dev/hidrawN"; empty in a removal notice
    QString hidId;          // HID_ID of the HID parent, "BBBB:VVVVVVVV:PPPPPPPP"
    QString usbVendor;      // idVendor, idProduct and bcdDevice of the USB device above it, as
    QString usbProduct;     // sysfs gives them ("0483"); empty when the HID device is not on USB
    QString usbRelease;

    // The device path the link uses for this node: the name of the USB interface that carries
    // it ("1-2.3:1.0"), which stays the same while the device restarts on the same port and can
    // be read off the sysfs path alone, also when the device has already gone. A HID device
    // that is not on USB is named after its HID device ("0005:046D:B01A.0007"). Empty when the
    // path holds no HID device.
    static QString devicePath(const QString &sysPath);

    HidDeviceInfo info() const;

    // The nodes as the enumeration reports them: sorted by path (numbers in numeric order, so
    // "1-2" comes before "1-10"), each path once, nodes without a path left out.
    static QVector<HidDeviceInfo> describe(const QVector<HidrawNode> &nodes);
    // The node that carries `path`, or nullptr.
    static const HidrawNode *find(const QVector<HidrawNode> &nodes, const QString &path);
    // Path order of describe(): negative, zero or positive.
    static int comparePaths(const QString &a, const QString &b);
};
