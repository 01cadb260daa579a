// The change detection: which edits and request flags it reports, in which order, one per run;
// and, end to end, that an edit written into the model with no window reaches the simulated
// processor as the right frames.

#include "simulatedconnection.h"

#include "link/bufdataproce.h"
#include "link/deviceframe.h"
#include "model/devicemodel.h"

#include <QtTest>

#include <cstring>
#include <functional>

namespace {

// One table row: an edit applied to a model that starts in sync, and what the detection must
// report for it.
struct Scenario {
    const char *name;
    std::function<void()> edit;
    // Labels are "out(channel,record)", "in(channel,record)", "sys(record)", "del(n)" and the
    // request names; "poll" stands for the SystemStatus request.
    QStringList runs;           // the signals of each run, joined by '+', until the first poll
    // The expected value of the global presetEdited flag once the runs are done.
    bool presetEdited;
};

// Lets a scenario flip a raw byte of the input record block by its byte offset, without naming a
// field.
quint8 *inputByte(int offset)
{
    return recordBytes(workingImage.input) + offset;
}

quint8 *systemByte(int offset)
{
    return recordBytes(workingSystem) + offset;
}

// The table is built once and kept for the process; each edit runs only after resetModelInSync, so
// rows do not see each other's changes.
const QVector<Scenario> &scenarios()
{
    static const QVector<Scenario> table = {
        { "nothing differs", [] {}, { "poll" }, false },
        { "bands of all channels go before the other records",
          [] {
              // The crossover field is reported as record 32, but channel 3's band record 5 still
              // goes first: all bands are reported before any other record.
              workingImage.outputs[0].hpfFrequency = 91;
              workingImage.outputs[3].bands[5].gain = 612;
          },
          { "out(3,5)", "out(0,32)", "poll" }, true },
        { "mix levels 0 and 9 interleaved", [] {
              // Levels 0 and 9 land in records 33 and 34, reported in record order.
              workingImage.outputs[2].mixLevels[0] = 37;
              workingImage.outputs[2].mixLevels[9] = 37;
          },
          { "out(2,33)", "out(2,34)", "poll" }, true },
        { "mix levels 8 and 1 in compare order", [] {
              // Here level 8 (record 34) is reported before level 1 (record 33).
              workingImage.outputs[2].mixLevels[8] = 37;
              workingImage.outputs[2].mixLevels[1] = 37;
          },
          { "out(2,34)", "out(2,33)", "poll" }, true },
        { "mix levels 16, 17 and bass phase in one write", [] {
              // All three fields are in record 35, so a single write carries them.
              workingImage.outputs[4].mixLevels[16] = 7;
              workingImage.outputs[4].mixLevels[17] = 8;
              workingImage.outputs[4].bassPhase = 99;
          },
          { "out(4,35)", "poll" }, true },
        { "mute, gain and delay leave the preset alone", [] {
              // These fields are in record 31; presetEdited stays false, unlike band or mix
              // changes.
              workingImage.outputs[1].on = 0;
              workingImage.outputs[1].gain = 300;
              workingImage.outputs[1].delay = 48;
          },
          { "out(1,31)", "poll" }, false },
        { "lock marker and password", [] {
              // The lock marker and password both live in record 36.
              workingImage.outputs[0].lockMarker = lockMarkerLocked;
              std::memcpy(workingImage.outputs[0].password, "123456", 6);
          },
          { "out(0,36)", "poll" }, false },
        { "records 31 to 36 channel by channel", [] {
              // Output records are reported channel by channel: channel 0's record 35 before
              // channel 1's records 31 and 36.
              workingImage.outputs[1].lockMarker = lockMarkerLocked;
              workingImage.outputs[1].gain = 10;
              workingImage.outputs[0].bassPhase = 40;
          },
          { "out(0,35)", "out(1,31)", "out(1,36)", "poll" }, true },
        { "three bytes of record 52, one per run", [] {
              *systemByte(32) ^= 3;
              *systemByte(35) ^= 1;
              *systemByte(39) ^= 1;
          },
          { "sys(52)", "sys(52)", "sys(52)", "poll" }, false },
        { "three bytes of record 5 in one write", [] {
              *systemByte(8) ^= 1;
              *systemByte(11) ^= 1;
              *systemByte(14) ^= 1;
          },
          { "sys(5)", "poll" }, false },
        { "system records in block order", [] {
              // The four changes are reported by record number (2, 6, 7, 8), not in the order they
              // were written.
              workingSystem.mixerSource = SourcePlayer;
              workingSystem.channelTypes[9] ^= 3;
              workingSystem.channelTypes[1] ^= 3;
              workingSystem.inputSource ^= 7;
          },
          { "sys(2)", "sys(6)", "sys(7)", "sys(8)", "poll" }, false },
        { "system, input, output bands, output records", [] {
              // The full priority order in one row: system, input, output bands, then the other
              // output records.
              workingImage.outputs[5].gain = 1;
              workingImage.outputs[0].bands[30].qIndex = 7;
              *inputByte(0) ^= 1;
              workingSystem.inputSource ^= 7;
          },
          { "sys(2)", "in(0,0)", "out(0,30)", "out(5,31)", "poll" }, true },
        { "input band gain", [] { workingImage.input.bands[2].gain = 590; }, { "in(0,2)", "poll" }, true },
        { "input records 10 and 13, one byte of 13 per run", [] {
              *inputByte(80) ^= 1;
              *inputByte(104) ^= 1;
              *inputByte(107) ^= 1;
          },
          { "in(0,10)", "in(0,13)", "in(0,13)", "poll" }, false },
        { "input records 11 and 12", [] {
              *inputByte(88) ^= 1;
              *inputByte(96) ^= 1;
          },
          { "in(0,11)", "in(0,12)", "poll" }, true },
        { "the scene name is never compared", [] { std::memcpy(workingImage.name, "Other", 5); }, { "poll" }, false },
        { "request flags in order", [] {
              // The flags come out in a fixed order ahead of the inputSource change (sys(2));
              // deletePresetRequest's value 4 is carried into del(4).
              presetRequest = 1;
              sendSceneRequest = 1;
              readUserPresetsRequest = 1;
              factoryResetRequest = 1;
              deletePresetRequest = 4;
              sendNameRequest = 1;
              workingSystem.inputSource ^= 7;
          },
          { "file", "readPresets", "sys(96)", "del(4)", "sys(0)", "sys(2)", "poll" }, false },
        { "a preset request alone holds every edit back", [] {
              // With presetRequest set and no other flag, the band edit is not reported; runs()
              // then checks that the mirror was left as it was.
              presetRequest = 1;
              workingImage.outputs[3].bands[5].gain = 612;
          },
          { "poll" }, false },
        { "store and recall in one run", [] {
              // Store and recall are both emitted in the same run as the poll.
              presetRequest = 1;
              storeDevicePresetRequest = 1;
              recallDevicePresetRequest = 1;
          },
          { "store+recall+poll" }, false },
    };
    return table;
}

// Collects what each run of the detection emits.
class Recorder : public QObject {
public:
    // Turns each detection signal into a label and appends it to current, which the caller clears
    // before each run.
    explicit Recorder(BufDataProce &detection)
    {
        connect(&detection, &BufDataProce::sendSYSData, this,
                [this](int id) { add(id == SystemStatus ? QStringLiteral("poll") : QStringLiteral("sys(%1)").arg(id)); });
        connect(&detection, &BufDataProce::delPGGroup, this, [this](int n) { add(QStringLiteral("del(%1)").arg(n)); });
        connect(&detection, &BufDataProce::sendMusicData, this,
                [this](int ch, int rec) { add(QStringLiteral("in(%1,%2)").arg(ch).arg(rec)); });
        connect(&detection, &BufDataProce::sendOutputData, this,
                [this](int ch, int rec) { add(QStringLiteral("out(%1,%2)").arg(ch).arg(rec)); });
        connect(&detection, &BufDataProce::sendPresetFile, this, [this] { add(QStringLiteral("file")); });
        connect(&detection, &BufDataProce::getAllUserProgrom, this, [this] { add(QStringLiteral("readPresets")); });
        connect(&detection, &BufDataProce::setDownMCUPreset, this, [this] { add(QStringLiteral("store")); });
        connect(&detection, &BufDataProce::setUpMCUPreset, this, [this] { add(QStringLiteral("recall")); });
    }

