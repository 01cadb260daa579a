/*
 * Tests the device model's global state: the byte layout of the defaults that resetDeviceModel
 * writes into workingImage and workingSystem, the mirror and preset copies, channel-type-driven
 * crossover and mix defaults, channel copying, EQ-gain and lock-marker queries, link state
 * clearing, and delay position groups. QtTest calls init before each test function and each data
 * row, so every slot starts from a fresh reset and changes made to the shared globals in one slot
 * do not leak into the next. Byte checks read through recordBytes and compare hex strings so a
 * mismatch prints readably.
 */
#include "model/devicemodel.h"
#include "model/tables.h"

#include <QtTest>

#include <cstring>

namespace {

// Slices out record number id of a channel. Records are recordSize bytes each and laid end to end
// from recordBytes, so record 32 starts at 32·recordSize.
QByteArray recordOf(const OutputChannelRecord &c, int id)
{
    return QByteArray(reinterpret_cast<const char *>(recordBytes(c)) + id * recordSize, recordSize);
}

// Spaces are removed first so the expected bytes can be written in readable groups.
QByteArray hex(const char *text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

} // namespace

class TestDefaults : public QObject {
    Q_OBJECT

private slots:
    void init() { resetDeviceModel(); }

    void defaultRecordBytes_data();
    void defaultRecordBytes();
    void inputChannelDefaults();
    void systemDefaults();
    void mirrorsAfterReset();
    void crossoverByType_data();
    void crossoverByType();
    void mixByType_data();
    void mixByType();
    void unknownTypeLeavesRecord_data();
    void unknownTypeLeavesRecord();
    void copyOutputChannelKeepsChannelState();
    void eqGainTests();
    void lockMarkers();
    void linkStateClears();
    void positionGroups();
};

// Rows compare whole records byte for byte. The channel numbers pick out records whose defaults
// differ between channels, such as record 32 on channels 0, 4 and 15.
void TestDefaults::defaultRecordBytes_data()
{
    QTest::addColumn<int>("channel");
    QTest::addColumn<int>("record");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("ch0 band 1") << 0 << 0 << hex("14 00 58 02 0E 00 00 00");
    QTest::newRow("ch0 band 18 (1 kHz)") << 0 << 17 << hex("E8 03 58 02 0E 00 00 00");
    QTest::newRow("ch0 band 31") << 0 << 30 << hex("20 4E 58 02 0E 00 00 00");
    QTest::newRow("ch3 record 31") << 3 << 31 << hex("01 00 58 02 00 00 00 00");
    QTest::newRow("ch0 record 32") << 0 << 32 << hex("14 00 02 01 20 4E 02 01");
    QTest::newRow("ch4 record 32 (centre)") << 4 << 32 << hex("C8 00 02 01 88 13 02 01");
    QTest::newRow("ch15 record 32 (sub)") << 15 << 32 << hex("15 00 02 01 32 00 02 01");
    QTest::newRow("ch0 record 33") << 0 << 33 << hex("64 00 00 00 00 00 00 00");
    QTest::newRow("ch0 record 34") << 0 << 34 << hex("00 00 64 00 64 00 64 00");
    QTest::newRow("ch0 record 35") << 0 << 35 << hex("64 00 14 00 14 00 00 00");
    QTest::newRow("ch0 record 36") << 0 << 36 << hex("20 00 20 20 20 20 20 00");
}

void TestDefaults::defaultRecordBytes()
{
    QFETCH(int, channel);
    QFETCH(int, record);
    QFETCH(QByteArray, bytes);
    QCOMPARE(recordOf(workingImage.outputs[channel], record).toHex(' '), bytes.toHex(' '));
}

void TestDefaults::inputChannelDefaults()
{
    const MusicChannelRecord &in = workingImage.input;
    QCOMPARE(int(in.bands[0].frequency), 31);
    QCOMPARE(int(in.bands[9].frequency), 16000);
    QCOMPARE(int(in.bands[4].qIndex), 52);
    QCOMPARE(int(in.bands[4].gain), 600);
    const quint8 *b = recordBytes(in);
    // The window of 32 bytes starting at byte offset 80 of the input record is checked as raw
    // bytes, so any layout shift in that region fails here.
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(b) + 80, 32).toHex(' '),
             hex("01 00 90 01 00 00 00 00 14 00 00 00 20 4E 00 00"
                 "00 00 00 00 00 00 00 00 20 20 20 20 20 20 20 00").toHex(' '));
}

