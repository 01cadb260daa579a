// How long the EQ graph takes to repaint with every other channel's curve switched on, and to
// carry out one drag step of a band point, both offscreen. A drag must keep pace with a 60 Hz
// screen: one step and one repaint well inside 16 ms. During a drag only the current channel (and
// those linked to it) change, so the plain repaints reuse the other curves as kept; the repaint
// after every channel changed draws all of them afresh.

#include "mainwindow/eq/cdovstatic.h"
#include "mainwindow/eq/eqfilter.h"
#include "busychannels.h"
#include "goalreporter.h"

#include "model/devicemodel.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

namespace {

// Every band away from 0 dB and both filters at 48 dB per octave, on every channel.
void fillBusyChannels()
{
    resetDeviceModel();
    for (int c = 0; c < outputChannelCount; ++c) {
        OutputChannelRecord &r = workingImage.outputs[c];
        fillBusyBands(r, c);
        r.hpfFrequency = quint16(40 + 10 * c);
        r.hpfType = quint8(c % 3);
        r.hpfSlope = 7;
        r.lpfFrequency = quint16(8000 + 500 * c);
        r.lpfType = quint8((c + 1) % 3);
        r.lpfSlope = 7;
        curveVisible[c] = 1;
    }
}

// What a tuned car typically carries: a handful of bands a channel and 12 to 24 dB crossovers.
void fillTunedChannels()
{
    resetDeviceModel();
    for (int c = 0; c < outputChannelCount; ++c) {
        OutputChannelRecord &r = workingImage.outputs[c];
        for (int n = 0; n < 5; ++n) {
            EqBandRecord &band = r.bands[(c * 3 + n * 6) % outputBandCount];
            band.gain = quint16(600 + ((c + n) % 2 ? 1 : -1) * (30 + 15 * ((c + 2 * n) % 5)));
            band.qIndex = quint16(40 + (c * 13 + n * 29) % 160);
        }
        r.hpfFrequency = quint16(30 + 25 * c);
        r.hpfType = quint8(c % 3);
        r.hpfSlope = quint8(1 + c % 3);
        r.lpfFrequency = quint16(2000 + 1100 * c);
        r.lpfType = quint8((c + 1) % 3);
        r.lpfSlope = quint8(3 - c % 3);
        curveVisible[c] = 1;
    }
}

void configure(CDovStatic &graph)
{
    graph.resize(981, 215);
    graph.configureGraph(215, 88, 1195, 302, 4, 0);
}

void repaint(benchmark::State &state, void (*fill)(), int goal)
{
    fill();
    CDovStatic graph;
    configure(graph);
    graph.selectPoint(15);
    QImage image(graph.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        image.fill(Qt::black);
        graph.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["goal_us"] = goal;
}

// Every channel changes between repaints, so that no curve can be reused.
void repaintChanged(benchmark::State &state)
{
    fillBusyChannels();
    CDovStatic graph;
    configure(graph);
    graph.selectPoint(15);
    QImage image(graph.size(), QImage::Format_ARGB32_Premultiplied);
    int step = 0;
    for (auto _ : state) {
        for (int c = 0; c < outputChannelCount; ++c)
            workingImage.outputs[c].bands[20].gain = quint16(step % 2 ? 650 : 550);
        ++step;
        image.fill(Qt::black);
        graph.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        benchmark::DoNotOptimize(image.constBits());
    }
    // A read-out or a scene file: well within the half-second a read-out takes anyway, and
    // within a frame or two of the screen.
    state.counters["goal_us"] = 6000;
}

void send(QWidget &widget, QEvent::Type type, QPoint pos, Qt::MouseButton button,
          Qt::MouseButtons buttons)
{
    QMouseEvent event(type, pos, widget.mapToGlobal(pos), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(&widget, &event);
}

// A band point dragged up and down by three decibels, so that every step writes the model and
// computes the curve again.
void dragStep(benchmark::State &state)
{
    fillBusyChannels();
    linkGroups[0] = linkGroups[1] = 1;
    CDovStatic graph;
    configure(graph);
    const QRect square = graph.curveModel().pointRects[15].toRect();
    const QPoint centre((square.left() + square.right()) / 2, (square.top() + square.bottom()) / 2);
    send(graph, QEvent::MouseMove, centre, Qt::NoButton, Qt::NoButton);
    send(graph, QEvent::MouseButtonPress, centre, Qt::LeftButton, Qt::LeftButton);
    int step = 0;
    int changes = 0;
    QObject::connect(&graph, &CDovStatic::eqChanged, [&changes] { ++changes; });
    for (auto _ : state) {
        const QPoint pos = centre + QPoint(0, (step++ % 2) ? 22 : -22);
        send(graph, QEvent::MouseMove, pos, Qt::NoButton, Qt::LeftButton);
    }
    send(graph, QEvent::MouseButtonRelease, centre, Qt::LeftButton, Qt::NoButton);
    // A drag that moved nothing would time nothing.
    if (changes < step)
        state.SkipWithError("the drag steps did not all move the band");
    state.counters["goal_us"] = 500;
}

BENCHMARK_CAPTURE(repaint, worst, fillBusyChannels, 2000)
    ->Name("repaint/sixteen curves, every band set, 48 dB slopes")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(repaint, tuned, fillTunedChannels, 1500)
    ->Name("repaint/sixteen curves, five bands each, 12-24 dB slopes")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(repaintChanged)
    ->Name("repaint/sixteen curves, every band set, 48 dB slopes, every channel changed")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(dragStep)->Name("drag step/band point")->Unit(benchmark::kMicrosecond);


} // namespace

int main(int argc, char **argv)
{
    // Offscreen unless the caller chose a platform: the figures are the painter's, not a display's.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    runGoalBenchmarks(argc, argv);
    return 0;
}
