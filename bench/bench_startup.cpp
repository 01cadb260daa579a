// Start-up of the editor: the time from process start to the first painted frame of the main
// window, and the resident memory once it stands. Each run is a fresh process (start-up happens
// once per process), so the program starts itself a few times and reports the median.

#include "mainwindow/shell/korrin.h"
#include "mainwindow/shell/startup.h"
#include "model/devicemodel.h"

#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr double startupGoalMs = 500.0;
constexpr double memoryGoalMb = 120.0;
constexpr int runs = 7;

double bootClockMs()
{
    timespec now {};
    clock_gettime(CLOCK_BOOTTIME, &now);
    return now.tv_sec * 1000.0 + now.tv_nsec / 1.0e6;
}

// When the kernel started this process, in ms of the boot clock (clock-tick resolution).
double processStartMs()
{
    QFile stat(QStringLiteral("/proc/self/stat"));
    if (!stat.open(QIODevice::ReadOnly))
        return -1.0;
    const QByteArray line = stat.readAll();
    // Fields after the command name, which may hold blanks, start behind its closing parenthesis.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    const double ticks = fields.value(19).toDouble();     // field 22: starttime
    return ticks * 1000.0 / double(sysconf(_SC_CLK_TCK));
}

double residentMb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1.0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return -1.0;
}

// CPU time of the process so far: less disturbed than the wall clock by other loads on the machine.
double cpuMs()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000.0
           + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000.0;
}

class FirstPaint : public QObject {
public:
    double paintedAtMs = -1.0;
    double cpuAtPaintMs = -1.0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        // The frame is on screen once the paint that started here has been flushed, which happens
        // before control returns to the event loop.
        if (event->type() == QEvent::Paint && paintedAtMs < 0 && !scheduled) {
            scheduled = true;
            QTimer::singleShot(0, [this] {
                paintedAtMs = bootClockMs();
                cpuAtPaintMs = cpuMs();
                QCoreApplication::quit();
            });
        }
        return false;
    }

private:
    bool scheduled = false;
};

// One start-up, the same steps as the program's own.
int runOnce(int argc, char *argv[])
{
    resetDeviceModel();
    QApplication app(argc, argv);
    prepareApplication();
    const QSettings settings(QString::fromLatin1(settingsOrganization),
                             QString::fromLatin1(settingsAppSetting));
    applyStartupLanguage(settings);

    Korrin window;
    FirstPaint watcher;
    window.installEventFilter(&watcher);
    app.installEventFilter(&window);
    window.show();
    QTimer::singleShot(10000, &app, &QCoreApplication::quit);
    app.exec();
    if (watcher.paintedAtMs < 0)
        return 1;
    std::printf("%.1f %.1f %.1f %s\n", watcher.paintedAtMs - processStartMs(), residentMb(),
                watcher.cpuAtPaintMs, qPrintable(QGuiApplication::platformName()));
    return 0;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc > 1 && qstrcmp(argv[1], "--once") == 0)
        return runOnce(argc, argv);

    std::vector<double> times;
    std::vector<double> memory;
    std::vector<double> cpu;
    QString platform;
    for (int i = 0; i < runs; ++i) {
        QProcess child;
        child.start(QString::fromLocal8Bit(argv[0]), { QStringLiteral("--once") });
        if (!child.waitForFinished(30000) || child.exitCode() != 0) {
            std::fprintf(stderr, "start-up run %d failed: %s\n", i,
                         child.readAllStandardError().constData());
            return 1;
        }
        const QList<QByteArray> figures = child.readAllStandardOutput().trimmed().split(' ');
        times.push_back(figures.value(0).toDouble());
        memory.push_back(figures.value(1).toDouble());
        cpu.push_back(figures.value(2).toDouble());
        platform = QString::fromLatin1(figures.value(3));
    }
    const double startMs = median(times);
    const double rssMb = median(memory);
    std::printf("start-up to first painted frame: %.0f ms, median of %d runs on \"%s\" "
                "(clock-tick resolution; goal under %.0f ms) %s\n",
                startMs, runs, qPrintable(platform), startupGoalMs,
                startMs < startupGoalMs ? "ok" : "MISSED");
    std::printf("CPU time of the process up to that frame: %.0f ms (median)\n", median(cpu));
    std::printf("resident memory after start-up: %.1f MB (goal under %.0f MB) %s\n", rssMb,
                memoryGoalMb, rssMb < memoryGoalMb ? "ok" : "MISSED");
    return startMs < startupGoalMs && rssMb < memoryGoalMb ? 0 : 2;
}
