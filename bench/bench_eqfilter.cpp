// How long the EQ graph takes to compute its curves: once for the current channel after a drag
// step, and for all sixteen channels on a repaint with every curve switched on.

#include "mainwindow/eq/eqfilter.h"
#include "busychannels.h"
#include "goalreporter.h"

#include "model/devicemodel.h"

#include <QRect>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

namespace {

const QRect plotArea(QPoint(40, 10), QPoint(966, 185));

// The slowest case: every band away from 0 dB and both filters at 48 dB per octave.
void fillBusyChannels()
{
    resetDeviceModel();
    for (int c = 0; c < outputChannelCount; ++c) {
        OutputChannelRecord &r = workingImage.outputs[c];
        fillBusyBands(r, c);
        r.hpfFrequency = 80;
        r.hpfType = quint8(c % 3);
        r.hpfSlope = 7;
        r.lpfFrequency = 8000;
        r.lpfType = quint8((c + 1) % 3);
        r.lpfSlope = 7;
    }
}

void oneChannel(benchmark::State &state)
{
    fillBusyChannels();
    EQFilter filter;
    filter.configure(plotArea, 0);
    for (auto _ : state) {
        filter.computeCurves();
        benchmark::DoNotOptimize(filter.totalResponse);
    }
    state.counters["goal_us"] = 100;
}

void sixteenChannels(benchmark::State &state)
{
    fillBusyChannels();
    EQFilter filter;
    for (auto _ : state) {
        for (int c = 0; c < outputChannelCount; ++c) {
            filter.configure(plotArea, c);
            benchmark::DoNotOptimize(filter.curvePoints.constData());
        }
    }
    state.counters["goal_us"] = 1600;
}

BENCHMARK(oneChannel)->Name("computeCurves/one channel")->Unit(benchmark::kMicrosecond);
BENCHMARK(sixteenChannels)->Name("configure/sixteen channels")->Unit(benchmark::kMicrosecond);


} // namespace

int main(int argc, char **argv)
{
    runGoalBenchmarks(argc, argv);
    return 0;
}
