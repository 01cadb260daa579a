/*
 * Defines the model's globals and builds its defaults. resetDeviceModel works in order. It blanks
 * the preset names, clears the status and panel state, sets the default system block, and fills
 * every channel record from the default tables. It then applies each output channel's crossover
 * and mix for its type, which needs the channel types already in workingSystem. Last, it copies
 * the finished workingImage to the four other images and zeroes systemMirror. The other functions
 * edit workingImage or workingSystem, or read the images for EQ gain and lock markers.
 */
#include "model/devicemodel.h"

#include "model/tables.h"

#include <cstring>

PresetImage workingImage;
PresetImage deviceMirror;
PresetImage defaultImage;
PresetImage bypassAllImage;
PresetImage bandBypassImage;
PresetImage userPresets[userPresetCount];
SystemBlock workingSystem;
SystemBlock systemMirror;
int statusValues[statusValueCount];

QMutex commLock;

quint8 presetRequest;
quint8 sendSceneRequest;
quint8 sendWholeDeviceRequest;
quint8 storeDevicePresetRequest;
quint8 recallDevicePresetRequest;
int selectedDevicePreset;
quint8 readUserPresetsRequest;
quint8 factoryResetRequest;
int deletePresetRequest;
quint8 sendNameRequest;
quint8 presetEdited;

int currentOutputChannel;
int currentEqBand;
int linkGroups[outputChannelCount];
int delayGroups[outputChannelCount];
int soloFlags[outputChannelCount];
quint8 curveVisible[outputChannelCount];
quint8 localChangePending;
quint8 dataLocked;
quint8 lockPassword[6];
quint8 suppressDataErrorBox;
int language;
quint8 presetNameEntry[14];
QString channelTypeNames[channelTypeCount];
MainWindowSeam *mainWindowInstance = nullptr;
QObject *delayDlgInstance = nullptr;
int delayDisplayUnit = 4;
int soundTemperature = 75;
double delayMsPerStep = 1.0 / 48.0;
float uiScaleFactor = 1.0f;

QString deviceIdText;
QString themeRootPath = QStringLiteral(":/Theme/");
QString themePublicPath;
QString themeOutputPath;
QString themeInputMusicPath;
QString themeButtonPath;
QString lastFirmwareFile;
QString lastFirmwareDir;
QString currentDevicePath;
QStringList foundDevicePaths;
QStringList upgradeDevicePaths;
QByteArray firmwarePanelImage;
QByteArray firmwareDspImage;
QByteArray firmwareMcuImage;

namespace {

// One type per output channel, in channel order; setDefaultChannelTypes and defaultSystemBlock
// copy all of it.
constexpr quint8 defaultChannelTypes[outputChannelCount] = { 6, 12, 15, 18, 20, 0, 0, 0, 0, 0, 0, 0, 0, 0, 22, 23 };

void setSystemDefaults(SystemBlock &s)
{
    // Zeroing first gives every field not set below a value of 0, the reserved ones included.
    std::memset(&s, 0, sizeof s);
    s.inputSource = SourceHighLevel;
    for (quint8 &v : s.masterVolume)
        v = 60;
    s.reserved8 = 60;
    s.noiseGate = 55;
    s.masterOn = 1;
    s.currentPreset = 0;
    s.bootSource = SourceHighLevel;
    s.mixerSource = SourceOff;
    s.mixerStart = 0;
    s.mainSourceDec = 0;
    s.mixDelayOpen = 2;
}

struct CrossoverDefault {
    quint16 highPass;
    quint16 lowPass;
};

// Maps a channel type to its high-pass and low-pass corner frequencies; any type not listed gets
// the full 20 to 20000 Hz.
CrossoverDefault crossoverForType(int type)
{
    switch (type) {
    case 0: case 6: case 12: case 15: case 18:
        return { 20, 20000 };
    case 1: case 7: case 13: case 16: case 19: case 21:
        return { 5000, 20000 };
    case 2: case 8: case 25: case 26:
        return { 250, 5000 };
    case 3: case 9: case 14: case 17:
        return { 50, 250 };
    case 4: case 10:
        return { 600, 20000 };
    case 5: case 11: case 30: case 31:
        return { 50, 5000 };
    case 20: case 29:
        return { 200, 5000 };
    case 22: case 23: case 24:
        return { 21, 50 };
    case 27: case 28:
        return { 250, 20000 };
    default:
        return { 20, 20000 };
    }
}

bool validChannel(int channel)
{
    return channel >= 0 && channel < outputChannelCount;
}

bool bandsHaveGain(const PresetImage &image, int channel, int kind)
{
    // Kind 4 checks one output channel's bands. Every other kind checks the input bands and
    // ignores channel. A raw gain of 600 is 0 dB, so any other value counts as gain.
    if (kind == 4) {
        if (!validChannel(channel))
            return false;
        for (const EqBandRecord &band : image.outputs[channel].bands) {
            if (band.gain != 600)
                return true;
        }
        return false;
    }
    for (const EqBandRecord &band : image.input.bands) {
        if (band.gain != 600)
            return true;
    }
    return false;
}

} // namespace

