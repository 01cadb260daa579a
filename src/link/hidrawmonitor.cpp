/*
 * Watches udev's netlink source for hidraw devices and turns each add or remove event into an
 * arrived or removed signal that carries the link's device path. start() must run first: it
 * creates the udev context and monitor, and a socket notifier then calls receive() whenever the
 * monitor's descriptor is readable.
 */
#include "link/hidrawmonitor.h"

#include "link/hidrawnode.h"

#include <QSocketNotifier>

#include <libudev.h>


HidrawMonitor::HidrawMonitor(QObject *parent)
    : QObject(parent)
{
}

HidrawMonitor::~HidrawMonitor()
{
    delete notifier;
    if (monitor)
        udev_monitor_unref(monitor);
    if (context)
        udev_unref(context);
}

bool HidrawMonitor::start()
{
    // A notifier exists only after a start that succeeded, so a second call does nothing and
    // returns true.
    if (notifier)
        return true;
    if (!context)
        context = udev_new();
    if (!context)
        return false;
    monitor = udev_monitor_new_from_netlink(context, "udev");
    if (!monitor)
        return false;
    // Only hidraw events pass the filter. If filtering or receiving cannot be enabled, the monitor
    // is released so that a later start builds a new one, while the context is kept.
    if (udev_monitor_filter_add_match_subsystem_devtype(monitor, "hidraw", nullptr) < 0
        || udev_monitor_enable_receiving(monitor) < 0) {
        udev_monitor_unref(monitor);
        monitor = nullptr;
        return false;
    }
    const int fd = udev_monitor_get_fd(monitor);
    if (fd < 0)
        return false;
    notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, &HidrawMonitor::receive);
    return true;
}

void HidrawMonitor::receive()
{
    // One notification may stand for several queued events; the socket is non-blocking.
    while (udev_device *device = udev_monitor_receive_device(monitor)) {
        // The action text belongs to the device: copy it before the device is released.
        const QByteArray action(udev_device_get_action(device));
        // The path comes from the sysfs path alone, which still names the device on removal, when
        // its node is already gone.
        const QString path = HidrawNode::devicePath(QString::fromUtf8(udev_device_get_syspath(device)));
        udev_device_unref(device);
        if (path.isEmpty())
            continue;
        // Other actions, such as "change", emit nothing.
        if (action == "add")
            emit arrived(path);
        else if (action == "remove")
            emit removed(path);
    }
}
