#pragma once

// What the full read-out writes into the model, as it was before the read-out began: the working
// scene and its mirror, the user presets (the read-out fills their names) and the system block
// with its mirror. A read-out that is cut off has written some of it; putting the rest back leaves
// the model one whole, the one the windows show, instead of a mixture of the processor's values
// and the earlier ones. A device preset recall reads into the same records and is put back the
// same way. Take, change and restore with commLock held.

#include "model/devicemodel.h"
#include "model/records.h"

class ReadOutSnapshot {
public:
    static ReadOutSnapshot take();
    void restore() const;
    // The processor has taken a factory reset: what it held before is gone, so a cut-off read-out
    // leaves the scene and the system block at the defaults, the reset's result as far as the
    // program knows it. The reset is not known to touch the stored presets, which stay.
    void becomeFactoryDefaults();

private:
    PresetImage working;
    PresetImage mirror;
    PresetImage presets[userPresetCount];
    SystemBlock workingBlock;
    SystemBlock mirrorBlock;
};
