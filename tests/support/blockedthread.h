#pragma once

// Whether a thread of this process waits in the kernel, as /proc tells it: a test that acts on a
// reader while it is blocked in its read waits for that state instead of sleeping a while, which
// on a loaded machine may end before the reader has got there.
//
//     std::atomic<pid_t> reader { 0 };
//     std::thread thread([&] { reader = currentThreadId(); read(...); });
//     QVERIFY(waitUntilBlocked(reader));

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTest>

#include <atomic>
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

inline pid_t currentThreadId()
{
    return pid_t(::syscall(SYS_gettid));
}

inline bool threadSleeps(pid_t thread)
{
    QFile stat(QStringLiteral("/proc/self/task/%1/stat").arg(thread));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    // "tid (name) state ...": the name may hold blanks and brackets, the state follows the last.
    const QByteArray line = stat.readAll();
    const int nameEnd = line.lastIndexOf(')');
    return nameEnd >= 0 && nameEnd + 2 < line.size() && line.at(nameEnd + 2) == 'S';
}

// Until the thread, which set `thread` to its id just before the blocking call, sleeps in it.
inline bool waitUntilBlocked(const std::atomic<pid_t> &thread, int timeoutMs = 5000)
{
    return QTest::qWaitFor([&thread] { return thread.load() != 0 && threadSleeps(thread.load()); }, timeoutMs);
}
