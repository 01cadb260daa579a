/*
 * Lists the hidraw devices through libudev. It creates a context, scans the hidraw subsystem, and
 * for each entry records its sys path and device node, the HID_ID property of its HID parent and
 * the vendor, product and release attributes of its USB device parent. Each udev object it creates
 * is held by a unique_ptr with UdevDeleter, so every return path unrefs it.
 */
#include "link/udevhidraw.h"

#include <libudev.h>

#include <memory>

namespace {

struct UdevDeleter {
    void operator()(udev *u) const { udev_unref(u); }
    void operator()(udev_enumerate *e) const { udev_enumerate_unref(e); }
    void operator()(udev_device *d) const { udev_device_unref(d); }
};

// udev answers null for an absent value; that becomes a null QString rather than a crash in
// fromUtf8.
QString text(const char *value)
{
    return value ? QString::fromUtf8(value) : QString();
}

} // namespace

QVector<HidrawNode> udevHidrawNodes()
{
    QVector<HidrawNode> nodes;
    std::unique_ptr<udev, UdevDeleter> context(udev_new());
    if (!context)
        return nodes;
    std::unique_ptr<udev_enumerate, UdevDeleter> scan(udev_enumerate_new(context.get()));
    // A failure anywhere in setting up the scan returns the list as it stands, which is still
    // empty here.
    if (!scan || udev_enumerate_add_match_subsystem(scan.get(), "hidraw") < 0
        || udev_enumerate_scan_devices(scan.get()) < 0)
        return nodes;

    udev_list_entry *entry = nullptr;
    udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(scan.get())) {
        std::unique_ptr<udev_device, UdevDeleter> device(
            udev_device_new_from_syspath(context.get(), udev_list_entry_get_name(entry)));
        // An entry whose device cannot be created is skipped; the rest are still listed.
        if (!device)
            continue;
        HidrawNode node;
        node.sysPath = text(udev_device_get_syspath(device.get()));
        node.devNode = text(udev_device_get_devnode(device.get()));
        // Parents belong to the child device; they are not released separately.
        if (udev_device *hid = udev_device_get_parent_with_subsystem_devtype(device.get(), "hid", nullptr))
            node.hidId = text(udev_device_get_property_value(hid, "HID_ID"));
        // A node without a USB parent is still listed, with its three USB fields left empty.
        if (udev_device *usb = udev_device_get_parent_with_subsystem_devtype(device.get(), "usb", "usb_device")) {
            node.usbVendor = text(udev_device_get_sysattr_value(usb, "idVendor"));
            node.usbProduct = text(udev_device_get_sysattr_value(usb, "idProduct"));
            node.usbRelease = text(udev_device_get_sysattr_value(usb, "bcdDevice"));
        }
        nodes.append(node);
    }
    return nodes;
}
