#pragma once

// The slowest band set-up for the EQ curves: every band of the channel away from 0 dB, with a
// spread of bandwidths.

#include "model/records.h"

inline void fillBusyBands(OutputChannelRecord &r, int channel)
{
    for (int k = 0; k < outputBandCount; ++k) {
        r.bands[k].gain = quint16(480 + (k * 53 + channel * 7) % 241);
        if (r.bands[k].gain == 600)
            r.bands[k].gain = 610;
        r.bands[k].qIndex = quint16((k * 37 + channel) % 296);
    }
}
