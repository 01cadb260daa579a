// The main window's full refresh: every panel reads the model again, as after a read-out, a scene
// file or a recalled preset. It runs on the GUI thread while the user waits, so it must stay
// well under a frame or two.

#include "busychannels.h"
#include "goalreporter.h"

#include "mainwindow/shell/korrin.h"
#include "model/devicemodel.h"
#include "widgets/theme.h"

#include <QApplication>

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

BENCHMARK(fullRefresh)->Name("refresh/every panel from the model")->Unit(benchmark::kMillisecond);
BENCHMARK(channelRefresh)->Name("refresh/channel chosen")->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    applyTheme(currentThemeId);
    benchmark::Initialize(&argc, argv);
    GoalReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const std::string &line : reporter.summary)
        std::printf("%s\n", line.c_str());
    benchmark::Shutdown();
    return 0;
}
