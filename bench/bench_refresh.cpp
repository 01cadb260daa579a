// The main window's full refresh: every panel reads the model again, as after a read-out, a scene
// file or a recalled preset; the refresh after a channel choice; one key step or wheel notch on a
// band's gain, to the model written and the field repainted; and one Tab step through the window,
// as the key from the window system arrives: the key router finds the next stop the user sees, the
// focus frame takes its place around it clear of every control beside it, and the window paints
// what changed over the busy curves, the frame drawn at every step or the figure refused. All run
// on the GUI thread while the user waits (a held Tab at the keyboard's repeat pace), so they must
// stay well under a frame or two.

#include "busychannels.h"
#include "goalreporter.h"
#include "paintcounter.h"

#include "mainwindow/eq/outeqcontrols.h"
#include "mainwindow/shell/korrin.h"
#include "model/devicemodel.h"
#include "widgets/numspin.h"
#include "widgets/theme.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWheelEvent>
#include <QWindow>

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

void fillBusyModel()
{
    resetDeviceModel();
    for (int c = 0; c < outputChannelCount; ++c) {
        OutputChannelRecord &r = workingImage.outputs[c];
        fillBusyBands(r, c);
        r.hpfSlope = 7;
        r.lpfSlope = 7;
        curveVisible[c] = 1;
    }
}

void fullRefresh(benchmark::State &state)
{
    fillBusyModel();
    Korrin window;
    for (auto _ : state)
        window.refreshFromModel(false);
    state.counters["goal_us"] = 10000;
}

// What a channel choice costs: the strips and the graph keep what they show.
void channelRefresh(benchmark::State &state)
{
    fillBusyModel();
    Korrin window;
    int channel = 0;
    for (auto _ : state)
        window.selectOutputChannel(channel++ % outputChannelCount);
    state.counters["goal_us"] = 10000;
}

NumSpin *shownGainField(Korrin &window)
{
    window.show();
    window.activateWindow();
    QApplication::processEvents();
    const auto columns = window.findChildren<OutEQControls *>();
    NumSpin *gain = columns.value(10)->focusFields(false).value(2);
    gain->setFocus(Qt::OtherFocusReason);
    QApplication::processEvents();
    return gain;
}

void keyStep(benchmark::State &state)
{
    fillBusyModel();
    Korrin window;
    qApp->installEventFilter(&window);
    NumSpin *gain = shownGainField(window);
    int step = 0;
    int steps = 0;
    QObject::connect(gain, &NumSpin::spinValue_Changed, [&steps] { ++steps; });
    for (auto _ : state) {
        QKeyEvent press(QEvent::KeyPress, (step++ % 2) ? Qt::Key_Down : Qt::Key_Up, Qt::NoModifier);
        QApplication::sendEvent(gain, &press);
        gain->repaint();
        // What the step posted (the window's own repaint requests) runs as the event loop runs it.
        QCoreApplication::sendPostedEvents();
    }
    qApp->removeEventFilter(&window);
    if (steps < step)
        state.SkipWithError("the steps did not all change the band's gain");
    state.counters["goal_us"] = 1500;
}

void wheelStep(benchmark::State &state)
{
    fillBusyModel();
    Korrin window;
    qApp->installEventFilter(&window);
    NumSpin *gain = shownGainField(window);
    const QPointF at(gain->width() / 2.0, gain->height() / 2.0);
    int step = 0;
    int steps = 0;
    QObject::connect(gain, &NumSpin::spinValue_Changed, [&steps] { ++steps; });
    for (auto _ : state) {
        QWheelEvent notch(at, QPointF(gain->mapToGlobal(at.toPoint())), QPoint(),
                          QPoint(0, (step++ % 2) ? -120 : 120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(gain, &notch);
        gain->repaint();
        // What the step posted (the window's own repaint requests) runs as the event loop runs it.
        QCoreApplication::sendPostedEvents();
    }
    qApp->removeEventFilter(&window);
    if (steps < step)
        state.SkipWithError("the steps did not all change the band's gain");
    state.counters["goal_us"] = 1500;
}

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
        qApp->removeEventFilter(&window);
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

BENCHMARK(fullRefresh)->Name("refresh/every panel from the model")->Unit(benchmark::kMillisecond);
BENCHMARK(channelRefresh)->Name("refresh/channel chosen")->Unit(benchmark::kMillisecond);
BENCHMARK(keyStep)->Name("step/key on a band gain")->Unit(benchmark::kMillisecond);
BENCHMARK(wheelStep)->Name("step/wheel notch on a band gain")->Unit(benchmark::kMillisecond);
BENCHMARK(tabStep)->Name("step/Tab through the main window")->Unit(benchmark::kMicrosecond);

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
