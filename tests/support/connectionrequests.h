#pragma once

// What the tests of a connection's end look at: a processor tuned away from the editor's defaults,
// with presets of its own; whether a logged request is one that a connection asks by itself; and
// whether every request of the window has been lowered.

#include "link/deviceframe.h"
#include "link/scenejobs.h"
#include "model/conversions.h"
#include "model/devicemodel.h"
#include "simulator/simulatedprocessor.h"

#include <QMutexLocker>
#include <QString>

// The scene `sceneName` with channel gains `gainBase` + channel, presets "Bank 1" to "Bank 6"
// with gains 400 + 20 g + channel, and preset 4 current.
inline void tuneProcessorWithPresets(SimulatedProcessor &processor, const QString &sceneName, int gainBase)
{
    PresetImage scene = processor.scene();
    writeFixedName(scene.name, 14, sceneName);
    for (int ch = 0; ch < outputChannelCount; ++ch)
        scene.outputs[ch].gain = quint16(gainBase + ch);
    processor.setScene(scene);
    for (int g = 1; g <= userPresetCount; ++g) {
        PresetImage preset = processor.preset(g);
        writeFixedName(preset.name, 14, QStringLiteral("Bank %1").arg(g));
        for (int ch = 0; ch < outputChannelCount; ++ch)
            preset.outputs[ch].gain = quint16(400 + g * 20 + ch);
        processor.setPreset(g, preset);
    }
    SystemBlock system = processor.system();
    system.currentPreset = 4;
    processor.setSystem(system);
}

// What a connection asks by itself: the identification, the read-out and the status.
inline bool isOwnRequestOfAConnection(const SimulatedProcessor::LoggedRequest &request)
{
    if (request.direction != DirectionRead)
        return false;
    if (request.dataClass == ClassSystem)
        return request.group == 0 || request.channel == SystemSceneName;
    return request.dataClass == ClassOutputChannel && request.record == WholeChannel && request.group == 0;
}

inline bool everyRequestLowered()
{
    QMutexLocker locker(&commLock);
    return !presetRequest && !sendSceneRequest && !sendWholeDeviceRequest && !storeDevicePresetRequest
           && !recallDevicePresetRequest && selectedDevicePreset == 0 && !readUserPresetsRequest
           && !factoryResetRequest && deletePresetRequest == 0 && !sendNameRequest && !presetEdited
           && !sceneJobs().kindUnderWay();
}
