// Takes a picture of every window of the editor in both languages against the simulated
// processor and lays them out on one contact sheet per language:
//   TARSEL_SIMULATED_PROCESSOR=1 tarsel_contactsheet <output folder>
// Every message of the toolkit is printed; a style sheet it could not parse fails the run.

#include "scenario.h"

#include "mainwindow/shell/korrin.h"
#include "mainwindow/shell/startup.h"
#include "model/devicemodel.h"
#include "simulator/simulatorsetup.h"

#include <QApplication>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

namespace {

constexpr int watchdogMs = 10 * 60 * 1000;
int parseFailures = 0;

void printMessage(QtMsgType type, const QMessageLogContext &, const QString &text)
{
    if (text.contains(QLatin1String("Could not parse")))
        ++parseFailures;
    static const char *const kinds[] = {"debug", "warning", "critical", "fatal", "info"};
    std::fprintf(stderr, "%s: %s\n", kinds[qBound(0, int(type), 4)], qPrintable(text));
}

} // namespace

int main(int argc, char *argv[])
{
    qInstallMessageHandler(printMessage);
    resetDeviceModel();
    QApplication app(argc, argv);
    prepareApplication();
    if (!installSimulatedProcessorFromEnvironment()) {
        std::fprintf(stderr, "set TARSEL_SIMULATED_PROCESSOR=1\n");
        return 2;
    }
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("contact-sheet");

    // A window that never closes again would hold the run for good.
    QTimer::singleShot(watchdogMs, [] {
        std::fprintf(stderr, "contact sheet: stuck, given up\n");
        std::_Exit(3);
    });

    language = 2;
    Korrin window;
    app.installEventFilter(&window);
    window.show();
    WindowShooter::waitFor([&window] { return window.isVisible(); });
    WindowShooter::settle(500);

    Scenario(window).run(folder);
    // As the close button does it: no worker thread may outlive the window.
    QMetaObject::invokeMethod(&window, "SLOT_CloseWindows", Qt::DirectConnection);
    if (parseFailures > 0) {
        std::fprintf(stderr, "%d style sheet parse failures\n", parseFailures);
        return 1;
    }
    return 0;
}