void TestDefaults::systemDefaults()
{
    const quint8 *b = recordBytes(workingSystem);
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(b), 48).toHex(' '),
             hex("01 00 3C 3C 3C 3C 3C 3C  3C 00 00 37 00 00 01 00"
                 "06 0C 0F 12 14 00 00 00  00 00 00 00 00 00 16 17"
                 "00 00 00 00 00 00 00 00  01 00 00 00 FF 00 00 02").toHex(' '));
    // Every user preset name must be 15 spaces plus a NUL, while the working image name is all
    // zeros.
    for (const PresetImage &p : userPresets) {
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(p.name), 16),
                 QByteArray(15, ' ') + QByteArray(1, '\0'));
    }
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(workingImage.name), 16), QByteArray(16, '\0'));
}

void TestDefaults::mirrorsAfterReset()
{
    // workingSystem is altered before the checks, yet systemMirror must still compare equal to a
    // zeroed block. This shows it is separate storage from workingSystem. The four image copies
    // must equal workingImage byte for byte.
    workingSystem.inputSource = 4;
    QVERIFY(std::memcmp(&deviceMirror, &workingImage, sizeof workingImage) == 0);
    QVERIFY(std::memcmp(&defaultImage, &workingImage, sizeof workingImage) == 0);
    QVERIFY(std::memcmp(&bypassAllImage, &workingImage, sizeof workingImage) == 0);
    QVERIFY(std::memcmp(&bandBypassImage, &workingImage, sizeof workingImage) == 0);
    const SystemBlock zero {};
    QVERIFY(std::memcmp(&systemMirror, &zero, sizeof zero) == 0);
    QCOMPARE(int(workingImage.outputs[7].lockMarker), 0);
    QVERIFY(!anyLockMarker());
}

void TestDefaults::crossoverByType_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("highPass");
    QTest::addColumn<int>("lowPass");
    // Each row lists the channel types that share one high-pass/low-pass default pair.
    const struct { std::initializer_list<int> types; int hp, lp; } rows[] = {
        { { 0, 6, 12, 15, 18 }, 20, 20000 },
        { { 1, 7, 13, 16, 19, 21 }, 5000, 20000 },
        { { 2, 8, 25, 26 }, 250, 5000 },
        { { 3, 9, 14, 17 }, 50, 250 },
        { { 4, 10 }, 600, 20000 },
        { { 5, 11, 30, 31 }, 50, 5000 },
        { { 20, 29 }, 200, 5000 },
        { { 22, 23, 24 }, 21, 50 },
        { { 27, 28 }, 250, 20000 },
    };
    int covered = 0;
    for (const auto &row : rows) {
        for (int t : row.types) {
            QTest::addRow("type %d", t) << t << row.hp << row.lp;
            ++covered;
        }
    }
    // Guards the table itself: the rows must add up to 32 types, so a type dropped or duplicated
    // across rows is caught.
    QCOMPARE(covered, 32);
}

void TestDefaults::crossoverByType()
{
    QFETCH(int, type);
    QFETCH(int, highPass);
    QFETCH(int, lowPass);
    OutputChannelRecord &c = workingImage.outputs[9];
    // Types and slopes are preset to other values so the test proves setDefaultCrossover writes
    // them as 2 and 1, not only the frequencies.
    c.hpfType = c.lpfType = 0;
    c.hpfSlope = c.lpfSlope = 7;
    workingSystem.channelTypes[9] = quint8(type);
    setDefaultCrossover(9);
    QCOMPARE(int(c.hpfFrequency), highPass);
    QCOMPARE(int(c.lpfFrequency), lowPass);
    QCOMPARE(int(c.hpfType), 2);
    QCOMPARE(int(c.lpfType), 2);
    QCOMPARE(int(c.hpfSlope), 1);
    QCOMPARE(int(c.lpfSlope), 1);
}

