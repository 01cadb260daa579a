/*
 * Qt Test suite for the model's conversion helpers: lookup-table shape, pixel↔dB and
 * pixel↔frequency axis mapping, nearest-index searches in the Q and frequency tables, half-up
 * rounding, lenient number parsing, and GBK encoding into fixed-size byte fields. Each data-driven
 * slot has a matching _data slot that adds rows, and QtTest runs the body once per row, fetching
 * columns by name and type. The class holds no state, and every slot calls the free functions
 * directly, so the slots do not depend on run order.
 */
#include "model/conversions.h"
#include "model/tables.h"

#include <QtTest>

#include <cmath>
#include <cstring>
#include <limits>

class TestConversions : public QObject {
    Q_OBJECT

private slots:
    void tables();
    void axis_data();
    void axis();
    void axisNeverUndefined();
    void yToDbRounds_data();
    void yToDbRounds();
    void qIndex_data();
    void qIndex();
    void gridIndex_data();
    void gridIndex();
    void rounding_data();
    void rounding();
    void parse_data();
    void parse();
    void fixedNameBoundary();
    void fixedBytesDecoding();
    void gbkRoundTrip();
    void truncation_data();
    void truncation();
};

// Pins a few sample entries, then checks the table invariants the search functions rely on: qTable
// strictly descending and frequencyGrid strictly ascending. The failure message for the Q check is
// the offending index.
void TestConversions::tables()
{
    QCOMPARE(qTable[0], 28.852);
    QCOMPARE(qTable[14], 7.588);
    QCOMPARE(qTable[52], 2.515);
    QCOMPARE(qTable[100], 1.344);
    QCOMPARE(qTable[295], 0.404);
    for (int i = 1; i < qTableSize; ++i)
        QVERIFY2(qTable[i] < qTable[i - 1], qPrintable(QString::number(i)));
    for (int i = 0; i < qTableSize; ++i)
        QCOMPARE(qTable[i], std::round(qTable[i] * 1000) / 1000);
    QCOMPARE(frequencyGrid[0], 19.7);
    QCOMPARE(frequencyGrid[frequencyGridSize - 1], 20000.0);
    QCOMPARE(frequencyGrid[76], 179.0);
    for (int i = 1; i < frequencyGridSize; ++i)
        QVERIFY(frequencyGrid[i] > frequencyGrid[i - 1]);
}

// One table drives several functions, and the "function" column picks which one. "size" is the
// pixel extent and is unused for gain. The gain rows show raw 480..720 spanning -12..+12 dB, so
// each raw step is 0.1 dB and 600 is 0 dB. The dbToY rows put 0 dB at half the height.
void TestConversions::axis_data()
{
    QTest::addColumn<QString>("function");
    QTest::addColumn<double>("input");
    QTest::addColumn<int>("size");
    QTest::addColumn<double>("expected");
    QTest::newRow("gain 480") << "gain" << 480.0 << 0 << -12.0;
    QTest::newRow("gain 720") << "gain" << 720.0 << 0 << 12.0;
    QTest::newRow("dbToY +12") << "dbToY" << 12.0 << 240 << 0.0;
    QTest::newRow("dbToY 0") << "dbToY" << 0.0 << 240 << 120.0;
    QTest::newRow("dbToY -12") << "dbToY" << -12.0 << 240 << 240.0;
    // 3 dB at height 300 is 150 - 3·300/24 = 112.5 px. dbToYF keeps the fraction, while dbToY
    // reports 113.
    QTest::newRow("dbToY 3 at 300") << "dbToY" << 3.0 << 300 << 113.0;
    QTest::newRow("dbToY 0 at 176") << "dbToY" << 0.0 << 176 << 88.0;
    QTest::newRow("dbToYF 3 at 300") << "dbToYF" << 3.0 << 300 << 112.5;
    QTest::newRow("freqToX 20") << "freqToX" << 20.0 << 600 << 0.0;
    QTest::newRow("freqToX 20000") << "freqToX" << 20000.0 << 600 << 600.0;
    QTest::newRow("freqToX 1000 at 927") << "freqToX" << 1000.0 << 927 << 524.0;
    QTest::newRow("freqToX 0 clamps") << "freqToX" << 0.0 << 600 << 0.0;
    QTest::newRow("freqToX above clamps") << "freqToX" << 90000.0 << 600 << 600.0;
    QTest::newRow("xToFreq 600") << "xToFreq" << 600.0 << 600 << 20000.0;
    QTest::newRow("xToFreq -10") << "xToFreq" << -10.0 << 600 << 20.0;
    // The xToFreq rows fit a log scale of three decades from 20 Hz: 100 of 600 px is one sixth,
    // and 20·10^0.5 ≈ 63.2 is reported as 63.
    QTest::newRow("xToFreq 100 at 600") << "xToFreq" << 100.0 << 600 << 63.0;
    QTest::newRow("xToFreq 100 at 601") << "xToFreq" << 100.0 << 601 << 63.0;
    QTest::newRow("xToFreq 300 at 927") << "xToFreq" << 300.0 << 927 << 187.0;
}

