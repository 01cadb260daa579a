/*
 * Finds the output channels that share a link group with a given channel and applies band gains
 * and EQ mode across them. LinkPartners collects, in ascending order, every other channel with the
 * same nonzero linkGroups entry. Group 0 means unlinked and gives no partners. The functions write
 * workingImage and bandBypassImage directly.
 */
#include "model/linkrule.h"

#include "model/devicemodel.h"

namespace {

bool isOutputChannel(int channel)
{
    return channel >= 0 && channel < outputChannelCount;
}

} // namespace

LinkPartners::LinkPartners(int channel)
{
    // An invalid channel or group 0 leaves the partner list empty.
    if (!isOutputChannel(channel) || linkGroups[channel] == 0)
        return;
    const int group = linkGroups[channel];
    for (int i = 0; i < outputChannelCount; ++i) {
        // The channel itself is never its own partner.
        if (i != channel && linkGroups[i] == group)
            channels[count++] = i;
    }
}

bool isLinkedTo(int channel, int other)
{
    return LinkPartners(channel).contains(other);
}

void copyBandGainsToLinkPartners(int channel)
{
    // channel must be a valid output channel, because it indexes workingImage before LinkPartners
    // checks it.
    const OutputChannelRecord &source = workingImage.outputs[channel];
    for (int partner : LinkPartners(channel)) {
        // Only gains are copied; the partners keep their own band frequencies and Q.
        for (int band = 0; band < outputBandCount; ++band)
            workingImage.outputs[partner].bands[band].gain = source.bands[band].gain;
    }
}

void setEqModeOfLinkGroup(int channel, bool graphic)
{
    if (!isOutputChannel(channel))
        return;
    const auto apply = [graphic](int member) {
        workingImage.outputs[member].geqMode = graphic ? 1 : 0;
        // Every band's saved per-band bypass gain is reset to 600 (0 dB) for each member whose
        // mode is set.
        for (EqBandRecord &band : bandBypassImage.outputs[member].bands)
            band.gain = 600;
    };
    apply(channel);
    for (int partner : LinkPartners(channel))
        apply(partner);
}