void TestDefaults::mixByType_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QList<int>>("full");
    QTest::addColumn<int>("level");
    const QList<int> allInputsLeft { 0, 10, 12, 14, 16 };
    const QList<int> allInputsRight { 1, 11, 13, 15, 17 };
    const QList<int> rearLeft { 2, 10, 12, 14, 16 };
    const QList<int> rearRight { 3, 11, 13, 15, 17 };
    const QList<int> front { 0, 1, 10, 11, 12, 13, 14, 15, 16, 17 };
    const QList<int> rear { 2, 3, 10, 11, 12, 13, 14, 15, 16, 17 };
    // Each row gives the mix inputs set to the row's level for those types. Every other input must
    // end at 0, and type 0 gets no inputs.
    const struct { std::initializer_list<int> types; QList<int> on; int level; } rows[] = {
        { { 0 }, {}, 0 },
        { { 1, 2, 3, 4, 5, 6, 22 }, allInputsLeft, 100 },
        { { 7, 8, 9, 10, 11, 12, 23 }, allInputsRight, 100 },
        { { 13, 14, 15, 25, 27, 30 }, rearLeft, 100 },
        { { 16, 17, 18, 26, 28, 31 }, rearRight, 100 },
        { { 24 }, front, 100 },
        { { 19, 20 }, front, 50 },
        { { 21, 29 }, rear, 50 },
    };
    int covered = 0;
    for (const auto &row : rows) {
        for (int t : row.types) {
            QTest::addRow("type %d", t) << t << row.on << row.level;
            ++covered;
        }
    }
    QCOMPARE(covered, 32);
}

void TestDefaults::mixByType()
{
    QFETCH(int, type);
    QFETCH(QList<int>, full);
    QFETCH(int, level);
    OutputChannelRecord &c = workingImage.outputs[6];
    // Filling all levels with 77 means each of the 18 inputs must be rewritten, to the level or to
    // 0, for the check to pass.
    std::memset(c.mixLevels, 77, sizeof c.mixLevels);
    workingSystem.channelTypes[6] = quint8(type);
    setDefaultMix(6);
    for (int i = 0; i < 18; ++i)
        QCOMPARE(int(c.mixLevels[i]), full.contains(i) ? level : 0);
    // The mix defaults also reset bassPhase to 20.
    QCOMPARE(int(c.bassPhase), 20);
}

void TestDefaults::unknownTypeLeavesRecord_data()
{
    QTest::addColumn<int>("type");
    QTest::newRow("32") << 32;
    QTest::newRow("255") << 255;
}

void TestDefaults::unknownTypeLeavesRecord()
{
    QFETCH(int, type);
    workingSystem.channelTypes[2] = quint8(type);
    // Types 32 and 255 are outside the default tables, so both setters must leave the whole record
    // byte-identical.
    const OutputChannelRecord before = workingImage.outputs[2];
    setDefaultCrossover(2);
    setDefaultMix(2);
    QVERIFY(std::memcmp(&before, &workingImage.outputs[2], sizeof before) == 0);
    // Out-of-range channels are refused too.
    setDefaultCrossover(16);
    setDefaultMix(-1);
}

// Source fields (EQ band gain, channel gain, geqMode, crossover) are expected to reach the target.
// The target's on, polarity, delay, link group, mix, bass phase and lock marker are expected to
// survive the copy.
void TestDefaults::copyOutputChannelKeepsChannelState()
{
    OutputChannelRecord &from = workingImage.outputs[2];
    from.bands[5].gain = 650;
    from.gain = 300;
    from.geqMode = 1;
    from.hpfFrequency = 80;
    from.lpfSlope = 8;
    OutputChannelRecord &to = workingImage.outputs[3];
    to.on = 0;
    to.polarityInverted = 1;
    to.delay = 123;
    to.linkGroup = 4;
    to.mixLevels[3] = 42;
    to.bassPhase = 90;
    to.lockMarker = lockMarkerLocked;
    copyOutputChannel(2, 3);
    QCOMPARE(int(to.bands[5].gain), 650);
    QCOMPARE(int(to.gain), 300);
    QCOMPARE(int(to.geqMode), 1);
    QCOMPARE(int(to.hpfFrequency), 80);
    QCOMPARE(int(to.lpfSlope), 8);
    QCOMPARE(int(to.on), 0);
    QCOMPARE(int(to.polarityInverted), 1);
    QCOMPARE(int(to.delay), 123);
    QCOMPARE(int(to.linkGroup), 4);
    QCOMPARE(int(to.mixLevels[3]), 42);
    QCOMPARE(int(to.bassPhase), 90);
    QCOMPARE(int(to.lockMarker), int(lockMarkerLocked));
}

