/*
 * Copies the model's working image and mirror, the user presets and the working and mirror system
 * blocks into a snapshot, and restore writes them back in the same layout. becomeFactoryDefaults
 * rewrites only the snapshot's scene and system parts, so a later restore sets those to the
 * defaults while the presets return as saved.
 */
#include "link/readoutsnapshot.h"

#include "model/devicemodel.h"

#include <algorithm>

ReadOutSnapshot ReadOutSnapshot::take()
{
    ReadOutSnapshot snapshot;
    snapshot.working = workingImage;
    snapshot.mirror = deviceMirror;
    std::copy(std::begin(userPresets), std::end(userPresets), std::begin(snapshot.presets));
    snapshot.workingBlock = workingSystem;
    snapshot.mirrorBlock = systemMirror;
    return snapshot;
}

void ReadOutSnapshot::restore() const
{
    workingImage = working;
    deviceMirror = mirror;
    std::copy(std::begin(presets), std::end(presets), std::begin(userPresets));
    workingSystem = workingBlock;
    systemMirror = mirrorBlock;
}

void ReadOutSnapshot::becomeFactoryDefaults()
{
    working = defaultImage;
    mirror = defaultImage;
    workingBlock = defaultSystemBlock();
    // Both blocks take the same default, built once.
    mirrorBlock = workingBlock;
}