    QStringList current;

private:
    void add(const QString &s) { current << s; }
};

// Copying the working system into its mirror and clearing every request flag and presetEdited
// leaves the detection with nothing to report, as the "nothing differs" row expects.
void resetModelInSync()
{
    resetDeviceModel();
    systemMirror = workingSystem;
    presetRequest = sendSceneRequest = sendWholeDeviceRequest = 0;
    storeDevicePresetRequest = recallDevicePresetRequest = 0;
    readUserPresetsRequest = factoryResetRequest = sendNameRequest = presetEdited = 0;
    deletePresetRequest = 0;
}

// The writes the processor received: everything but the read-out and the status polls.
QVector<SimulatedProcessor::LoggedRequest> editsReceived(const SimulatedProcessor &processor)
{
    QVector<SimulatedProcessor::LoggedRequest> result;
    const RequestLog log = processor.requestLog();
    // Edits are writes; the read-out and the status polls are reads, however they interleave.
    for (const SimulatedProcessor::LoggedRequest &request : log) {
        if (request.direction == DirectionWrite)
            result.append(request);
    }
    return result;
}

// Returns the first matching request's position, or -1; the tests compare these positions to check
// the order in which frames were sent.
int indexOf(const QVector<SimulatedProcessor::LoggedRequest> &log, int dataClass, int channel, int record)
{
    for (int i = 0; i < log.size(); ++i) {
        if (log[i].dataClass == dataClass && log[i].channel == channel && log[i].record == record)
            return i;
    }
    return -1;
}

} // namespace

