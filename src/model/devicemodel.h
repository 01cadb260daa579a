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

#include <optional>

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
// A device preset recall, store or delete as the preset dialog asked for it, with what the asking
// changed in the model at once: a recall and a store the scene's name and number, a store the
// preset's record too, a delete the preset's name (and, of the current preset, the scene's name
// and number, which its queuing turns into "Custom"). Kept, oldest first, until the request's frames
// are queued, which then hold it; a request that is never sent puts them back.
struct AskedPresetRequest {
    enum class Kind { Recall, Store, Delete };
    Kind kind = Kind::Recall;
    // The device preset 1..6. A recall's is the one last asked before the change detection served
    // it: a recall asked while another is waiting takes that one's place and keeps what it found.
    int preset = 0;
    // The change detection has served it; its frames are on their way to the queue.
    bool served = false;
    SceneIdentity sceneBefore {};
    PresetImage presetBefore {};    // a store: the preset's record; a delete: its name
    qint64 order = 0;               // nextModelChangeOrder() as it was asked
};
extern QVector<AskedPresetRequest> askedPresetRequests;
// Numbers the changes that the end of a connection may put back, in the order they were made, so
// that they are put back latest first. The caller holds commLock.
qint64 nextModelChangeOrder();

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
// Every request of a connection lowered, none left for the next one; the preset requests that were
// asked and never queued put back what they changed, latest first. The caller holds commLock.
void lowerRequestFlags();
// What an asked preset request changed, put back. The caller holds commLock.
void putBackAskedPresetRequest(const AskedPresetRequest &request);
// The oldest asked request of that kind that the change detection has served (and, for a delete,
// of that preset), taken from askedPresetRequests; none when there is none. The caller holds
// commLock.
std::optional<AskedPresetRequest> takeServedPresetRequest(AskedPresetRequest::Kind kind, int preset = 0);

constexpr quint8 lockMarkerLocked = 0x21;
constexpr quint8 lockMarkerUnlocked = 0x20;