// Every branch stores its result in a double, so integer results from dbToY, freqToX and xToFreq
// compare against the double expected values.
void TestConversions::axis()
{
    QFETCH(QString, function);
    QFETCH(double, input);
    QFETCH(int, size);
    QFETCH(double, expected);
    double got = 0;
    if (function == "gain")
        got = gainRawToDb(int(input));
    else if (function == "dbToY")
        got = dbToY(input, size);
    else if (function == "dbToYF")
        got = dbToYF(input, size);
    else if (function == "freqToX")
        got = freqToX(input, size);
    else if (function == "xToFreq")
        got = xToFreq(int(input), size);
    QCOMPARE(got, expected);
}

// Degenerate inputs still produce defined values: NaN or a negative frequency maps to x 0, a width
// of 0 or 2 yields the 20 Hz floor, and a height of 0 gives -0.5 dB or y 0.
void TestConversions::axisNeverUndefined()
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    QCOMPARE(freqToX(nan, 600), 0);
    QCOMPARE(freqToX(-5, 600), 0);
    QCOMPARE(freqToXF(0, 600), 0.0f);
    QCOMPARE(xToFreq(50, 0), 20);
    QCOMPARE(xToFreq(50, 2), 20);
    QCOMPARE(yToDb(10, 0), -0.5);
    QCOMPARE(dbToY(6, 0), 0);
}

// The rows show the result pushed half a dB away from zero, with the exact centre going to -0.5.
// The uneven row computes its expectation inline: 12 - 50·24/176 + 0.5 ≈ 5.68.
void TestConversions::yToDbRounds_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("height");
    QTest::addColumn<double>("expected");
    QTest::newRow("centre") << 120 << 240 << -0.5;
    QTest::newRow("top") << 0 << 240 << 12.5;
    QTest::newRow("bottom") << 240 << 240 << -12.5;
    QTest::newRow("uneven height") << 50 << 176 << 12 - 50 * 24.0 / 176 + 0.5;
}

void TestConversions::yToDbRounds()
{
    QFETCH(int, row);
    QFETCH(int, height);
    QFETCH(double, expected);
    QCOMPARE(yToDb(row, height), expected);
}

// Because qTable descends, the rows show the returned index is the first entry not above q. For
// example, 25.0 falls below entry 0 and gives 1, and 7.587 sits just under entry 14 and gives 15.
// Values outside the table clamp to 0 or 295.
void TestConversions::qIndex_data()
{
    QTest::addColumn<double>("q");
    QTest::addColumn<int>("index");
    QTest::newRow("above first") << 30.0 << 0;
    QTest::newRow("first") << 28.852 << 0;
    QTest::newRow("between 0 and 1") << 25.0 << 1;
    QTest::newRow("exact 14") << 7.588 << 14;
    QTest::newRow("just below 14") << 7.587 << 15;
    // The row reads the table entry itself instead of a rounded literal, so it cannot miss the
    // exact match.
    QTest::newRow("exact 294") << qTable[294] << 294;
    QTest::newRow("last") << 0.404 << 295;
    QTest::newRow("below last") << 0.1 << 295;
}

void TestConversions::qIndex()
{
    QFETCH(double, q);
    QFETCH(int, index);
    QCOMPARE(qIndexForValue(q), index);
}

// The rows expect the nearest grid point, clamped at both ends. 1015 lies exactly midway between
// 1000 and 1030 and must resolve to the upper one.
void TestConversions::gridIndex_data()
{
    QTest::addColumn<double>("hz");
    QTest::addColumn<double>("gridValue");
    QTest::newRow("below") << 10.0 << 19.7;
    QTest::newRow("first") << 19.7 << 19.7;
    QTest::newRow("above") << 25000.0 << 20000.0;
    QTest::newRow("tie takes upper") << 1015.0 << 1030.0;
    QTest::newRow("nearer lower") << 1010.0 << 1000.0;
    QTest::newRow("nearer upper") << 1020.0 << 1030.0;
    QTest::newRow("exact") << 5000.0 << 5000.0;
    QTest::newRow("last") << 20000.0 << 20000.0;
}

void TestConversions::gridIndex()
{
    QFETCH(double, hz);
    QFETCH(double, gridValue);
    QCOMPARE(frequencyGrid[freqGridIndex(hz)], gridValue);
}

// Negative decimals behave like 0 (2.5 still gives 3). A negative input drops its fraction, so
// -2.7 gives -2, not -3.
void TestConversions::rounding_data()
{
    QTest::addColumn<double>("x");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<double>("expected");
    QTest::newRow("2.5") << 2.5 << 0 << 3.0;
    QTest::newRow("2.4") << 2.4 << 0 << 2.0;
    QTest::newRow("0.125 at 2") << 0.125 << 2 << 0.13;
    QTest::newRow("negative decimals") << 2.5 << -3 << 3.0;
    QTest::newRow("negative truncates") << -2.7 << 0 << -2.0;
}

