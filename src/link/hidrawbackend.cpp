#include "link/hidrawbackend.h"

#include "link/hidrawmonitor.h"
#include "link/udevhidraw.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <unistd.h>

struct HidrawBackend::OpenDevice {
    // Held for the whole of every read, write and drain, and by close before it releases the
    // descriptors: close therefore waits for a reader that the wake event has interrupted.
    QMutex io;
    // Guards `wakeFd` against close, for wakes that come while a reader holds `io`.
    QMutex wakeLock;
    int fd = -1;
    int wakeFd = -1;
    bool closing = false;

    void signalWake()
    {
        QMutexLocker locker(&wakeLock);
        const quint64 one = 1;
        // Only a counter at its maximum refuses, and then a wake is pending anyway.
        if (wakeFd >= 0 && ::write(wakeFd, &one, sizeof one) < 0)
            return;
    }
};

namespace {

constexpr int maxDrainedReports = 4096;

void closeDescriptor(int &fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

} // namespace

HidrawBackend::HidrawBackend(NodeSource nodes, QObject *parent)
    : HidBackend(parent)
    , nodeSource(nodes ? std::move(nodes) : NodeSource(udevHidrawNodes))
{
}

HidrawBackend::~HidrawBackend()
{
    const QList<HidHandle> handles = devices.keys();
    for (HidHandle handle : handles)
        close(handle);
    delete monitor.data();
}

QVector<HidDeviceInfo> HidrawBackend::enumerate()
{
    return HidrawNode::describe(nodeSource());
}

HidHandle HidrawBackend::open(const QString &path, const HidDeviceId &required)
{
    const QVector<HidrawNode> nodes = nodeSource();
    const HidrawNode *node = HidrawNode::find(nodes, path);
    if (!node || node->devNode.isEmpty() || node->info().id != required)
        return invalidHidHandle;

    const QByteArray devNode = QFile::encodeName(node->devNode);
    auto device = std::make_shared<OpenDevice>();
    device->fd = ::open(devNode.constData(), O_RDWR | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (device->fd < 0)
        return invalidHidHandle;
    // hidraw hands every input report to every open file, so sharing the processor with a second
    // program would split its answers between the two; a lock keeps it to one.
    if (::flock(device->fd, LOCK_EX | LOCK_NB) != 0) {
        closeDescriptor(device->fd);
        return invalidHidHandle;
    }
    device->wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (device->wakeFd < 0) {
        closeDescriptor(device->fd);
        return invalidHidHandle;
    }

    QMutexLocker locker(&devicesLock);
    const HidHandle handle = nextHandle++;
    devices.insert(handle, device);
    return handle;
}

std::shared_ptr<HidrawBackend::OpenDevice> HidrawBackend::lookup(HidHandle handle)
{
    QMutexLocker locker(&devicesLock);
    return devices.value(handle);
}

void HidrawBackend::close(HidHandle handle)
{
    std::shared_ptr<OpenDevice> device;
    {
        QMutexLocker locker(&devicesLock);
        device = devices.take(handle);
    }
    if (!device)
        return;
    device->signalWake();
    QMutexLocker io(&device->io);
    device->closing = true;
    closeDescriptor(device->fd);
    QMutexLocker wake(&device->wakeLock);
    closeDescriptor(device->wakeFd);
}

bool HidrawBackend::write(HidHandle handle, const quint8 *report)
{
    const std::shared_ptr<OpenDevice> device = lookup(handle);
    if (!device)
        return false;
    QMutexLocker io(&device->io);
    if (device->closing)
        return false;
    for (;;) {
        const ssize_t n = ::write(device->fd, report, hidReportSize);
        if (n == hidReportSize)
            return true;
        if (n < 0 && errno == EINTR)
            continue;
        return false;
    }
}

HidReadStatus HidrawBackend::read(HidHandle handle, quint8 *report, int timeoutMs)
{
    std::memset(report, 0, hidReportSize);
    const std::shared_ptr<OpenDevice> device = lookup(handle);
    if (!device)
        return HidReadStatus::Failed;
    QMutexLocker io(&device->io);
    if (device->closing)
        return HidReadStatus::Woken;

    // Real time on purpose: this is the kernel's wait, not the link's clock.
    QDeadlineTimer deadline(qMax(0, timeoutMs));
    for (;;) {
        pollfd fds[2] = { { device->fd, POLLIN, 0 }, { device->wakeFd, POLLIN, 0 } };
        const int ready = ::poll(fds, 2, int(deadline.remainingTime()));
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            return HidReadStatus::Failed;
        }
        if (ready == 0)
            return HidReadStatus::TimedOut;
        if (fds[1].revents & POLLIN) {
            quint64 count = 0;
            if (::read(device->wakeFd, &count, sizeof count) < 0) {
                // Another reader took the count first; the wake has been delivered either way.
            }
            return HidReadStatus::Woken;
        }
        if (fds[0].revents & POLLIN) {
            const ssize_t n = ::read(device->fd, report + 1, hidReportDataSize);
            if (n >= 0)
                return HidReadStatus::Report;
            if (errno == EAGAIN || errno == EINTR)
                continue;
            return HidReadStatus::Failed;
        }
        if (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL))
            return HidReadStatus::Failed;
        if (deadline.hasExpired())
            return HidReadStatus::TimedOut;
    }
}

void HidrawBackend::drain(HidHandle handle)
{
    const std::shared_ptr<OpenDevice> device = lookup(handle);
    if (!device)
        return;
    QMutexLocker io(&device->io);
    if (device->closing)
        return;
    quint8 discard[hidReportDataSize];
    for (int i = 0; i < maxDrainedReports; ++i) {
        const ssize_t n = ::read(device->fd, discard, sizeof discard);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
    }
}

void HidrawBackend::wake(HidHandle handle)
{
    const std::shared_ptr<OpenDevice> device = lookup(handle);
    // Not under `io`: the reader to be woken holds it.
    if (device)
        device->signalWake();
}

bool HidrawBackend::startMonitor()
{
    if (monitor)
        return true;
    // Owned by the application object, so that its socket notifier goes with the event loop
    // rather than with this backend, which may live until the process exits.
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return false;
    auto *created = new HidrawMonitor(app);
    if (!created->start()) {
        delete created;
        return false;
    }
    connect(created, &HidrawMonitor::arrived, this, &HidBackend::deviceArrived);
    connect(created, &HidrawMonitor::removed, this, &HidBackend::deviceRemoved);
    monitor = created;
    return true;
}