class TestChangeDetection : public QObject {
    Q_OBJECT

private slots:
    void runs_data();
    void runs();
    void statusPollsDoNotPileUp();
    void editsReachTheProcessor();
    void editedPresetTurnsCustom_data();
    void editedPresetTurnsCustom();
};

void TestChangeDetection::runs_data()
{
    QTest::addColumn<int>("scenario");
    for (int i = 0; i < scenarios().size(); ++i)
        QTest::newRow(scenarios()[i].name) << i;
}

// One thing per run; the difference is in the mirror as soon as it is reported, so it is
// reported once.
void TestChangeDetection::runs()
{
    QFETCH(int, scenario);
    const Scenario &s = scenarios()[scenario];

    BufDataProce detection;
    Recorder recorder(detection);
    QStringList runs;
    // commLock is held while the global model is edited and the detection runs.
    QMutexLocker lock(&commLock);
    resetModelInSync();
    s.edit();
    const PresetImage mirrorBefore = deviceMirror;
    // The run cap bounds a detection that never reaches "poll"; the list then fails to match the
    // expected runs.
    for (int i = 0; i < 20; ++i) {
        recorder.current.clear();
        detection.CheckDirtyData();
        runs << recorder.current.join(QLatin1Char('+'));
        // A run is taken as the last one when it emits nothing or ends with the status poll.
        if (recorder.current.isEmpty() || recorder.current.last() == QLatin1String("poll"))
            break;
    }
    QCOMPARE(runs, s.runs);
    QCOMPARE(bool(presetEdited), s.presetEdited);
    // With presetRequest set the mirror must be untouched; otherwise every difference found has
    // been copied into the mirror, so working data and mirrors are byte-identical.
    if (presetRequest) {
        QVERIFY(std::memcmp(&deviceMirror, &mirrorBefore, sizeof mirrorBefore) == 0);
    } else {
        QVERIFY(std::memcmp(workingImage.outputs, deviceMirror.outputs, sizeof deviceMirror.outputs) == 0);
        QVERIFY(std::memcmp(&workingImage.input, &deviceMirror.input, sizeof deviceMirror.input) == 0);
        QVERIFY(std::memcmp(&workingSystem, &systemMirror, sizeof systemMirror) == 0);
    }
}

// Until the poll asked for has been queued, runs with nothing to report ask for no other; an
// edit is still reported at once.
void TestChangeDetection::statusPollsDoNotPileUp()
{
    // Three empty runs give a single "poll", an edit is still reported at once, and only after
    // statusPollQueued does an empty run ask for the next poll.
    BufDataProce detection;
    Recorder recorder(detection);
    QMutexLocker lock(&commLock);
    resetModelInSync();
    for (int i = 0; i < 3; ++i)
        detection.CheckDirtyData();
    QCOMPARE(recorder.current, QStringList() << "poll");
    workingImage.outputs[7].gain = 5;
    detection.CheckDirtyData();
    QCOMPARE(recorder.current, QStringList() << "poll" << "out(7,31)");
    detection.statusPollQueued();
    detection.CheckDirtyData();
    QCOMPARE(recorder.current, QStringList() << "poll" << "out(7,31)" << "poll");
}

