#pragma once

// The one seam between the link and a HID device. HID_UsbTool and the communication worker talk
// only to this interface; the hidraw backend and the simulated processor stand behind it.
//
// Threads: enumerate, open, close, drain and startMonitor run in the GUI thread; write, read and
// wake may run in the worker thread at the same time as close. close wakes a reader that is
// blocked on the same handle and returns only after that reader has left the device, so a
// handle is never used after it has been closed. A closed handle's number is never given out
// again; using it afterwards fails cleanly.

#include <QObject>
#include <QString>
#include <QVector>

using HidHandle = int;
constexpr HidHandle invalidHidHandle = -1;

// A report as the link sees it: report ID 0, then the 64 data bytes of the HID report.
constexpr int hidReportSize = 65;
constexpr int hidReportDataSize = 64;

struct HidDeviceId {
    quint16 vendorId = 0;
    quint16 productId = 0;
    quint16 releaseNumber = 0;     // bcdDevice of the USB device

    bool operator==(const HidDeviceId &other) const
    {
        return vendorId == other.vendorId && productId == other.productId
               && releaseNumber == other.releaseNumber;
    }
    bool operator!=(const HidDeviceId &other) const { return !(*this == other); }
};

struct HidDeviceInfo {
    // Stays the same while the device restarts on the same port (for instance into its loader),
    // and is the same text in the enumeration and in the arrival and removal notices.
    QString path;
    HidDeviceId id;
};

enum class HidReadStatus {
    Report,     // one report was read
    TimedOut,   // nothing arrived within the time-out
    Woken,      // wake() or close() interrupted the wait; look at the connection flags again
    Failed      // the device failed, is gone or the handle is not open
};

class HidBackend : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Every HID interface present, in a stable order, each once.
    virtual QVector<HidDeviceInfo> enumerate() = 0;

    // Opens `path` for exclusive use, but only when the device found there has exactly the
    // identity `required`: a path can come from a notice or from an earlier run and may by now
    // belong to another device. Returns invalidHidHandle when the device is absent, different,
    // in use by another program or cannot be opened.
    virtual HidHandle open(const QString &path, const HidDeviceId &required) = 0;
    virtual void close(HidHandle handle) = 0;

    // Writes one report of hidReportSize bytes, report ID first.
    virtual bool write(HidHandle handle, const quint8 *report) = 0;
    // Reads one report into hidReportSize bytes: report ID 0, then the data bytes, zero-padded.
    virtual HidReadStatus read(HidHandle handle, quint8 *report, int timeoutMs) = 0;
    // Discards input the device has delivered but nobody has read yet.
    virtual void drain(HidHandle handle) = 0;
    // Makes a read blocked on this handle return Woken; a wake with no reader waiting makes the
    // next read return Woken at once.
    virtual void wake(HidHandle handle) = 0;

    // Starts the arrival and removal notices. Returns false when the system cannot deliver them.
    virtual bool startMonitor() = 0;

signals:
    void deviceArrived(const QString &path);
    void deviceRemoved(const QString &path);
};

// The backend the link uses: the hidraw backend unless another was installed (the simulated
// processor, a test's fake). The installed backend is not owned; nullptr restores hidraw.
HidBackend &hidBackend();
void setHidBackend(HidBackend *backend);
