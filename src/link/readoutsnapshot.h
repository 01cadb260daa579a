#pragma once

// What the full read-out writes into the model, as it was before the read-out began: the working
// scene and its mirror, the user presets (the read-out fills their names) and the system block
// with its mirror. A read-out that is cut off has written some of it; putting the rest back leaves
// the model one whole, the one the windows show, instead of a mixture of the processor's values
// and the earlier ones. Take and restore with commLock held.

#include "model/records.h"

class ReadOutSnapshot {
public:
    static ReadOutSnapshot take();
    void restore() const;

private:
    PresetImage working;
    PresetImage mirror;
    PresetImage presets[userPresetCount];
    SystemBlock workingBlock;
    SystemBlock mirrorBlock;
};