void TestDefaults::eqGainTests()
{
    // Right after a reset, neither query finds EQ gain.
    QVERIFY(!channelHasEqGain(0, 4));
    QVERIFY(!channelHasEqGain(0, 3));
    // 600 is the 0 dB raw value, so 601 on one band is enough to count as gain. Channel 4 and the
    // out-of-range channel 16 stay false.
    workingImage.outputs[5].bands[30].gain = 601;
    QVERIFY(channelHasEqGain(5, 4));
    QVERIFY(!channelHasEqGain(4, 4));
    QVERIFY(!channelHasEqGain(16, 4));
    // The query with 3 turns true once an input-record band leaves 600.
    workingImage.input.bands[9].gain = 590;
    QVERIFY(channelHasEqGain(0, 3));
    // bypassHasEqGain reads bypassAllImage, so the earlier change to workingImage does not affect
    // it until the bypass copy itself changes.
    QVERIFY(!bypassHasEqGain(5, 4));
    bypassAllImage.outputs[5].bands[0].gain = 500;
    QVERIFY(bypassHasEqGain(5, 4));
}

void TestDefaults::lockMarkers()
{
    // 0x20 does not count as a lock marker, but 0x21 does. setLockMarkers writes one of those two
    // values into every output channel.
    workingImage.outputs[3].lockMarker = 0x20;
    QVERIFY(!anyLockMarker());
    workingImage.outputs[3].lockMarker = 0x21;
    QVERIFY(anyLockMarker());
    setLockMarkers(false);
    for (const OutputChannelRecord &c : workingImage.outputs)
        QCOMPARE(int(c.lockMarker), 0x20);
    setLockMarkers(true);
    for (const OutputChannelRecord &c : workingImage.outputs)
        QCOMPARE(int(c.lockMarker), 0x21);
    // The reset leaves at least one channel type non-zero. Zeroing all 16 makes the query false.
    QVERIFY(anyChannelTypeSet());
    std::memset(workingSystem.channelTypes, 0, 16);
    QVERIFY(!anyChannelTypeSet());
}

void TestDefaults::linkStateClears()
{
    // clearLinkGroups clears link and delay groups but not solo flags. Only clearLinkState clears
    // the solo flags.
    linkGroups[3] = 2;
    delayGroups[4] = 1;
    soloFlags[5] = 1;
    clearLinkGroups();
    QCOMPARE(linkGroups[3], 0);
    QCOMPARE(delayGroups[4], 0);
    QCOMPARE(soloFlags[5], 1);
    clearLinkState();
    QCOMPARE(soloFlags[5], 0);
}

void TestDefaults::positionGroups()
{
    QList<int> sizes;
    QList<int> seen;
    // Collects group sizes and members. Sorting and comparing the members to 1..31 proves each
    // type from 1 to 31 appears in exactly one group and type 0 in none.
    for (const auto &row : delayPositionGroups) {
        sizes << int(row.size());
        for (int t : row)
            seen << t;
    }
    QCOMPARE(sizes, (QList<int> { 3, 9, 3, 9, 1, 1, 1, 1, 1, 1, 1 }));
    std::sort(seen.begin(), seen.end());
    QList<int> all;
    for (int t = 1; t <= 31; ++t)
        all << t;
    QCOMPARE(seen, all);
    // The family is the index of the group holding the type, and -1 when no group holds it (type
    // 0).
    QCOMPARE(delayPositionFamily(21), 10);
    QCOMPARE(delayPositionFamily(29), 9);
    QCOMPARE(delayPositionFamily(4), 0);
    QCOMPARE(delayPositionFamily(0), -1);
}

QTEST_APPLESS_MAIN(TestDefaults)
#include "tst_defaults.moc"
