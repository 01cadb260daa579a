#pragma once

#include "link/hidbackend.h"
#include "link/hidrawnode.h"

#include <QHash>
#include <QMutex>
#include <QPointer>

#include <functional>
#include <memory>

class HidrawMonitor;

// HID devices through the kernel's hidraw nodes, found with libudev. The device path is the USB
// interface's name (see HidrawNode::devicePath), resolved to its /dev/hidrawN node on every open.
class HidrawBackend : public HidBackend {
    Q_OBJECT
public:
    using NodeSource = std::function<QVector<HidrawNode>()>;

    // `nodes` lists the hidraw devices present; by default udev's list.
    explicit HidrawBackend(NodeSource nodes = NodeSource(), QObject *parent = nullptr);
    ~HidrawBackend() override;

    QVector<HidDeviceInfo> enumerate() override;
    HidHandle open(const QString &path, const HidDeviceId &required) override;
    void close(HidHandle handle) override;
    bool write(HidHandle handle, const quint8 *report) override;
    HidReadStatus read(HidHandle handle, quint8 *report, int timeoutMs) override;
    void drain(HidHandle handle) override;
    void wake(HidHandle handle) override;
    bool startMonitor() override;

private:
    struct OpenDevice;

    std::shared_ptr<OpenDevice> lookup(HidHandle handle);

    NodeSource nodeSource;
    QMutex devicesLock;     // guards `devices` and `nextHandle`
    QHash<HidHandle, std::shared_ptr<OpenDevice>> devices;
    HidHandle nextHandle = 1;
    QPointer<HidrawMonitor> monitor;
};
