#pragma once

#include <QObject>
#include <QString>

class QSocketNotifier;
struct udev;
struct udev_monitor;

// Arrival and removal of hidraw devices, from udev's netlink source (so that udev has set the
// permissions by the time "add" arrives), read in the thread that created the monitor.
class HidrawMonitor : public QObject {
    Q_OBJECT
public:
    explicit HidrawMonitor(QObject *parent = nullptr);
    ~HidrawMonitor() override;

    bool start();

signals:
    void arrived(const QString &path);
    void removed(const QString &path);

private:
    void receive();

    udev *context = nullptr;
    udev_monitor *monitor = nullptr;
    QSocketNotifier *notifier = nullptr;
};
