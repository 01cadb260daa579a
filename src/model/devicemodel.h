#pragma once

// The device model: every record the editor knows of the processor, the request flags that the
// windows raise and the link serves, the user-interface state several panels share, and the
// program's global texts and settings keys. Plain globals, alive for the whole run.
//
// Every access to the working records, the mirrors, userPresets, statusValues, deviceIdText and the
// request flags, in either thread, holds commLock; never hold it across a HID read, write or wait.

#include "model/records.h"

#include <QByteArray>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <QVector>


class MainWindowSeam;
class QObject;

// --- Instances ---------------------------------------------------------------------------------

extern PresetImage workingImage;        // the scene the windows show and edit
extern PresetImage deviceMirror;        // what the processor holds; write frames come from here
extern PresetImage defaultImage;        // the defaults, never written after the reset
extern PresetImage bypassAllImage;      // band gains saved by the all-band EQ bypass
extern PresetImage bandBypassImage;     // band gains saved by the per-band bypass buttons
extern PresetImage userPresets[userPresetCount];
extern SystemBlock workingSystem;
extern SystemBlock systemMirror;
constexpr int statusValueCount = 30;
extern int statusValues[statusValueCount];

extern QMutex commLock;

// --- Request flags, served by the change detection in this order ------------------------------

extern quint8 presetRequest;
extern quint8 sendSceneRequest;
extern quint8 sendWholeDeviceRequest;
extern quint8 storeDevicePresetRequest;
extern quint8 recallDevicePresetRequest;
extern int selectedDevicePreset;        // 1..6
extern quint8 readUserPresetsRequest;
extern quint8 factoryResetRequest;
extern int deletePresetRequest;         // 1..6, 0 = none
extern quint8 sendNameRequest;
extern quint8 presetEdited;

// The working scene's name and current device preset.
struct SceneIdentity {
    quint8 name[sceneNameSize];
    quint8 currentPreset;
};
// --- User-interface state shared by the panels ------------------------------------------------

extern int currentOutputChannel;
extern int currentEqBand;
extern int linkGroups[outputChannelCount];
extern int delayGroups[outputChannelCount];     // 0 none, 1..4 = A..D
extern int soloFlags[outputChannelCount];
extern quint8 curveVisible[outputChannelCount];
extern quint8 localChangePending;
extern quint8 dataLocked;
extern quint8 lockPassword[6];
extern quint8 suppressDataErrorBox;
extern int language;                    // 1 English, 2 Chinese
extern quint8 presetNameEntry[14];
extern QString channelTypeNames[channelTypeCount];
extern MainWindowSeam *mainWindowInstance;
extern QObject *delayDlgInstance;
extern int delayDisplayUnit;            // 4 ms, 5 cm, 6 inch
extern int soundTemperature;            // speed of sound = 331 + 0.6 x (code - 50) m/s
extern double delayMsPerStep;
extern float uiScaleFactor;

// --- Global texts -----------------------------------------------------------------------------

// Plain character constants, so that no other static initialiser can see them unset.
constexpr char organizationName[] = "VZ";
constexpr char organizationDomain[] = "tarsel.example.org";
constexpr char applicationName[] = "Tarsel";
constexpr char settingsOrganization[] = "VZ Tarsel";
// The identification the handshake expects; only the first 9 characters are compared.
constexpr char expectedDeviceId[] = "VZDSP16-A01";
constexpr int expectedDeviceIdCompared = 9;
constexpr char softwareVersion[] = "ZODI-FV1.01";
constexpr char clientBrandCode[] = "VZ";
constexpr char sceneFileExtension[] = ".jssh";
constexpr char sceneFileFilter[] = "Config Files (*.jssh)";
constexpr char deviceFileExtension[] = ".jsah";
constexpr char deviceFileFilter[] = "Config Files (*.jsah)";
constexpr char customPresetName[] = "Custom";
constexpr char focusFieldStyle[] = "background:#505e75";
constexpr char transparentFieldStyle[] = "background:transparent";
constexpr const char *whiteTextColor[3] = { "#fff", "#FFF", "#FFF" };

static_assert(sizeof(expectedDeviceId) == 12, "the identification has 11 characters");
static_assert(sizeof(clientBrandCode) == 3, "the brand code has 2 characters");

extern QString deviceIdText;            // the processor's identification, after the handshake

extern QString themeRootPath;           // ":/Theme/", completed by the theme loader
extern QString themePublicPath;
extern QString themeOutputPath;
extern QString themeInputMusicPath;
extern QString themeButtonPath;

extern QString lastFirmwareFile;
extern QString lastFirmwareDir;
extern QString currentDevicePath;
extern QStringList foundDevicePaths;
extern QStringList upgradeDevicePaths;
extern QByteArray firmwarePanelImage;
extern QByteArray firmwareDspImage;
extern QByteArray firmwareMcuImage;

// --- Settings: application names and keys under settingsOrganization --------------------------

constexpr char settingsAppSetting[] = "Setting";
constexpr char settingsKeyLang[] = "Lang";
constexpr char settingsAppPcFile[] = "PC_File";
constexpr char settingsKeyPresetPath[] = "Preset_Path";
constexpr char settingsKeyHexName[] = "Hex_Name";
constexpr char settingsKeyHexPath[] = "Hex_Path";
constexpr char settingsAppUsb[] = "USB";
constexpr char settingsKeyPath[] = "Path";
constexpr char settingsKeyName[] = "Name";

// --- Operations over the model (GUI thread) ---------------------------------------------------

void resetDeviceModel();
void setDefaultChannelTypes();
// The system block that resetDeviceModel gives workingSystem: its defaults and the default
// channel types.
SystemBlock defaultSystemBlock();
void setDefaultCrossover(int channel);
void setDefaultMix(int channel);
// The same defaults for any channel record, by channel type; a type outside 0..31 changes nothing.
void applyDefaultCrossover(OutputChannelRecord &channel, int type);
void applyDefaultMix(OutputChannelRecord &channel, int type);
void clearLinkState();
void clearLinkGroups();
void copyOutputChannel(int from, int to);
// kind 4: the 31 bands of output channel `channel`; any other kind: the 10 input bands.
bool channelHasEqGain(int channel, int kind);
bool bypassHasEqGain(int channel, int kind);
bool anyChannelTypeSet();
bool anyLockMarker();
void setLockMarkers(bool on);

// The caller holds commLock.
SceneIdentity sceneIdentity();
void restoreSceneIdentity(const SceneIdentity &identity);
// Every request flag lowered, none left for the next connection: the scene jobs' owner lowers
// them as a connection starts and ends. The caller holds commLock.
void lowerRequestFlags();

constexpr quint8 lockMarkerLocked = 0x21;
constexpr quint8 lockMarkerUnlocked = 0x20;