void setDefaultChannelTypes()
{
    // Only the channel types change; the rest of workingSystem stays as it is.
    std::memcpy(workingSystem.channelTypes, defaultChannelTypes, sizeof defaultChannelTypes);
}

SystemBlock defaultSystemBlock()
{
    SystemBlock block;
    setSystemDefaults(block);
    std::memcpy(block.channelTypes, defaultChannelTypes, sizeof defaultChannelTypes);
    return block;
}

void setDefaultCrossover(int channel)
{
    // The defaults follow the type the channel has in workingSystem at the moment of the call.
    if (validChannel(channel))
        applyDefaultCrossover(workingImage.outputs[channel], workingSystem.channelTypes[channel]);
}

void setDefaultMix(int channel)
{
    if (validChannel(channel))
        applyDefaultMix(workingImage.outputs[channel], workingSystem.channelTypes[channel]);
}

void applyDefaultCrossover(OutputChannelRecord &c, int type)
{
    // A type outside 0..channelTypeCount-1 leaves the record untouched.
    if (type < 0 || type >= channelTypeCount)
        return;
    const CrossoverDefault d = crossoverForType(type);
    c.hpfFrequency = d.highPass;
    c.hpfType = 2;
    c.hpfSlope = 1;
    c.lpfFrequency = d.lowPass;
    c.lpfType = 2;
    c.lpfSlope = 1;
}

void applyDefaultMix(OutputChannelRecord &c, int type)
{
    if (type < 0 || type >= channelTypeCount)
        return;
    quint8 *levels = c.mixLevels;
    // All levels are cleared first, so no input left from a previous type stays mixed in.
    std::memset(levels, 0, sizeof c.mixLevels);
    auto set = [levels](std::initializer_list<int> indices, quint8 level) {
        for (int i : indices)
            levels[i] = level;
    };
    switch (type) {
    case 1: case 2: case 3: case 4: case 5: case 6: case 22:
        set({ 0, 10, 12, 14, 16 }, 100);
        break;
    case 7: case 8: case 9: case 10: case 11: case 12: case 23:
        set({ 1, 11, 13, 15, 17 }, 100);
        break;
    case 13: case 14: case 15: case 25: case 27: case 30:
        set({ 2, 10, 12, 14, 16 }, 100);
        break;
    case 16: case 17: case 18: case 26: case 28: case 31:
        set({ 3, 11, 13, 15, 17 }, 100);
        break;
    // Types 24, 19 and 20 feed the same ten inputs: 24 at level 100, and 19 and 20 at 50.
    case 24:
        set({ 0, 1, 10, 11, 12, 13, 14, 15, 16, 17 }, 100);
        break;
    case 19: case 20:
        set({ 0, 1, 10, 11, 12, 13, 14, 15, 16, 17 }, 50);
        break;
    case 21: case 29:
        set({ 2, 3, 10, 11, 12, 13, 14, 15, 16, 17 }, 50);
        break;
    default:    // type 0: no input reaches the channel
        break;
    }
}

// Clears link and delay groups and solo flags; clearLinkGroups alone leaves the solo flags.
void clearLinkState()
{
    clearLinkGroups();
    std::memset(soloFlags, 0, sizeof soloFlags);
}

void clearLinkGroups()
{
    std::memset(linkGroups, 0, sizeof linkGroups);
    std::memset(delayGroups, 0, sizeof delayGroups);
}

