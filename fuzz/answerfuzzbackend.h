/*
 * read hands out the loaded bytes slice by slice, and each slice or write counts as activity on
 * the shared clock. Once the bytes are spent, read moves the clock on by the whole timeout and
 * marks the input exhausted, which ends the fuzzer's wait. load and read share the mutex.
 */
#pragma once

#include "answerfuzzclock.h"

#include "link/hidbackend.h"

#include <QByteArray>
#include <QMutex>
#include <QMutexLocker>

#include <cstring>

// The HID layer of the answer fuzzer: one open processor whose answers are the fuzzer's bytes, 64
// to a report, and which says nothing once they have run out.
class AnswerFuzzBackend : public HidBackend {
public:
    static constexpr HidHandle handle = 1;

    explicit AnswerFuzzBackend(AnswerFuzzClock &clock) : clock(clock) {}

    void load(const QByteArray &bytes)
    {
        QMutexLocker locker(&mutex);
        reports = bytes;
        next = 0;
    }

    QVector<HidDeviceInfo> enumerate() override { return {}; }
    HidHandle open(const QString &, const HidDeviceId &) override { return handle; }
    void close(HidHandle) override {}

    bool write(HidHandle h, const quint8 *) override
    {
        clock.noteActivity();
        return h == handle;
    }

    HidReadStatus read(HidHandle h, quint8 *report, int timeoutMs) override
    {
        if (h != handle)
            return HidReadStatus::Failed;
        QMutexLocker locker(&mutex);
        // The clock is called only after the mutex is released, since the clock takes its own
        // lock.
        if (next >= reports.size()) {
            locker.unlock();
            clock.advanceUs(qint64(timeoutMs) * 1000);
            clock.noteExhausted();
            return HidReadStatus::TimedOut;
        }
        // Byte 0 stays zero and the slice starts at byte 1, and the memset zero-pads a short last
        // slice. When hidReportDataSize is 64, a 130-byte load gives slices of 64, 64 and 2.
        const int count = qMin(hidReportDataSize, reports.size() - next);
        std::memset(report, 0, hidReportSize);
        std::memcpy(report + 1, reports.constData() + next, size_t(count));
        next += count;
        locker.unlock();
        clock.noteActivity();
        return HidReadStatus::Report;
    }

    void drain(HidHandle) override {}
    void wake(HidHandle) override {}
    bool startMonitor() override { return false; }

private:
    AnswerFuzzClock &clock;
    QMutex mutex;
    QByteArray reports;
    int next = 0;
};