void TestConversions::rounding()
{
    QFETCH(double, x);
    QFETCH(int, decimals);
    QFETCH(double, expected);
    QCOMPARE(roundHalfUp(x, decimals), expected);
}

// The leading number is taken and trailing unit text is ignored. Text with no number, a second
// decimal point, or a lone sign parses as 0.
void TestConversions::parse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("value");
    QTest::newRow("with unit") << "-12.5 dB" << -12.5;
    QTest::newRow("letters only") << "abc" << 0.0;
    QTest::newRow("empty") << "" << 0.0;
    QTest::newRow("two points") << "1.2.3" << 0.0;
    QTest::newRow("lone minus") << "-" << 0.0;
    QTest::newRow("ms") << "3.25ms" << 3.25;
}

void TestConversions::parse()
{
    QFETCH(QString, text);
    QFETCH(double, value);
    QCOMPARE(parseNumber(text), value);
}

// The field is prefilled with 'x', so the comparison proves that the terminator byte was written.
// 13 GBK bytes plus a NUL exactly fill the 14-byte field.
void TestConversions::fixedNameBoundary()
{
    quint8 field[14];
    std::memset(field, 'x', sizeof field);
    const QString thirteen = QString::fromUtf8("前左高频ABCDE");   // 4 x 2 + 5 = 13 GBK bytes
    QCOMPARE(toGbk(thirteen).size(), 13);
    QVERIFY(writeFixedName(field, 14, thirteen));
    QCOMPARE(QByteArray(reinterpret_cast<char *>(field), 14), toGbk(thirteen) + QByteArray(1, '\0'));

    const quint8 before[14] = { 'o', 'l', 'd', 0 };
    std::memcpy(field, before, 14);
    // One extra byte would leave no room for the terminator, so the write is refused and the field
    // must stay byte-identical.
    QVERIFY(!writeFixedName(field, 14, thirteen + "F"));
    QVERIFY(std::memcmp(field, before, 14) == 0);

    // A short name zero-fills every byte after it, not only the single byte after the text.
    QVERIFY(writeFixedName(field, 14, QStringLiteral("ab")));
    QCOMPARE(QByteArray(reinterpret_cast<char *>(field), 14), QByteArray("ab") + QByteArray(12, '\0'));
}

// With no NUL in 16 'A' bytes, at most 15 are decoded. Leading and trailing spaces are trimmed,
// and a null pointer yields an empty string.
void TestConversions::fixedBytesDecoding()
{
    quint8 field[16];
    std::memset(field, 'A', sizeof field);
    QCOMPARE(stringFromFixedBytes(field, 16), QString(15, 'A'));
    const QByteArray gbk = toGbk(QString::fromUtf8("  后右低频 "));
    std::memset(field, 0, sizeof field);
    std::memcpy(field, gbk.constData(), size_t(gbk.size()));
    QCOMPARE(stringFromFixedBytes(field, 16), QString::fromUtf8("后右低频"));
    QCOMPARE(stringFromFixedBytes(nullptr, 16), QString());
}

void TestConversions::gbkRoundTrip()
{
    const QString name = QString::fromUtf8("前左高频");
    const QByteArray gbk = toGbk(name);
    // The expected bytes pin the exact GBK encoding, which is two bytes per character for these
    // four characters.
    QCOMPARE(gbk.toHex(), QByteArray("c7b0d7f3b8dfc6b5"));
    quint8 field[16] = {};
    QVERIFY(writeFixedName(field, 16, name));
    QCOMPARE(stringFromFixedBytes(field, 16), name);
    // An embedded QChar(0) ends the encoding, so the characters after it are dropped.
    QCOMPARE(toGbk(QString("ab") + QChar(0) + "cd"), QByteArray("ab"));
}

// n is a budget in GBK bytes, not characters. Eight bytes keep four two-byte characters, and 0
// keeps nothing.
void TestConversions::truncation_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("n");
    QTest::addColumn<QString>("expected");
    QTest::newRow("fits") << "Scene" << 13 << "Scene";
    QTest::newRow("cut ascii") << "LongSceneName123" << 13 << "LongSceneName";
    QTest::newRow("cut chinese") << QString::fromUtf8("前左高频前左高频") << 8 << QString::fromUtf8("前左高频");
    QTest::newRow("none") << "abc" << 0 << "";
}

void TestConversions::truncation()
{
    QFETCH(QString, text);
    QFETCH(int, n);
    QFETCH(QString, expected);
    QCOMPARE(truncateGbk(text, n), expected);
}

QTEST_APPLESS_MAIN(TestConversions)
#include "tst_conversions.moc"
