/*
 * Scans the whole model for the first value outside the range of the field that shows it, holding
 * commLock for the entire scan. firstValueOutOfRange checks the system block first (the six master
 * volumes, then mainSourceDec, then noiseGate), then each output channel in order through
 * checkChannel. Every check goes to one Search, which keeps only the first miss. A returned kind
 * of -1 means every value was in range.
 */
#include "mainwindow/shell/loadcheck.h"

#include "model/devicemodel.h"
#include "widgets/numspin.h"

#include <QMutexLocker>

namespace {

// The ranges of the fields, as the panels and dialogs set them up.
struct FieldRange {
    // kind is what gets reported when the range is missed; low and high are both inclusive.
    int kind;
    int low;
    int high;
};

constexpr FieldRange masterVolumeRange { MasterVolumeKind, 0, 66 };
constexpr FieldRange attenuationRange { ReversedLevelKind, 0, 100 };
constexpr FieldRange noiseGateRange { LevelDbuKind, 0, 80 };
constexpr FieldRange gainRange { ChannelGainKind, 0, 600 };
constexpr FieldRange phaseRange { BassPhaseKind, 20, 200 };
constexpr FieldRange delayRange { DelayMsKind, 0, 960 };
constexpr FieldRange crossoverRange { CrossoverFrequencyKind, 20, 20000 };
constexpr FieldRange frequencyRange { EqFrequencyKind, 20, 20000 };
constexpr FieldRange qRange { EqQKind, 0, 295 };
// 480 and 720 are 600 minus and plus 120; gainRawToDb maps them to -12 and +12 dB, the EQ graph's
// span.
constexpr FieldRange bandGainRange { EqGainKind, 480, 720 };
constexpr int sourceCount = 6;
// A band of this type is shown at the frequency of the same band in defaultImage.
constexpr int defaultFrequencyType = 3;

class Search {
public:
    void check(const FieldRange &range, int value)
    {
        // A kind below zero means nothing has been found yet, so the first miss is never replaced.
        // For example, a channel gain of 601 sets found to {ChannelGainKind, 601}, and every later
        // miss is ignored.
        if (found.kind < 0 && (value < range.low || value > range.high))
            found = { range.kind, value };
    }

    ValueOutOfRange found;
};

void checkChannel(Search &search, int channel)
{
    // channel is one of 0..outputChannelCount-1, as the only caller's loop gives it.
    const OutputChannelRecord &record = workingImage.outputs[channel];
    search.check(gainRange, record.gain);
    search.check(phaseRange, record.bassPhase);
    search.check(delayRange, record.delay);
    search.check(crossoverRange, record.hpfFrequency);
    search.check(crossoverRange, record.lpfFrequency);
    for (int band = 0; band < outputBandCount; ++band) {
        const EqBandRecord &shown = record.bands[band];
        // A band of the default frequency type is checked at the frequency it is shown with, so
        // its own stored frequency is never tested.
        const int frequency = shown.bandType == defaultFrequencyType
            ? defaultImage.outputs[channel].bands[band].frequency
            : shown.frequency;
        search.check(frequencyRange, frequency);
        search.check(qRange, shown.qIndex);
        search.check(bandGainRange, shown.gain);
    }
}

} // namespace

ValueOutOfRange firstValueOutOfRange()
{
    Search search;
    // The lock covers workingSystem, workingImage and defaultImage for the whole scan.
    QMutexLocker locker(&commLock);
    for (int source = 0; source < sourceCount; ++source)
        search.check(masterVolumeRange, workingSystem.masterVolume[source]);
    search.check(attenuationRange, workingSystem.mainSourceDec);
    search.check(noiseGateRange, workingSystem.noiseGate);
    for (int channel = 0; channel < outputChannelCount; ++channel)
        checkChannel(search, channel);
    return search.found;
}