// No window: edits written into the model reach the processor, one record per frame, highest
// priority first.
void TestChangeDetection::editsReachTheProcessor()
{
    // The connection reads out the simulated processor first, so the model and its mirrors start
    // in sync.
    SimulatedConnection link;
    QVERIFY(link.connectAndReadOut());
    {
        // The lock is released at the end of this scope so the communication side can take
        // commLock and send the edits.
        QMutexLocker lock(&commLock);
        workingImage.outputs[0].hpfFrequency = 97;
        workingImage.outputs[3].bands[5].gain = 612;
        workingImage.outputs[9].gain = 480;
        workingSystem.inputSource = SourceCoaxial;
    }
    // The lowest priority of the four arrives last.
    QTRY_COMPARE_WITH_TIMEOUT(link.processor->scene().outputs[9].gain, quint16(480), 10000);
    const PresetImage scene = link.processor->scene();
    QCOMPARE(scene.outputs[3].bands[5].gain, quint16(612));
    QCOMPARE(scene.outputs[0].hpfFrequency, quint16(97));
    QCOMPARE(int(link.processor->system().inputSource), int(SourceCoaxial));

    const QVector<SimulatedProcessor::LoggedRequest> log = editsReceived(*link.processor);
    // The system write must be first, then the band (record 5), then the crossover (record 32),
    // then the gain (record 31).
    const int system = indexOf(log, ClassSystem, SystemSourceVolume, 0);
    const int band = indexOf(log, ClassOutputChannel, 3, 5);
    const int crossover = indexOf(log, ClassOutputChannel, 0, 32);
    const int gain = indexOf(log, ClassOutputChannel, 9, 31);
    QVERIFY(system == 0);
    QVERIFY(band > system);
    QVERIFY(crossover > band);
    QVERIFY(gain > crossover);
    for (const SimulatedProcessor::LoggedRequest &r : log) {
        QCOMPARE(int(r.direction), int(DirectionWrite));
        // Each write carries either one record or a scene name.
        QVERIFY(r.payload.size() == recordSize || r.payload.size() == sceneNameSize);
    }
}

// A band edit (record 5) turns the scene custom whether or not a preset was current; a gain edit
// (record 31) does not.
void TestChangeDetection::editedPresetTurnsCustom_data()
{
    QTest::addColumn<int>("preset");
    QTest::addColumn<int>("record");
    QTest::addColumn<bool>("custom");
    QTest::newRow("band edit of preset 4") << 4 << 5 << true;
    QTest::newRow("band edit of no preset") << 0 << 5 << true;
    QTest::newRow("gain edit of preset 4") << 4 << 31 << false;
}

// The name "Custom" first, then (when a preset was current) record 52 with 0, then the record: the
// processor never holds the edit under the preset's name and number.
void TestChangeDetection::editedPresetTurnsCustom()
{
    QFETCH(int, preset);
    QFETCH(int, record);
    QFETCH(bool, custom);

    SimulatedConnection link;
    // The current preset is set on the processor before read-out, so the model starts with that
    // preset.
    SystemBlock system = link.processor->system();
    system.currentPreset = quint8(preset);
    link.processor->setSystem(system);
    QVERIFY(link.connectAndReadOut());
    // Counts the rename signal: once for a custom edit, never for the gain edit.
    QSignalSpy renamed(link.worker.get(), &DataCommunication::updateEffName);
    {
        QMutexLocker lock(&commLock);
        if (record == 5)
            workingImage.outputs[2].bands[5].gain = 630;
        else
            workingImage.outputs[2].gain = 590;
    }
    // Each wait polls the processor's log for up to 10 s until that write appears.
    QTRY_VERIFY_WITH_TIMEOUT(indexOf(editsReceived(*link.processor), ClassOutputChannel, 2, record) >= 0, 10000);
    if (custom)
        QTRY_VERIFY_WITH_TIMEOUT(indexOf(editsReceived(*link.processor), ClassSystem, SystemSceneName, 0) >= 0, 10000);
    if (custom && preset != 0)
        QTRY_VERIFY_WITH_TIMEOUT(indexOf(editsReceived(*link.processor), ClassSystem, SystemCurrentPreset, 0) >= 0,
                                 10000);
    // Whatever else later runs would send has been sent.
    QVERIFY(link.runUntilIdle());

    const QVector<SimulatedProcessor::LoggedRequest> log = editsReceived(*link.processor);
    const int edit = indexOf(log, ClassOutputChannel, 2, record);
    const int name = indexOf(log, ClassSystem, SystemSceneName, 0);
    const int current = indexOf(log, ClassSystem, SystemCurrentPreset, 0);
    QCOMPARE(renamed.count(), custom ? 1 : 0);
    // Without a rename only the edit record is written.
    if (!custom) {
        QCOMPARE(edit, 0);
        QCOMPARE(log.size(), 1);
        return;
    }
    // The name comes first, then the preset number 0 when a preset was current, then the edit:
    // positions 0, 1 and 2 with a preset, or 0 and 1 without.
    QCOMPARE(name, 0);
    // The first seven payload bytes are "Custom" followed by a zero byte.
    QCOMPARE(log[name].payload.left(7), QByteArray("Custom\0", 7));
    QCOMPARE(current, preset != 0 ? 1 : -1);
    QCOMPARE(edit, preset != 0 ? 2 : 1);
    if (current >= 0)
        QCOMPARE(int(log[current].payload.at(0)), 0);
    QCOMPARE(log.size(), preset != 0 ? 3 : 2);
    // After the edit the processor reports no current preset in every row.
    QCOMPARE(int(link.processor->system().currentPreset), 0);
}

QTEST_GUILESS_MAIN(TestChangeDetection)
#include "tst_changedetection.moc"
