#pragma once

// A load of the model (a read-out, a recalled preset, an opened file) may bring values beyond the
// ranges of the fields that show them. The main window shows only part of them (the current
// channel's EQ and crossover, the main source's volume); the delays, the other channels' EQ and
// the advanced settings appear only when their window opens. The load's one data-error question
// must not wait for that, so the main window looks through the whole model once it has shown it.

struct ValueOutOfRange {
    int kind = -1;      // the value kind of the field that shows it; -1 when all are in range
    int value = 0;
};

// The first value of the model beyond the range of its field, in the order the editor shows them:
// the system block, then channel by channel.
ValueOutOfRange firstValueOutOfRange();
