#pragma once

// Which channels move with an edited one, and how a shared change is held within its limits.
// Channels with the same non-zero number in linkGroups form a link group; group 0 is no group.
// Every panel that copies an edit to the linked channels goes through here.

#include "model/records.h"

#include <algorithm>
#include <type_traits>

// The other members of a channel's link group, in ascending order; the channel itself is never
// among them. A channel outside 0..15 or in group 0 has none.
class LinkPartners {
public:
    explicit LinkPartners(int channel);

    const int *begin() const { return channels; }
    const int *end() const { return channels + count; }
    int size() const { return count; }
    bool isEmpty() const { return count == 0; }
    bool contains(int channel) const { return std::find(begin(), end(), channel) != end(); }

private:
    int channels[outputChannelCount];
    int count = 0;
};

// Whether `other` is one of the partners of `channel`.
bool isLinkedTo(int channel, int other);

// A partner's value after the same change as the edited channel's, held within low..high.
constexpr int heldShift(int value, int delta, int low, int high)
{
    return std::clamp(value + delta, low, high);
}

// What a field limited to low..high shows of a stored value. Every edit starts from it: a value
// beyond the range (from the processor or a file) is shown at the limit, so committing what is
// shown changes nothing, and a change is the change of what the user saw, not of the hidden value.
constexpr int shownValue(int stored, int low, int high)
{
    return std::clamp(stored, low, high);
}

// Applies the edited channel's change (delta) to each partner: `write(partner, value)` gets the
// partner's `read(partner)` moved by delta and held within low..high. (The records are packed, so
// their fields are read and written by value, never bound to a reference.) The caller holds
// commLock when the field is in a working record.
template <typename Read, typename Write>
void shiftLinkPartners(int channel, int delta, int low, int high, Read read, Write write)
{
    for (int partner : LinkPartners(channel))
        write(partner, heldShift(int(read(partner)), delta, low, high));
}

// Edits of a whole link group. The caller holds commLock.
// Every partner of `channel` takes its 31 band gains.
void copyBandGainsToLinkPartners(int channel);
// The channel and its partners switch to the graphic (true) or parametric EQ, and their gains
// saved by the per-band bypass are forgotten (0 dB).
void setEqModeOfLinkGroup(int channel, bool graphic);

// The same with one function that returns the partner's field itself, for fields that can be
// bound to a reference.
template <typename FieldOf>
void shiftLinkPartners(int channel, int delta, int low, int high, FieldOf field)
{
    for (int partner : LinkPartners(channel)) {
        auto &value = field(partner);
        value = std::remove_reference_t<decltype(value)>(heldShift(int(value), delta, low, high));
    }
}
