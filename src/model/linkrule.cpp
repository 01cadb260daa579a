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
    if (!isOutputChannel(channel) || linkGroups[channel] == 0)
        return;
    const int group = linkGroups[channel];
    for (int i = 0; i < outputChannelCount; ++i) {
        if (i != channel && linkGroups[i] == group)
            channels[count++] = i;
    }
}

bool isLinkedTo(int channel, int other)
{
    return LinkPartners(channel).contains(other);
}
