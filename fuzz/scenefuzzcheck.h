#pragma once

#include "files/jsonpresetfile.h"
#include "model/devicemodel.h"

#include <QByteArray>

#include <cstdio>
#include <cstdlib>
#include <cstring>

// Every byte of the model that a file may touch, mirrors included.
inline QByteArray sceneModelBytes()
{
    QByteArray bytes;
    auto add = [&bytes](const auto &record) {
        bytes.append(reinterpret_cast<const char *>(recordBytes(record)), int(sizeof record));
    };
    add(workingImage);
    add(deviceMirror);
    for (const PresetImage &preset : userPresets)
        add(preset);
    add(workingSystem);
    add(systemMirror);
    return bytes;
}

[[noreturn]] inline void sceneFuzzFailure(const char *what)
{
    std::fprintf(stderr, "scene file reader: %s\n", what);
    std::abort();
}

// Reads the bytes as either kind of file and checks what the reader promises for any input: a
// refused file changes nothing, an accepted one leaves the mirrors equal to the working records,
// and writing what was accepted and reading it again gives the same model.
inline void checkSceneLoad(JsonPresetFile &file, const QByteArray &fileBytes)
{
    for (const bool single : { true, false }) {
        const QByteArray before = sceneModelBytes();
        if (!file.LoadFileBytes(fileBytes, single)) {
            if (sceneModelBytes() != before)
                sceneFuzzFailure("a refused file changed the model");
            continue;
        }
        if (std::memcmp(&deviceMirror, &workingImage, sizeof workingImage) != 0)
            sceneFuzzFailure("the scene mirror differs from the scene read");
        if (!single && std::memcmp(&systemMirror, &workingSystem, sizeof workingSystem) != 0)
            sceneFuzzFailure("the system mirror differs from the system block read");
        const QByteArray accepted = sceneModelBytes();
        if (!file.LoadFileBytes(file.MakeFileBytes(single), single))
            sceneFuzzFailure("a file written from an accepted file was refused");
        if (sceneModelBytes() != accepted)
            sceneFuzzFailure("writing and reading again changed the model");
    }
}
