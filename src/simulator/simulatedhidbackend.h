#pragma once

// The HID seam with simulated devices behind it: processors, and foreign HID devices that take
// reports and never answer. Devices can be plugged, unplugged and made to fail. Time comes from
// a LinkClock, so that with a ManualLinkClock every time-out and every report latency passes in
// virtual time.

#include "simulator/simulatedprocessor.h"

#include "link/hidbackend.h"

#include <QHash>
#include <QMutex>
#include <QStringList>
#include <QWaitCondition>

#include <deque>
#include <functional>
#include <memory>
#include <vector>

class LinkClock;

class SimulatedHidBackend : public HidBackend {
    Q_OBJECT
public:
    // `clock` null: the link's current clock (linkClock()) at each use.
    explicit SimulatedHidBackend(LinkClock *clock = nullptr, QObject *parent = nullptr);
    ~SimulatedHidBackend() override;

    // A processor at `path`; the backend owns it. Present at once, without an arrival notice.
    SimulatedProcessor &addProcessor(const QString &path, const HidDeviceId &id);
    SimulatedProcessor &addProcessor(const QString &path);      // with the processor's identity
    // A HID device that is not the processor (a keyboard, a security key).
    void addForeignDevice(const QString &path, const HidDeviceId &id);
    SimulatedProcessor *processor(const QString &path);

    // The device leaves the bus: its open handle fails from now on, and a removal notice goes
    // out. plug brings it back with an arrival notice; it must then be opened again.
    void unplug(const QString &path);
    void plug(const QString &path);

    // The device leaves the bus, as unplug does, once its processor has decoded a request that
    // `when` picks (asked in the thread that writes): that request has been taken, but it is not
    // answered. Once only.
    void unplugOnRequest(const QString &path, std::function<bool(const LoggedRequest &)> when);
    // The device leaves the bus, as unplug does, as the first report of a request that `when`
    // picks is written (asked in the thread that writes, with the header alone, no payload): the
    // write fails and the processor takes nothing of it. The removal notice comes late, as the
    // writer closes the dead handle (or the device is plugged again): the writer knows of the
    // failure before anyone hears of the removal. Once only.
    void unplugOnWriteOf(const QString &path, std::function<bool(const LoggedRequest &)> when);
    // The device leaves the bus, as unplug does, in the middle of the next request that spans
    // more than `reports` reports, once its processor has taken `reports` of them. Once only.
    void unplugInRequest(const QString &path, int reports);

    // The next `count` writes or reads on the device fail.
    void failWrites(const QString &path, int count = 1);
    void failReads(const QString &path, int count = 1);
    // The next `count` writes on the device take `us` of the backend's clock before they
    // complete: a device that stops taking reports for a while.
    void stallWrites(const QString &path, qint64 us, int count = 1);
    // Time between a write and each of its answer reports becoming readable.
    void setReportLatencyUs(const QString &path, qint64 us);
    // After its restart into the firmware loader the processor is away from the bus for `us`
    // (negative: it never comes back); it returns on the same path, with a removal notice as it
    // leaves and an arrival notice as it comes back, and with the identity `loaderId` (by
    // default the one it had). Its handle from before is dead.
    void setLoaderRestart(const QString &path, qint64 us);
    void setLoaderIdentity(const QString &path, const HidDeviceId &loaderId);

    bool isOpen(const QString &path) const;
    int openCount(const QString &path) const;   // successful opens so far
    int writeCount(const QString &path) const;  // reports written so far

    QVector<HidDeviceInfo> enumerate() override;
    HidHandle open(const QString &path, const HidDeviceId &required) override;
    void close(HidHandle handle) override;
    bool write(HidHandle handle, const quint8 *report) override;
    HidReadStatus read(HidHandle handle, quint8 *report, int timeoutMs) override;
    void drain(HidHandle handle) override;
    void wake(HidHandle handle) override;
    bool startMonitor() override;

private:
    struct Device;
    struct Handle;

    LinkClock &clock() const;
    Device *findDevice(const QString &path) const;
    Device &deviceFor(const QString &path);
    Handle *findHandle(HidHandle handle) const;
    // Holds a write back as stallWrites asked; false when the handle was closed meanwhile.
    bool stallWrite(QMutexLocker &locker, Handle &handle);
    // The device leaves the bus, and its processor loses the request it was receiving; the
    // caller sends the removal notice.
    void leaveBus(Device &device);
    // A report is about to be written: whether it begins the request that unplugOnWriteOf picks.
    static bool beginsPickedRequest(const Device &device, const quint8 *report);
    // A write has just been taken: whether the device is to leave the bus now, as asked.
    bool unplugsNow(Device &device, int loggedBefore);
    // The device leaves the bus for its restart; the caller sends the removal notice.
    void leaveForRestart(Device &device);
    // Devices whose restart is over are back; the caller sends their arrival notices.
    QStringList takeReturnedDevices();
    void sendNotices(const QStringList &removed, const QStringList &arrived);

    LinkClock *fixedClock;
    mutable QMutex lock;
    QWaitCondition changed;     // reports queued, wakes, closes, unplugs
    std::vector<std::unique_ptr<Device>> devices;
    QHash<HidHandle, std::shared_ptr<Handle>> handles;
    HidHandle nextHandle = 1;
};