void copyOutputChannel(int from, int to)
{
    // An out-of-range channel or a copy onto itself changes nothing.
    if (!validChannel(from) || !validChannel(to) || from == to)
        return;
    const OutputChannelRecord &src = workingImage.outputs[from];
    OutputChannelRecord &dst = workingImage.outputs[to];
    // Copied are the bands, gain, EQ mode and both filters. Mix levels, delay, phase and the lock
    // marker stay the destination's own.
    std::memcpy(dst.bands, src.bands, sizeof dst.bands);
    dst.gain = src.gain;
    dst.geqMode = src.geqMode;
    dst.hpfFrequency = src.hpfFrequency;
    dst.hpfType = src.hpfType;
    dst.hpfSlope = src.hpfSlope;
    dst.lpfFrequency = src.lpfFrequency;
    dst.lpfType = src.lpfType;
    dst.lpfSlope = src.lpfSlope;
}

bool channelHasEqGain(int channel, int kind)
{
    return bandsHaveGain(workingImage, channel, kind);
}

bool bypassHasEqGain(int channel, int kind)
{
    return bandsHaveGain(bypassAllImage, channel, kind);
}

bool anyChannelTypeSet()
{
    for (quint8 type : workingSystem.channelTypes) {
        if (type != 0)
            return true;
    }
    return false;
}

bool anyLockMarker()
{
    for (const OutputChannelRecord &c : workingImage.outputs) {
        // A single locked channel is enough.
        if (c.lockMarker == lockMarkerLocked)
            return true;
    }
    return false;
}

void setLockMarkers(bool on)
{
    for (OutputChannelRecord &c : workingImage.outputs)
        c.lockMarker = on ? lockMarkerLocked : lockMarkerUnlocked;
}

SceneIdentity sceneIdentity()
{
    SceneIdentity identity;
    // Copies exactly sceneNameSize bytes each way; restoreSceneIdentity puts back what this saved.
    std::memcpy(identity.name, workingImage.name, sceneNameSize);
    identity.currentPreset = workingSystem.currentPreset;
    return identity;
}

void restoreSceneIdentity(const SceneIdentity &identity)
{
    std::memcpy(workingImage.name, identity.name, sceneNameSize);
    workingSystem.currentPreset = identity.currentPreset;
}

void lowerRequestFlags()
{
    presetRequest = 0;
    sendSceneRequest = 0;
    sendWholeDeviceRequest = 0;
    storeDevicePresetRequest = 0;
    recallDevicePresetRequest = 0;
    selectedDevicePreset = 0;
    readUserPresetsRequest = 0;
    factoryResetRequest = 0;
    deletePresetRequest = 0;
    sendNameRequest = 0;
    presetEdited = 0;
}

void resetDeviceModel()
{
    for (PresetImage &preset : userPresets) {
        // Each user preset name becomes 15 spaces and a NUL, which stringFromFixedBytes trims to
        // an empty name. Nothing else in the presets changes.
        std::memset(preset.name, 0x20, 15);
        preset.name[15] = 0;
    }
    std::memset(workingImage.name, 0, sizeof workingImage.name);

    std::memset(statusValues, 0, sizeof statusValues);
    currentOutputChannel = 0;
    currentEqBand = 0;
    clearLinkState();

    // This must come before the loop below: setDefaultCrossover and setDefaultMix read the channel
    // types from workingSystem.
    workingSystem = defaultSystemBlock();

    // The request frame's sync and start bytes are constants of the link's header.

    fillFromTable(workingImage.input, defaultMusicChannel);
    for (OutputChannelRecord &c : workingImage.outputs)
        fillFromTable(c, defaultOutputChannel);

    for (int ch = 0; ch < outputChannelCount; ++ch) {
        setDefaultCrossover(ch);
        setDefaultMix(ch);
        // Every channel's curve starts hidden.
        curveVisible[ch] = 0;
    }

    // The copies are taken after every default is applied, so right after a reset none of these
    // images differs from workingImage.
    defaultImage = workingImage;
    deviceMirror = workingImage;
    bypassAllImage = workingImage;
    bandBypassImage = workingImage;
    // systemMirror is zeroed rather than copied, so it differs from workingSystem after a reset.
    std::memset(&systemMirror, 0, sizeof systemMirror);
}
