#include "hidrawmonitor.h"

#include "hidrawnode.h"

#include <QSocketNotifier>

#include <libudev.h>

#include <cstring>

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
    if (notifier)
        return true;
    if (!context)
        context = udev_new();
    if (!context)
        return false;
    monitor = udev_monitor_new_from_netlink(context, "udev");
    if (!monitor)
        return false;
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
        const char *action = udev_device_get_action(device);
        const QString path = HidrawNode::devicePath(QString::fromUtf8(udev_device_get_syspath(device)));
        udev_device_unref(device);
        if (path.isEmpty() || !action)
            continue;
        if (std::strcmp(action, "add") == 0)
            emit arrived(path);
        else if (std::strcmp(action, "remove") == 0)
            emit removed(path);
    }
}
