// One Tab step through the main window, as the key from the window system arrives: the key router
// finds the next stop the user sees, the focus frame takes its place around it clear of every
// control beside it, and the window paints what changed over the busy EQ curves. A held Tab steps
// at the keyboard's repeat pace on the GUI thread, so one step must stay well under a frame; the
// frame is drawn at every step, or the figure is refused.

#include "busychannels.h"
#include "goalreporter.h"

#include "mainwindow/shell/korrin.h"
#include "widgets/theme.h"
#include "../tests/support/paintcounter.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWindow>

#include <benchmark/benchmark.h>

namespace {

void tabStep(benchmark::State &state)
{
    fillBusyModel();
    Korrin window;
    qApp->installEventFilter(&window);
    window.show();
    window.activateWindow();
    QApplication::processEvents();
    QWindow *handle = window.windowHandle();
    // The first step makes the frame.
    QKeyEvent first(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    QApplication::sendEvent(handle, &first);
    QCoreApplication::sendPostedEvents();
    auto *frame = window.findChild<QWidget *>(QStringLiteral("focusFrame"), Qt::FindDirectChildrenOnly);
    if (!frame) {
        state.SkipWithError("Tab made no frame");
        return;
    }
    PaintCounter framePaints;
    frame->installEventFilter(&framePaints);
    int steps = 0;
    for (auto _ : state) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
        QApplication::sendEvent(handle, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Tab, Qt::NoModifier);
        QApplication::sendEvent(handle, &release);
        // The repaint the step asked for, the frame's included, runs as the event loop runs it.
        QCoreApplication::sendPostedEvents();
        ++steps;
    }
    frame->removeEventFilter(&framePaints);
    qApp->removeEventFilter(&window);
    if (framePaints.count < steps)
        state.SkipWithError("the frame was not drawn at every step");
    // Before the frame kept clear of every neighbour, a step took 0.35 to 0.5 ms on the machine
    // this was written on; the frame's care must cost the step nothing.
    state.counters["goal_us"] = 300;
}

BENCHMARK(tabStep)->Name("tab/one step through the main window")->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    applyTheme(currentThemeId);
    runGoalBenchmarks(argc, argv);
    return 0;
}
