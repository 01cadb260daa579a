/*
 * Tests the EQ graph's filter class against the device model's shared working image. Before each
 * test, init resets the model. A test writes channel records through small helpers, builds an
 * EQFilter configured on the main window's plot rectangle, and then checks what it computed:
 * responses, curve and fill geometry, marker and handle rectangles, info text, and the record
 * bytes that drags and edits write. Responses are compared with the independent eqref model within
 * a tight tolerance, and layouts with exact pixel rectangles. Drag tests first press through
 * setDragOffset so that a pointer position maps to a known plot column and row. Link-group tests
 * check that partner channels move by the same raw change and are clamped to their own limits.
 */
#include "mainwindow/eq/eqfilter.h"

#include "model/conversions.h"
#include "model/devicemodel.h"
#include "model/tables.h"
#include "englishoff.h"
#include "eqreference.h"

#include <QCoreApplication>
#include <QTranslator>
#include <QtTest>

#include <cmath>
#include <cstring>
#include <memory>

namespace {

// The main window's graph: 981 x 215, plot (40, 10)-(966, 185), 927 x 176 pixels.
const QRect plotArea(QPoint(40, 10), QPoint(966, 185));

// Returns a reference into the shared working image, which the filter reads on configure and its
// drags write. Edits made through it after configure reach a kept filter only when it recomputes.
// The channel is not range-checked.
OutputChannelRecord &out(int channel)
{
    return workingImage.outputs[channel];
}

// Linear search with exact double equality, so probes must be exact grid values such as 62.5 or
// 102 rather than nearby numbers.
int gridIndex(double hz)
{
    for (int i = 0; i < frequencyGridSize; ++i) {
        if (frequencyGrid[i] == hz)
            return i;
    }
    // qFatal ends the process, so the return below it is never reached and a mistyped probe stops
    // the whole run instead of one row.
    qFatal("%g Hz is not a grid frequency", hz);
    return -1;
}

// Each argument is narrowed to its record field. Values are stored as given, including slopes and
// families outside the known range, which offRules uses to check what the filter does with them.
void setCrossover(int channel, int hpf, int hpfType, int hpfSlope, int lpf, int lpfType, int lpfSlope)
{
    OutputChannelRecord &r = out(channel);
    r.hpfFrequency = quint16(hpf);
    r.hpfType = quint8(hpfType);
    r.hpfSlope = quint8(hpfSlope);
    r.lpfFrequency = quint16(lpf);
    r.lpfType = quint8(lpfType);
    r.lpfSlope = quint8(lpfSlope);
}

// Leaves bandType and reserved as they are, so tests that need a band drawn at its default
// frequency set bandType = 3 separately after this call.
void setBand(int channel, int band, int frequency, int qIndex, int gain)
{
    EqBandRecord &b = out(channel).bands[band];
    b.frequency = quint16(frequency);
    b.qIndex = quint16(qIndex);
    b.gain = quint16(gain);
}

// Every call builds a new filter from the model as it stands now. Tests compare such a fresh
// filter with a kept one to show that an in-place edit plus recompute gives the same bytes.
std::unique_ptr<EQFilter> configured(int channel)
{
    auto filter = std::make_unique<EQFilter>();
    filter->configure(plotArea, channel);
    return filter;
}

// Press on the centre of a point, so that the drag offset is zero and a pointer at (40 + column,
// 10 + row) addresses that plot column and row.
void pressCentre(EQFilter &filter, int point)
{
    // For a 17-pixel marker, toRect gives right = left + 16, so the integer midpoint is left + 8,
    // the centre used for column and row mapping.
    const QRect r = filter.pointRects[point].toRect();
    filter.setDragOffset((r.left() + r.right()) / 2, (r.top() + r.bottom()) / 2, point);
    QCOMPARE(filter.dragOffsetX, 0);
    QCOMPARE(filter.dragOffsetY, 0);
}

// Press at an offset from the centre of a point; returns the pointer position of that press.
QPoint pressAt(EQFilter &filter, int point, QPoint offset)
{
    const QRect r = filter.pointRects[point].toRect();
    // The pointer lands at the marker's centre plus the offset, and setDragOffset stores that
    // offset. Later drag positions built from the returned pos therefore address the band's own
    // column and row plus any shift.
    const QPoint pos = QPoint((r.left() + r.right()) / 2, (r.top() + r.bottom()) / 2) + offset;
    filter.setDragOffset(pos.x(), pos.y(), point);
    return pos;
}

bool sameBytes(const PresetImage &a, const PresetImage &b)
{
    // Compares every byte of both images, so a write to any field, including ones the test does
    // not otherwise check, is caught.
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// The two implementations round differently where numerator or denominator nearly cancel (deep
// in a stop band, narrow bands at low frequencies); a wrong table value is far larger.
bool closeDb(double actual, double expected)
{
    // Absolute tolerance of 1e-8 plus 1e-10 of the expected value. At -100 dB that allows 1e-8 +
    // 1e-8 = 2e-8 dB, far below the error a wrong coefficient would give.
    return qAbs(actual - expected) < 1e-8 + 1e-10 * qAbs(expected);
}

QRect rectFrom(int x1, int y1, int x2, int y2)
{
    // QRect built from two corners includes both, so rectFrom(556, 90, 572, 106) is 17 x 17,
    // matching the marker width checked in bandMarkerLayout.
    return QRect(QPoint(x1, y1), QPoint(x2, y2));
}

} // namespace

// QtTest runs each private slot as a test, calls init before each one, and feeds each test the
// rows of the slot with the same name plus _data.
class TestEQFilter : public QObject {
    Q_OBJECT

private slots:
    void init();

    void flatChannelLiesOnZeroRow();
    void responseAnchors_data();
    void responseAnchors();
    void filtersMatchReference_data();
    void filtersMatchReference();
    void busyChannelMatchesReference();
    void offRules_data();
    void offRules();
    void besselSixDbIsAsymmetric();
    void slopeIndexGivesOrder_data();
    void slopeIndexGivesOrder();
    void curveInputs_data();
    void curveInputs();
    void editedCurveAsComputedAfresh_data();
    void editedCurveAsComputedAfresh();

    void bandMarkerLayout_data();
    void bandMarkerLayout();
    void bandwidthHandleLayout();
    void filterHandleLayout_data();
    void filterHandleLayout();
    void pointInfoText_data();
    void pointInfoText();
    void offTextTranslatedAtConstruction();

    void dragBandPointRounding_data();
    void dragBandPointRounding();
    void dragBandPointMovesLinkedChannels();
    void dragStartsFromTheShownGain();
    void crossoverDragKeepsToTheShownLimit();
    void geqModeKeepsFrequency();
    void bandDragInItsColumn_data();
    void bandDragInItsColumn();
    void stillBandDragWritesNothing_data();
    void stillBandDragWritesNothing();
    void bandTypeThreeUsesDefaultFrequency();
    void bandTypeThreeClearedByTheGraph_data();
    void bandTypeThreeClearedByTheGraph();
    void setBandwidthThresholds_data();
    void setBandwidthThresholds();
    void bandwidthHandleDrag_data();
    void bandwidthHandleDrag();
    void bandwidthEditsIgnoreCrossoverPoints();
    void highPassDragStopsAtLowPass();
    void lowPassDragStopsAtHighPass();
    void filterHandleDragInItsColumn_data();
    void filterHandleDragInItsColumn();
    void resetBandsWithLinkGroup();
    void bypassWithLinkGroup();
    void outOfRangeRecordValues();
};

void TestEQFilter::init()
{
    // Clears link groups, the working image and the bypass images, so state written by one test,
    // such as linkGroups entries, does not reach the next.
    resetDeviceModel();
}

void TestEQFilter::flatChannelLiesOnZeroRow()
{
    // Channel 0 defaults to 20 Hz .. 20 kHz: both filters off, all bands at 0 dB.
    const auto filter = configured(0);
    // 0 dB lies halfway down the 24 dB range, row 88 of the 176 plot rows, plus the plot's top of
    // 10, giving 98.
    QCOMPARE(filter->zeroDbY, 98);
    QCOMPARE(filter->curvePoints.size(), frequencyGridSize);
    for (int i = 0; i < frequencyGridSize; ++i) {
        QCOMPARE(filter->totalResponse[i], 0.0);
        QCOMPARE(filter->curveY[i], 98.0);
        QCOMPARE(filter->curvePoints[i].y(), 98.0);
        // fillPolygon has one extra point at each end, so curve point i sits at index i + 1 and
        // the two ends close the area on the 0 dB row.
        QCOMPARE(filter->fillPolygon[i + 1].y(), 98.0);
        QCOMPARE(filter->fillPolygon[i + 1].x(), 40.0 + freqToX(frequencyGrid[i], 927));
    }
    // The closing points run from the plot's left edge, x 40, to x 967, one past the last plot
    // column 966 (40 + 927).
    QCOMPARE(filter->fillPolygon[0], QPointF(40, 98));
    QCOMPARE(filter->fillPolygon[EQFilter::fillPointCount - 1], QPointF(967, 98));
    // 309 pixels per decade.
    QVERIFY(qAbs(filter->curveX[gridIndex(2000)] - (40 + 2 * 309)) < 1e-3);
    // The last grid frequency maps to the right end of the 927-pixel axis: 40 + 927 = 967.
    QCOMPARE(filter->curveX[frequencyGridSize - 1], 967.0);
}

void TestEQFilter::responseAnchors_data()
{
    QTest::addColumn<int>("bandFrequency");
    QTest::addColumn<int>("qIndex");
    QTest::addColumn<int>("gain");
    QTest::addColumn<int>("hpf");
    QTest::addColumn<int>("hpfType");
    QTest::addColumn<int>("hpfSlope");
    QTest::addColumn<int>("lpf");
    QTest::addColumn<int>("lpfType");
    QTest::addColumn<int>("lpfSlope");
    QTest::addColumn<double>("probe");
    QTest::addColumn<double>("expected");

    // Gain 660 is +6 dB (600 plus 10 per dB) and qIndex 95 is 0.05 + 0.95 = 1 octave, so the
    // half-gain points fall half an octave either side of 1000 Hz, at 707 and 1414 Hz. A 20 Hz
    // high-pass and a 20 kHz low-pass leave the filters flat here.
    QTest::newRow("peak centre") << 1000 << 95 << 660 << 20 << 0 << 1 << 20000 << 0 << 1 << 1000.0 << 6.000;
    QTest::newRow("peak lower edge") << 1000 << 95 << 660 << 20 << 0 << 1 << 20000 << 0 << 1 << 707.0 << 2.9993;
    QTest::newRow("peak upper edge") << 1000 << 95 << 660 << 20 << 0 << 1 << 20000 << 0 << 1 << 1414.0 << 3.0004;
    // A band off the grid is computed at its nearest grid frequency, so 1010 Hz still peaks at
    // exactly +6 dB at the 1000 Hz grid point.
    QTest::newRow("peak at 1010 Hz computed at 1000") << 1010 << 95 << 660 << 20 << 0 << 1 << 20000 << 0 << 1 << 1000.0 << 6.000;
    // These rows keep the band at 0 dB, so the probe reads only the filter. -6.0206 dB is 20
    // log10(0.5), the order-2 family 0 value at its corner. The higher orders differ by the
    // damping named in each row.
    QTest::newRow("LR 12 high-pass") << 1000 << 14 << 600 << 1000 << 0 << 1 << 20000 << 0 << 1 << 1000.0 << -6.0206;
    QTest::newRow("LR 24 high-pass, 0.704 damping") << 1000 << 14 << 600 << 1000 << 0 << 3 << 20000 << 0 << 1 << 1000.0 << -5.9497;
    QTest::newRow("LR 48 high-pass") << 1000 << 14 << 600 << 1000 << 0 << 7 << 20000 << 0 << 1 << 1000.0 << -5.6201;
    QTest::newRow("LR 36 low-pass") << 1000 << 14 << 600 << 20 << 0 << 1 << 1000 << 0 << 5 << 1000.0 << -6.0206;
    QTest::newRow("BW 6 high-pass, K 0.704") << 1000 << 14 << 600 << 1000 << 1 << 0 << 20000 << 0 << 1 << 1000.0 << -1.7491;
    QTest::newRow("BW 12 high-pass") << 1000 << 14 << 600 << 1000 << 1 << 1 << 20000 << 0 << 1 << 1000.0 << -2.9748;
    QTest::newRow("BW 48 low-pass") << 1000 << 14 << 600 << 20 << 0 << 1 << 1000 << 1 << 7 << 1000.0 << -3.0359;
    QTest::newRow("Bessel 6 high-pass") << 1000 << 14 << 600 << 1000 << 2 << 0 << 20000 << 0 << 1 << 1000.0 << -1.1668;
    QTest::newRow("Bessel 12 high-pass") << 1000 << 14 << 600 << 1000 << 2 << 1 << 20000 << 0 << 1 << 1000.0 << -1.3866;
    QTest::newRow("Bessel 18 high-pass") << 1000 << 14 << 600 << 1000 << 2 << 2 << 20000 << 0 << 1 << 1000.0 << -2.8331;
    QTest::newRow("Bessel 30 high-pass") << 1000 << 14 << 600 << 1000 << 2 << 4 << 20000 << 0 << 1 << 1000.0 << -2.9350;
    // Bessel low-passes land near -3.01 dB at the stored frequency for every order, while the
    // high-pass rows above land elsewhere. besselSixDbIsAsymmetric checks this difference for the
    // first-order case.
    QTest::newRow("Bessel 6 low-pass") << 1000 << 14 << 600 << 20 << 0 << 1 << 1000 << 2 << 0 << 1000.0 << -3.0103;
    QTest::newRow("Bessel 12 low-pass") << 1000 << 14 << 600 << 20 << 0 << 1 << 1000 << 2 << 1 << 1000.0 << -3.0113;
    QTest::newRow("Bessel 30 low-pass") << 1000 << 14 << 600 << 20 << 0 << 1 << 1000 << 2 << 4 << 1000.0 << -3.0107;
    QTest::newRow("Bessel 48 low-pass") << 1000 << 14 << 600 << 20 << 0 << 1 << 1000 << 2 << 7 << 1000.0 << -3.0123;
}

void TestEQFilter::responseAnchors()
{
    QFETCH(int, bandFrequency);
    QFETCH(int, qIndex);
    QFETCH(int, gain);
    QFETCH(int, hpf);
    QFETCH(int, hpfType);
    QFETCH(int, hpfSlope);
    QFETCH(int, lpf);
    QFETCH(int, lpfType);
    QFETCH(int, lpfSlope);
    QFETCH(double, probe);
    QFETCH(double, expected);

    setBand(0, 17, bandFrequency, qIndex, gain);
    setCrossover(0, hpf, hpfType, hpfSlope, lpf, lpfType, lpfSlope);
    const auto filter = configured(0);
    // The probe must be an exact grid value. On failure the message prints the computed total to
    // six decimals.
    const double total = filter->totalResponse[gridIndex(probe)];
    QVERIFY2(qAbs(total - expected) < 1e-3, qPrintable(QString::number(total, 'f', 6)));
}

void TestEQFilter::filtersMatchReference_data()
{
    QTest::addColumn<bool>("highPass");
    QTest::addColumn<int>("frequency");
    QTest::addColumn<int>("family");
    QTest::addColumn<int>("slope");
    // Families 3 and 255 are not among the known ones, and slopes 8 and 9 reach the off value and
    // beyond, so these rows also check how the filter handles such records.
    const int families[] = { 0, 1, 2, 3, 255 };
    for (bool highPass : { true, false }) {
        for (int family : families) {
            for (int slope = 0; slope <= 9; ++slope) {
                // Corners at 150 Hz and 3000 Hz sit well inside the 20 Hz to 20 kHz axis, so both
                // pass and stop bands are sampled.
                const int frequency = highPass ? 150 : 3000;
                QTest::addRow("%s family %d slope %d", highPass ? "high-pass" : "low-pass", family, slope)
                    << highPass << frequency << family << slope;
            }
        }
    }
}

void TestEQFilter::filtersMatchReference()
{
    QFETCH(bool, highPass);
    QFETCH(int, frequency);
    QFETCH(int, family);
    QFETCH(int, slope);

    if (highPass)
        setCrossover(0, frequency, family, slope, 20000, 0, 8);
    else
        setCrossover(0, 20, 0, 8, frequency, family, slope);
    // The other filter is given slope 8, which offRules shows is flat, so every grid point of its
    // response must be exactly 0.0.
    const auto filter = configured(0);
    const std::vector<eqref::Biquad> sections = highPass ? eqref::highPass(frequency, family, slope)
                                                         : eqref::lowPass(frequency, family, slope);
    // Picks the filter's own response array for the side under test, with the other side as the
    // flat reference.
    const double *response = highPass ? filter->highPassResponse : filter->lowPassResponse;
    const double *other = highPass ? filter->lowPassResponse : filter->highPassResponse;
    for (int i = 0; i < frequencyGridSize; ++i) {
        const double expected = eqref::responseDb(sections, frequencyGrid[i]);
        QVERIFY2(closeDb(response[i], expected),
                 qPrintable(QStringLiteral("at %1 Hz: %2, expected %3")
                                .arg(frequencyGrid[i]).arg(response[i]).arg(expected)));
        QCOMPARE(other[i], 0.0);
    }
}

void TestEQFilter::busyChannelMatchesReference()
{
    // Spreads bands deterministically: frequency 25 + 643 k, qIndex (37 k) mod 296 in 0..295, gain
    // 480 + (53 k) mod 241 in -12..+12 dB. For k = 2 that is 1311 Hz, qIndex 74, gain 586 (-1.4
    // dB).
    for (int k = 0; k < outputBandCount; ++k)
        setBand(3, k, 25 + 643 * k, (k * 37) % 296, 480 + (k * 53) % 241);
    // An order-4 family 0 high-pass at 63 Hz and an order-3 family 2 low-pass at 12 kHz, so both
    // filters and all bands contribute at once.
    setCrossover(3, 63, 0, 3, 12000, 2, 2);
    const auto filter = configured(3);

    const auto hp = eqref::highPass(63, 0, 3);
    const auto lp = eqref::lowPass(12000, 2, 2);
    for (int i = 0; i < frequencyGridSize; ++i) {
        const double f = frequencyGrid[i];
        double expected = 0;
        for (int k = 0; k < outputBandCount; ++k) {
            const EqBandRecord &b = out(3).bands[k];
            const double band = eqref::responseDb(
                eqref::peaking(eqref::nearestGridFrequency(b.frequency), b.qIndex, b.gain), f);
            QVERIFY2(closeDb(filter->bandResponse[k][i], band),
                     qPrintable(QStringLiteral("band %1 at %2 Hz: %3, expected %4")
                                    .arg(k).arg(f).arg(filter->bandResponse[k][i], 0, 'g', 17).arg(band, 0, 'g', 17)));
            expected += band;
        }
        // The total is the plain dB sum of every band plus both filters, so a cascade is compared
        // as an addition of responses.
        expected += eqref::responseDb(hp, f) + eqref::responseDb(lp, f);
        QVERIFY(closeDb(filter->totalResponse[i], expected));
        // Row from dB: 176 / 24 rows per dB down from +12 at the top. For example, -6 dB gives 10
        // + 7.333 * 18 = 142.
        const double row = 10 + 176.0 / 24 * (12 - expected);
        QVERIFY(qAbs(filter->curveY[i] - row) < 1e-3);
        QVERIFY(qAbs(filter->fillPolygon[i + 1].y() - row) < 1e-3);
        // Column from frequency: log10 of the frequency clamped to 20..20000 and divided by 20,
        // times 309 pixels per decade, plus the plot's left of 40.
        QVERIFY(qAbs(filter->curvePoints[i].x() - (40 + std::log10(qBound(20.0, f, 20000.0) / 20) * 309)) < 1e-3);
    }
}

void TestEQFilter::offRules_data()
{
    QTest::addColumn<int>("hpf");
    QTest::addColumn<int>("hpfType");
    QTest::addColumn<int>("hpfSlope");
    QTest::addColumn<int>("lpf");
    QTest::addColumn<int>("lpfType");
    QTest::addColumn<int>("lpfSlope");
    QTest::addColumn<bool>("highPassFlat");
    QTest::addColumn<bool>("lowPassFlat");

    // A 20 Hz high-pass is flat at any slope, and slope 8 is off at any frequency, while 21 Hz and
    // 19999 Hz already sound. Slopes above 8 are flat, and unknown families are flat except the
    // slope-0 low-pass, which uses one first-order section for every family.
    QTest::newRow("high-pass at 20 Hz, any slope") << 20 << 0 << 7 << 20000 << 0 << 7 << true << true;
    QTest::newRow("high-pass slope off") << 1000 << 1 << 8 << 20000 << 0 << 1 << true << true;
    QTest::newRow("high-pass at 21 Hz sounds") << 21 << 0 << 7 << 20000 << 0 << 1 << false << true;
    QTest::newRow("low-pass slope off") << 20 << 0 << 1 << 1000 << 1 << 8 << true << true;
    QTest::newRow("low-pass at 19999 Hz sounds") << 20 << 0 << 1 << 19999 << 0 << 7 << true << false;
    QTest::newRow("slope above 8") << 1000 << 0 << 9 << 1000 << 0 << 200 << true << true;
    QTest::newRow("unknown family") << 1000 << 3 << 1 << 1000 << 7 << 1 << true << true;
    QTest::newRow("unknown family, 6 dB") << 1000 << 3 << 0 << 1000 << 7 << 0 << true << false;
}

void TestEQFilter::offRules()
{
    QFETCH(int, hpf);
    QFETCH(int, hpfType);
    QFETCH(int, hpfSlope);
    QFETCH(int, lpf);
    QFETCH(int, lpfType);
    QFETCH(int, lpfSlope);
    QFETCH(bool, highPassFlat);
    QFETCH(bool, lowPassFlat);

    setCrossover(0, hpf, hpfType, hpfSlope, lpf, lpfType, lpfSlope);
    const auto filter = configured(0);
    auto isFlat = [](const double *response) {
        // Flat means exactly 0.0 at every grid point, not merely close to it.
        return std::all_of(response, response + frequencyGridSize, [](double v) { return v == 0.0; });
    };
    QCOMPARE(isFlat(filter->highPassResponse), highPassFlat);
    QCOMPARE(isFlat(filter->lowPassResponse), lowPassFlat);
}

void TestEQFilter::besselSixDbIsAsymmetric()
{
    setCrossover(0, 1000, 2, 0, 20000, 0, 8);
    auto bessel = configured(0);
    setCrossover(0, 1000, 1, 0, 20000, 0, 8);
    auto butterworth = configured(0);
    // The high-pass uses the Butterworth factor, but at the Bessel design frequency.
    const auto shifted = eqref::firstOrder(1000 / 1.2683112435, 0.70422535, true);
    // The Bessel slope-0 high-pass must match a first-order section at a design frequency below
    // 1000 Hz, and so be at least 0.5 dB higher than the Butterworth one at 1000 Hz.
    for (int i = 0; i < frequencyGridSize; ++i)
        QVERIFY(closeDb(bessel->highPassResponse[i], eqref::responseDb(shifted, frequencyGrid[i])));
    QVERIFY(bessel->highPassResponse[gridIndex(1000)] > butterworth->highPassResponse[gridIndex(1000)] + 0.5);

    // The low-pass is the plain first-order section at the stored frequency, as for every family.
    setCrossover(0, 20, 0, 8, 1000, 2, 0);
    // Bessel and family 0 slope-0 low-passes must agree exactly, with no tolerance, and sit at
    // -3.0103 dB at their 1000 Hz corner.
    bessel = configured(0);
    setCrossover(0, 20, 0, 8, 1000, 0, 0);
    const auto linkwitz = configured(0);
    for (int i = 0; i < frequencyGridSize; ++i)
        QCOMPARE(bessel->lowPassResponse[i], linkwitz->lowPassResponse[i]);
    QVERIFY(qAbs(bessel->lowPassResponse[gridIndex(1000)] + 3.0103) < 1e-3);
}

void TestEQFilter::slopeIndexGivesOrder_data()
{
    QTest::addColumn<bool>("highPass");
    QTest::addColumn<int>("family");
    QTest::addColumn<int>("slope");
    for (bool highPass : { true, false }) {
        // Only the three known families, and slopes 0..7 that are not off.
        for (int family = 0; family <= 2; ++family) {
            for (int slope = 0; slope <= 7; ++slope)
                QTest::addRow("%s family %d slope %d", highPass ? "high-pass" : "low-pass", family, slope)
                    << highPass << family << slope;
        }
    }
}

void TestEQFilter::slopeIndexGivesOrder()
{
    QFETCH(bool, highPass);
    QFETCH(int, family);
    QFETCH(int, slope);

    // Far into the stop band every section adds its order times 6.02 dB per octave.
    if (highPass)
        setCrossover(0, 15000, family, slope, 20000, 0, 8);
    else
        setCrossover(0, 20, 0, 8, 30, family, slope);
    // A high-pass corner at 15 kHz and a low-pass corner at 30 Hz put 500..2000 Hz deep in the
    // stop band, where the slope per octave has settled.
    const auto filter = configured(0);
    const double *r = highPass ? filter->highPassResponse : filter->lowPassResponse;
    // For the high-pass, response rises with frequency, so 1000 minus 500 Hz is positive. For the
    // low-pass it falls, so 1000 minus 2000 Hz is. Slope 3 gives order 4 and about 24.08 dB per
    // octave, checked within 1 dB.
    const double perOctave = highPass ? r[gridIndex(1000)] - r[gridIndex(500)]
                                      : r[gridIndex(1000)] - r[gridIndex(2000)];
    const int order = slope + 1;
    QVERIFY2(qAbs(perOctave - 6.0206 * order) < 1.0, qPrintable(QString::number(perOctave)));
}

void TestEQFilter::curveInputs_data()
{
    QTest::addColumn<QString>("edit");
    QTest::addColumn<bool>("curveChanges");
    // Rows marked false change a value the curve does not use: band 5 already holds a qIndex past
    // the table and is drawn at the widest width either way, band 20 is drawn at its default
    // frequency, and the reserved byte and channel gain and delay are not curve inputs.
    QTest::newRow("band gain") << "gain" << true;
    QTest::newRow("band frequency") << "frequency" << true;
    QTest::newRow("band Q") << "q" << true;
    QTest::newRow("Q beyond the table, further out") << "wide q" << false;
    QTest::newRow("band drawn at its default frequency") << "type 3" << true;
    QTest::newRow("frequency of a band drawn at its default") << "type 3 frequency" << false;
    QTest::newRow("band's spare byte") << "reserved" << false;
    QTest::newRow("high-pass frequency") << "hpf" << true;
    QTest::newRow("high-pass family") << "hpf type" << true;
    QTest::newRow("high-pass slope") << "hpf slope" << true;
    QTest::newRow("low-pass frequency") << "lpf" << true;
    QTest::newRow("low-pass family") << "lpf type" << true;
    QTest::newRow("low-pass slope") << "lpf slope" << true;
    QTest::newRow("channel gain and delay") << "channel" << false;
}

// What the graph compares to tell whether a kept curve still shows the model: it changes with
// every value the curve is computed from and with nothing else.
void TestEQFilter::curveInputs()
{
    QFETCH(QString, edit);
    QFETCH(bool, curveChanges);
    // Bands 9, 5 and 20 are set apart: band 5's qIndex 400 is past the table, band 20 is type 3,
    // and both filters are on, so each edit below touches a distinct input.
    setBand(4, 9, 400, 80, 650);
    setBand(4, 5, 2500, 400, 560);
    setBand(4, 20, 6300, 40, 540);
    out(4).bands[20].bandType = 3;
    setCrossover(4, 100, 0, 3, 5000, 1, 3);
    const auto filter = configured(4);
    // readInputs is static and reads the model directly, while inputs() holds what the filter
    // captured when it last computed. Right after configure the two must agree.
    const EQFilter::CurveInputs before = EQFilter::readInputs(4);
    QVERIFY(filter->inputs() == before);

    OutputChannelRecord &r = out(4);
    if (edit == QLatin1String("gain"))
        r.bands[9].gain = 640;
    else if (edit == QLatin1String("frequency"))
        r.bands[9].frequency = 500;
    else if (edit == QLatin1String("q"))
        r.bands[9].qIndex = 81;
    else if (edit == QLatin1String("wide q"))
        r.bands[5].qIndex = 500;
    else if (edit == QLatin1String("type 3"))
        r.bands[9].bandType = 3;
    else if (edit == QLatin1String("type 3 frequency"))
        r.bands[20].frequency = 8000;
    else if (edit == QLatin1String("reserved"))
        r.bands[9].reserved = 7;
    else if (edit == QLatin1String("hpf"))
        r.hpfFrequency = 120;
    else if (edit == QLatin1String("hpf type"))
        r.hpfType = 1;
    else if (edit == QLatin1String("hpf slope"))
        r.hpfSlope = 4;
    else if (edit == QLatin1String("lpf"))
        r.lpfFrequency = 4000;
    else if (edit == QLatin1String("lpf type"))
        r.lpfType = 2;
    else if (edit == QLatin1String("lpf slope"))
        r.lpfSlope = 8;
    else {
        // The final branch edits only channel-level fields, which the curve must ignore.
        r.gain = 300;
        r.delay = 96;
    }

    const EQFilter::CurveInputs after = EQFilter::readInputs(4);
    // The captured inputs must differ exactly when the curve changes, neither missing a used field
    // nor reacting to an unused one.
    QCOMPARE(after != before, curveChanges);
    // Editing the model alone leaves the kept filter's inputs as they were, so comparing inputs
    // with readInputs shows whether the curve is stale.
    QVERIFY(filter->inputs() == before);
    const auto again = configured(4);
    QVERIFY(again->inputs() == after);
    // Compared byte for byte, so even a change below the tolerance used elsewhere counts.
    const bool responseDiffers = std::memcmp(again->totalResponse, filter->totalResponse,
                                             sizeof filter->totalResponse) != 0;
    QCOMPARE(responseDiffers, curveChanges);

    // Computed again, the kept filter recomputes what changed and keeps the rest: the very bytes a
    // new one computes.
    filter->recompute();
    // After recompute the kept filter must hold the new inputs and exactly the fresh filter's
    // bytes. Any band or filter response left stale would break this.
    QVERIFY(filter->inputs() == after);
    QVERIFY(std::memcmp(again->totalResponse, filter->totalResponse,
                        sizeof filter->totalResponse) == 0);
    QCOMPARE(filter->curvePoints, again->curvePoints);
}

void TestEQFilter::editedCurveAsComputedAfresh_data()
{
    QTest::addColumn<QString>("edit");
    // Each row edits the channel through one of the graph's own entry points, so
    // editedCurveAsComputedAfresh covers every edit path.
    for (const char *edit : { "band point", "band point in GEQ mode", "bandwidth handle",
                              "high-pass handle", "low-pass handle", "reset", "bypass",
                              "bypass restored" }) {
        QTest::newRow(edit) << QString::fromLatin1(edit);
    }
}

// The graph's own edits change the curve model's inputs in place and compute again: the curve is
// the one a model computed afresh from the edited channel gives.
void TestEQFilter::editedCurveAsComputedAfresh()
{
    QFETCH(QString, edit);
    setBand(0, 9, 400, 80, 650);
    setBand(0, 17, 1250, 150, 630);
    setCrossover(0, 100, 0, 3, 5000, 1, 3);
    const auto filter = configured(0);
    if (edit.startsWith(QLatin1String("band point"))) {
        // GEQ mode is on only for the row ending in "mode". The second argument false leaves the
        // bands as they are, whereas true resets them, as resetBandsWithLinkGroup shows.
        filter->setGeqMode(edit.endsWith(QLatin1String("mode")), false);
        pressCentre(*filter, 9);
        const QPoint centre = filter->pointRects[9].toRect().center();
        // Moves 30 columns right and 40 rows down from the centre, so both frequency and gain
        // change and the drag reports a change.
        QVERIFY(filter->dragBandPoint(centre.x() + 30, centre.y() + 40, 9));
    } else if (edit == QLatin1String("bandwidth handle")) {
        // The edge flag must be set first; without it a bandwidth drag leaves qIndex alone, as
        // bandwidthHandleDrag checks.
        filter->upperEdgeDrag = true;
        QVERIFY(filter->dragBandwidthHandle(filter->upperEdgeRects[17].center().x() + 40, 0, 17));
    } else if (edit.endsWith(QLatin1String("pass handle"))) {
        // Point 31 is the high-pass handle and 32 the low-pass handle. Each is passed the opposite
        // filter's frequency as its limit and moved 60 columns towards the other.
        const int point = edit.startsWith(QLatin1String("high")) ? 31 : 32;
        pressCentre(*filter, point);
        const QPoint centre = filter->pointRects[point].toRect().center();
        const int other = point == 31 ? out(0).lpfFrequency : out(0).hpfFrequency;
        QVERIFY(filter->dragFilterHandle(centre.x() + (point == 31 ? 60 : -60), centre.y(), other,
                                         point));
    } else if (edit == QLatin1String("reset")) {
        // The test calls computeCurves after resetBands and setBypass before comparing with a
        // fresh filter.
        filter->resetBands();
        filter->computeCurves();
    } else {
        // setBypass(false) sets every band to 0 dB and setBypass(true) restores the saved gains,
        // as bypassWithLinkGroup shows. The last row does both, ending where it began.
        filter->setBypass(false);
        if (edit.endsWith(QLatin1String("restored")))
            filter->setBypass(true);
        filter->computeCurves();
    }
    const auto fresh = configured(0);
    // The kept filter's inputs must equal those a fresh filter reads, then the response bytes and
    // curve points must match too.
    QVERIFY(filter->inputs() == fresh->inputs());
    QVERIFY(std::memcmp(fresh->totalResponse, filter->totalResponse,
                        sizeof filter->totalResponse) == 0);
    QCOMPARE(filter->curvePoints, fresh->curvePoints);
}

void TestEQFilter::bandMarkerLayout_data()
{
    QTest::addColumn<int>("frequency");
    QTest::addColumn<int>("gain");
    QTest::addColumn<QRect>("marker");
    QTest::addColumn<QRect>("label");

    // 1000 Hz is column 524, 0 dB row 88.
    QTest::newRow("1 kHz, 0 dB") << 1000 << 600 << rectFrom(556, 90, 572, 106) << rectFrom(476, 120, 652, 136);
    // Markers are 17 x 17, centred on the band's column (40 + 524) and row. The label starts 30
    // rows below the marker's top. At +12 dB the marker's top sits on the plot's top edge, row 10.
    QTest::newRow("+12 dB stays inside") << 1000 << 720 << rectFrom(556, 10, 572, 26) << rectFrom(476, 40, 652, 56);
    // At -12 dB the marker reaches the bottom row, and the label moves to 30 rows above it, inside
    // the plot.
    QTest::newRow("-12 dB stays inside, label above") << 1000 << 480 << rectFrom(556, 170, 572, 186) << rectFrom(476, 140, 652, 156);
    // At the axis ends the marker centres on x 40 or 967 and may cross the plot edge, while the
    // label is kept within 40..967.
    QTest::newRow("20 Hz, label from the plot edge") << 20 << 600 << rectFrom(32, 90, 48, 106) << rectFrom(40, 120, 177, 136);
    QTest::newRow("20 kHz, label pulled in") << 20000 << 600 << rectFrom(959, 90, 975, 106) << rectFrom(807, 120, 967, 136);
}

void TestEQFilter::bandMarkerLayout()
{
    QFETCH(int, frequency);
    QFETCH(int, gain);
    QFETCH(QRect, marker);
    QFETCH(QRect, label);

    setBand(0, 4, frequency, 14, gain);
    const auto filter = configured(0);
    QCOMPARE(filter->pointRects[4], QRectF(marker));
    // A QRectF from a QRect whose right is left + 16 has width 17.
    QCOMPARE(filter->pointRects[4].width(), 17.0);
    QCOMPARE(filter->labelRects[4], QRectF(label));
}

void TestEQFilter::bandwidthHandleLayout()
{
    // qIndex 14 is 0.19 octaves: edges at 1068 and 936.3 Hz, columns 533 and 516.
    setBand(0, 17, 1000, 14, 600);
    // The two bands differ only in sign of gain (0 dB and -6 dB), so the handle rows show the flip
    // above or below the marker.
    setBand(0, 18, 1000, 14, 540);
    const auto filter = configured(0);
    // Handle centres lie at x 583 and 546, which is 50 right of the upper edge's column 533 and 30
    // right of the lower edge's column 516. Both sit 18 rows below the 0 dB marker's centre of 98.
    QCOMPARE(filter->upperEdgeRects[17], rectFrom(580, 113, 586, 119));
    QCOMPARE(filter->lowerEdgeRects[17], rectFrom(543, 113, 549, 119));
    // Below 0 dB the handles sit above the marker, towards the 0 dB line.
    const int centre = 10 + dbToY(-6, 176);
    // A 17-row QRectF has its centre 8.5 rows below its top, hence half a row past the integer
    // centre row.
    QCOMPARE(filter->pointRects[18].center().y(), centre + 0.5);
    // For a negative gain the handles sit 18 rows above the marker's centre instead of below.
    QCOMPARE(filter->upperEdgeRects[18], rectFrom(580, centre - 21, 586, centre - 15));
}

void TestEQFilter::filterHandleLayout_data()
{
    QTest::addColumn<int>("hpf");
    QTest::addColumn<int>("lpf");
    QTest::addColumn<QRect>("highPass");
    QTest::addColumn<QRect>("highPassLabel");
    QTest::addColumn<QRect>("lowPass");
    QTest::addColumn<QRect>("lowPassLabel");

    // -6 dB is row 132, -9 dB row 154.
    QTest::newRow("1 kHz and 20 kHz") << 1000 << 20000 << rectFrom(556, 142, 572, 158) << rectFrom(556, 87, 622, 183)
                                      << rectFrom(959, 164, 975, 180) << rectFrom(901, 109, 967, 200);
    // Handle tops equal 10 plus the dB row: the high-pass handle at -6 dB (142) and the low-pass
    // at -9 dB (164), each centred on its frequency's column. Labels are pulled inside x 967 at
    // the right end, but not at the left.
    QTest::newRow("20 Hz and 10 kHz") << 20 << 10000 << rectFrom(32, 142, 48, 158) << rectFrom(32, 87, 98, 183)
                                      << rectFrom(865, 164, 881, 180) << rectFrom(865, 109, 931, 200);
}

void TestEQFilter::filterHandleLayout()
{
    QFETCH(int, hpf);
    QFETCH(int, lpf);
    QFETCH(QRect, highPass);
    QFETCH(QRect, highPassLabel);
    QFETCH(QRect, lowPass);
    QFETCH(QRect, lowPassLabel);

    setCrossover(0, hpf, 0, 1, lpf, 0, 1);
    const auto filter = configured(0);
    QCOMPARE(filter->highPassRect, QRectF(highPass));
    // pointRects 31 and 32 must equal highPassRect and lowPassRect, so hit testing and drawing use
    // the same rectangles.
    QCOMPARE(filter->pointRects[31], QRectF(highPass));
    QCOMPARE(filter->labelRects[31], QRectF(highPassLabel));
    QCOMPARE(filter->lowPassRect, QRectF(lowPass));
    QCOMPARE(filter->pointRects[32], QRectF(lowPass));
    QCOMPARE(filter->labelRects[32], QRectF(lowPassLabel));
}

void TestEQFilter::pointInfoText_data()
{
    QTest::addColumn<int>("point");
    QTest::addColumn<int>("bypassDisplay");
    QTest::addColumn<int>("hpfSlope");
    QTest::addColumn<QString>("text");

    // Gain 565 is -3.5 dB and qIndex 14 reads as 7.588Q. With bypassDisplay set, the gain reads
    // 0.0 dB while frequency and Q stay.
    QTest::newRow("band") << 17 << 0 << 1 << QStringLiteral("1000Hz  7.588Q  -3.5dB");
    QTest::newRow("band while bypassed") << 17 << 1 << 1 << QStringLiteral("1000Hz  7.588Q  0.0dB");
    QTest::newRow("positive gain") << 3 << 0 << 1 << QStringLiteral("40Hz  2.515Q  12.0dB");
    // A filter point shows only its frequency. Slope 8 shows the translated off text instead, and
    // only for the filter whose slope it is, since the low-pass keeps slope 3. Point 33 is no
    // point and gives an empty string.
    QTest::newRow("high-pass") << 31 << 0 << 3 << QStringLiteral("80Hz");
    QTest::newRow("high-pass off") << 31 << 0 << 8 << QString::fromUtf8("关闭");
    QTest::newRow("low-pass") << 32 << 0 << 8 << QStringLiteral("5000Hz");
    QTest::newRow("no such point") << 33 << 0 << 1 << QString();
}

void TestEQFilter::pointInfoText()
{
    QFETCH(int, point);
    QFETCH(int, bypassDisplay);
    QFETCH(int, hpfSlope);
    QFETCH(QString, text);

    setBand(0, 17, 1000, 14, 565);
    setBand(0, 3, 40, 52, 720);
    // The low-pass keeps slope 3 in every row, so only hpfSlope varies.
    setCrossover(0, 80, 0, hpfSlope, 5000, 0, 3);
    const auto filter = configured(0);
    // bypassDisplay is set directly, without setBypass, so only the text path is tested.
    filter->bypassDisplay = bypassDisplay;
    QCOMPARE(filter->pointInfoText(point), text);
}

void TestEQFilter::offTextTranslatedAtConstruction()
{
    // The translator is installed only while the first filter is constructed. The second filter,
    // built after removal, must still show the source text, and the first must keep its English
    // text, so the text is taken once at construction.
    EnglishOff translator;
    QCoreApplication::installTranslator(&translator);
    EQFilter english;
    QCoreApplication::removeTranslator(&translator);
    EQFilter chinese;
    QCOMPARE(english.offText, QStringLiteral("OFF"));
    QCOMPARE(chinese.offText, QString::fromUtf8("关闭"));
}

void TestEQFilter::dragBandPointRounding_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("dB");

    // 176 rows for 24 dB: 7.33 rows per dB, 0 dB on row 88.
    QTest::newRow("0 dB row") << 88 << 0;
    // Rows convert at 7.33 per dB and round to whole dB: row 91 is -0.41 dB and rounds to 0, row
    // 92 is -0.55 dB and rounds to -1. Rows outside 0..176 clamp to ±12 dB.
    QTest::newRow("-0.41 dB") << 91 << 0;
    QTest::newRow("-0.55 dB rounds away") << 92 << -1;
    QTest::newRow("+0.41 dB") << 85 << 0;
    QTest::newRow("+0.55 dB rounds away") << 84 << 1;
    QTest::newRow("-0.95 dB") << 95 << -1;
    QTest::newRow("top row") << 0 << 12;
    QTest::newRow("above the plot") << -40 << 12;
    QTest::newRow("bottom row") << 176 << -12;
    QTest::newRow("below the plot") << 260 << -12;
}

void TestEQFilter::dragBandPointRounding()
{
    QFETCH(int, row);
    QFETCH(int, dB);

    // Starting at gain 635 (+3.5 dB) means every row in the table is a change, including the 0 dB
    // row.
    setBand(0, 17, 1000, 14, 635);
    const auto filter = configured(0);
    pressCentre(*filter, 17);
    // Column 524 is 1000 Hz's own column, so the frequency stays at 1000 and only the gain moves.
    QVERIFY(filter->dragBandPoint(40 + 524, 10 + row, 17));
    // Gain is written as 600 plus 10 per dB, both to the record and to the filter's own copy.
    QCOMPARE(int(out(0).bands[17].gain), 600 + 10 * dB);
    QCOMPARE(filter->bandGain[17], 600 + 10 * dB);
    // Band 17 is the only band away from 0 dB, and the test expects bypassDisplay 1 exactly when
    // the drag leaves it at 0 dB.
    QCOMPARE(filter->bypassDisplay, dB == 0 ? 1 : 0);
    QCOMPARE(int(out(0).bands[17].frequency), 1000);
    // The same position again changes nothing.
    QVERIFY(!filter->dragBandPoint(40 + 524, 10 + row, 17));
    // The marker's top is the gain's row minus 8, clamped to 0..160 so that all 17 rows stay
    // within the 176-row plot.
    const int top = qBound(0, dbToY(dB, 176) - 8, 160);
    QCOMPARE(filter->pointRects[17].top(), 10.0 + top);
}

void TestEQFilter::dragBandPointMovesLinkedChannels()
{
    // Channels 0, 1 and 2 share group 1 and move together. Channel 4 is in group 2 and must not
    // move.
    linkGroups[0] = linkGroups[1] = linkGroups[2] = 1;
    linkGroups[4] = 2;
    setBand(1, 17, 800, 30, 715);
    setBand(2, 17, 800, 30, 500);
    setBand(4, 17, 800, 30, 600);
    const auto filter = configured(0);
    filter->setGeqMode(false, false);
    pressCentre(*filter, 17);

    // Column 600 is 1748 Hz; row 44 is +6 dB.
    QVERIFY(filter->dragBandPoint(40 + 600, 10 + 44, 17));
    // Channel 0 goes from 0 to +6 dB, a raw change of +60. Partners take the same frequency and
    // add 60 to their own gain: 715 gives 775, clamped to 720, and 500 gives 560. qIndex is left
    // alone.
    QCOMPARE(int(out(0).bands[17].frequency), 1748);
    QCOMPARE(int(out(0).bands[17].gain), 660);
    QCOMPARE(int(out(1).bands[17].frequency), 1748);
    QCOMPARE(int(out(1).bands[17].gain), 720);     // 775, limited
    QCOMPARE(int(out(2).bands[17].gain), 560);
    QCOMPARE(int(out(1).bands[17].qIndex), 30);
    QCOMPARE(int(out(4).bands[17].frequency), 800);
    QCOMPARE(int(out(4).bands[17].gain), 600);
    // The marker's left is its column minus 8, tracking the new frequency.
    QCOMPARE(filter->pointRects[17].left(), 40.0 + freqToX(1748, 927) - 8);

    // Downwards to -12: the linked gains follow by the same raw change.
    QVERIFY(filter->dragBandPoint(40 + 600, 10 + 176, 17));
    // The second drag changes channel 0 by -180 (660 to 480). Channel 1 then goes 720 to 540 and
    // channel 2 goes 560 to 380, clamped to 480.
    QCOMPARE(int(out(0).bands[17].gain), 480);
    QCOMPARE(int(out(1).bands[17].gain), 540);
    QCOMPARE(int(out(2).bands[17].gain), 480);     // 380, limited
}

// A band gain beyond the range is drawn at +12 dB: a drag compares with that, and moves the
// partners by the change of what was drawn.
void TestEQFilter::dragStartsFromTheShownGain()
{
    linkGroups[0] = linkGroups[1] = 1;
    setBand(0, 17, 1000, 30, 800);
    setBand(1, 17, 1000, 30, 600);
    const auto filter = configured(0);
    pressCentre(*filter, 17);
    const QRect r = filter->pointRects[17].toRect();
    const int x = (r.left() + r.right()) / 2;
    // The shown gain 720 equals the +12 dB row, so this is no change and nothing is written,
    // although the stored 800 differs.
    QVERIFY(!filter->dragBandPoint(x, 10 + 0, 17));
    QCOMPARE(int(out(0).bands[17].gain), 800);
    QCOMPARE(int(out(1).bands[17].gain), 600);
    // +11 dB is 710, a change of -10 from the shown 720, so the partner goes 600 to 590 rather
    // than by 710 - 800 = -90.
    QVERIFY(filter->dragBandPoint(x, 10 + dbToY(11, 176), 17));
    QCOMPARE(int(out(0).bands[17].gain), 710);
    QCOMPARE(int(out(1).bands[17].gain), 590);
}

// A low-pass of 0 is shown as 20 Hz: the high-pass handle stops there, and a partner moves by
// the change of what was shown.
void TestEQFilter::crossoverDragKeepsToTheShownLimit()
{
    linkGroups[0] = linkGroups[1] = 1;
    out(0).hpfFrequency = 20;
    out(0).lpfFrequency = 0;
    out(1).hpfFrequency = 100;
    out(1).lpfFrequency = 20000;
    const auto filter = configured(0);
    pressCentre(*filter, 31);
    // Column 309 is 200 Hz, beyond the shown 20 Hz low-pass, so the high-pass stays at 20 and the
    // partner, moved by a change of 0, stays at 100.
    filter->dragFilterHandle(40 + 309, 0, out(0).lpfFrequency, 31);
    QCOMPARE(int(out(0).hpfFrequency), 20);
    QCOMPARE(int(out(1).hpfFrequency), 100);
}

void TestEQFilter::geqModeKeepsFrequency()
{
    // Channels 0 and 5 are linked, and frequencyLocked is set after configure, so drags in this
    // test change only gains.
    linkGroups[0] = linkGroups[5] = 3;
    setBand(5, 17, 1234, 14, 600);
    const auto filter = configured(0);
    QVERIFY(filter->frequencyLocked);
    pressCentre(*filter, 17);
    // Column 700 is ignored while the frequency is locked, and the partner's 1234 Hz is
    // overwritten with channel 0's 1000 Hz, while both gains go to +6 dB.
    QVERIFY(filter->dragBandPoint(40 + 700, 10 + 44, 17));
    QCOMPARE(int(out(0).bands[17].frequency), 1000);
    QCOMPARE(int(out(0).bands[17].gain), 660);
    QCOMPARE(int(out(5).bands[17].frequency), 1000);
    QCOMPARE(int(out(5).bands[17].gain), 660);
    // Only a vertical move counts as a change.
    QVERIFY(!filter->dragBandPoint(40 + 100, 10 + 44, 17));
}

void TestEQFilter::bandDragInItsColumn_data()
{
    QTest::addColumn<int>("frequency");
    QTest::addColumn<QPoint>("press");     // from the marker's centre
    QTest::addColumn<int>("shift");        // columns the pointer moves sideways
    QTest::addColumn<int>("expected");

    // Converting the band's own column back gives 159, 992, 1599 Hz.
    QTest::newRow("20 Hz straight") << 20 << QPoint() << 0 << 20;
    // Pressing and dragging straight in the band's own column keeps the stored frequency, even
    // where that column converts back to a slightly different one.
    QTest::newRow("160 Hz straight") << 160 << QPoint() << 0 << 160;
    QTest::newRow("1000 Hz straight") << 1000 << QPoint() << 0 << 1000;
    QTest::newRow("1600 Hz straight") << 1600 << QPoint() << 0 << 1600;
    QTest::newRow("20000 Hz straight") << 20000 << QPoint() << 0 << 20000;
    QTest::newRow("1600 Hz pressed off centre") << 1600 << QPoint(5, -6) << 0 << 1600;
    QTest::newRow("20 Hz pushed out on the left") << 20 << QPoint() << -5 << 20;
    QTest::newRow("20000 Hz pushed out on the right") << 20000 << QPoint(3, 0) << 5 << 20000;

    // One column aside the column's frequency counts, whatever it is.
    QTest::newRow("160 Hz one column left") << 160 << QPoint() << -1 << 158;
    QTest::newRow("160 Hz one column right") << 160 << QPoint(-4, 2) << 1 << 161;
    QTest::newRow("1000 Hz one column left") << 1000 << QPoint() << -1 << 985;
    QTest::newRow("1000 Hz one column right") << 1000 << QPoint() << 1 << 1000;
    QTest::newRow("1600 Hz one column right") << 1600 << QPoint() << 1 << 1611;
    QTest::newRow("20000 Hz one column left") << 20000 << QPoint() << -1 << 19851;
}

void TestEQFilter::bandDragInItsColumn()
{
    QFETCH(int, frequency);
    QFETCH(QPoint, press);
    QFETCH(int, shift);
    QFETCH(int, expected);

    // Channel 3 is the linked partner, set at 700 Hz and +1 dB so that its frequency follows and
    // its gain moves by the change.
    linkGroups[0] = linkGroups[3] = 2;
    setBand(0, 17, frequency, 14, 630);
    setBand(3, 17, 700, 40, 610);
    const auto filter = configured(0);
    filter->setGeqMode(false, false);
    const QPoint pos = pressAt(*filter, 17, press);

    // Row 44 is +6 dB.
    QVERIFY(filter->dragBandPoint(pos.x() + shift, 10 + 44 + press.y(), 17));
    // Channel 0 goes from +3 to +6 dB (630 to 660), so the partner goes from 610 to 640 and keeps
    // its qIndex 40.
    QCOMPARE(filter->bandFrequency[17], expected);
    QCOMPARE(int(out(0).bands[17].frequency), expected);
    QCOMPARE(int(out(0).bands[17].gain), 660);
    QCOMPARE(int(out(3).bands[17].frequency), expected);
    QCOMPARE(int(out(3).bands[17].gain), 640);
    QCOMPARE(int(out(3).bands[17].qIndex), 40);

    // Back down to +3 dB from where the pointer is now: the band stays where it was put.
    QVERIFY(filter->dragBandPoint(pos.x() + shift, 10 + 66 + press.y(), 17));
    // Moving only vertically afterwards keeps the frequency that the first drag wrote.
    QCOMPARE(int(out(0).bands[17].frequency), expected);
    QCOMPARE(int(out(0).bands[17].gain), 630);
    QCOMPARE(int(out(3).bands[17].gain), 610);
}

void TestEQFilter::stillBandDragWritesNothing_data()
{
    QTest::addColumn<int>("frequency");
    QTest::addColumn<int>("rows");         // the pointer's move downwards

    // +6 dB lies on row 44; +5.6 and +6.4 dB still round to it.
    QTest::newRow("160 Hz in place") << 160 << 0;
    // ±3 rows from row 44 is about ±0.41 dB, which still rounds to +6 dB, already stored.
    QTest::newRow("1000 Hz a row down") << 1000 << 3;
    QTest::newRow("1600 Hz a row up") << 1600 << -3;
}

void TestEQFilter::stillBandDragWritesNothing()
{
    QFETCH(int, frequency);
    QFETCH(int, rows);

    linkGroups[0] = linkGroups[3] = 2;
    setBand(0, 17, frequency, 14, 660);
    setBand(3, 17, 700, 40, 610);
    const auto filter = configured(0);
    filter->setGeqMode(false, false);
    const QPoint pos = pressAt(*filter, 17, QPoint(2, 3));
    const PresetImage before = workingImage;
    // The press offset (2, 3) is carried into pos, so the pointer stays in the band's column. No
    // byte of the image may change, not even a snapped frequency.
    QVERIFY(!filter->dragBandPoint(pos.x(), pos.y() + rows, 17));
    QVERIFY(sameBytes(before, workingImage));
    QCOMPARE(filter->bandFrequency[17], frequency);
    QCOMPARE(filter->bandGain[17], 660);
}

void TestEQFilter::bandTypeThreeUsesDefaultFrequency()
{
    // Band 5 stores 4000 Hz but is type 3, so it is drawn and computed at its default frequency of
    // 63 Hz.
    setBand(0, 5, 4000, 95, 660);
    out(0).bands[5].bandType = 3;       // default frequency of band 5: 63 Hz
    const auto filter = configured(0);
    QCOMPARE(filter->bandFrequency[5], 63);
    QCOMPARE(filter->pointRects[5].left(), 40.0 + freqToX(63, 927) - 8);
    // The +6 dB peak shows at the 62.5 Hz grid point and nearly nothing at 4000 Hz, the stored but
    // unused frequency.
    QVERIFY(qAbs(filter->bandResponse[5][gridIndex(62.5)] - 6.0) < 0.05);
    QVERIFY(qAbs(filter->bandResponse[5][gridIndex(4000)]) < 0.005);
    QVERIFY(filter->pointInfoText(5).startsWith(QLatin1String("63Hz")));

    // A bandwidth set fixes the band where it has been drawn, on any band.
    filter->setBandwidth(5, 1.0);
    // Setting the bandwidth writes the drawn 63 Hz into the record and clears the type, so the
    // record then matches what was shown. One octave becomes qIndex 95.
    QCOMPARE(int(out(0).bands[5].bandType), 0);
    QCOMPARE(int(out(0).bands[5].frequency), 63);
    QCOMPARE(int(out(0).bands[5].qIndex), 95);
}

void TestEQFilter::bandTypeThreeClearedByTheGraph_data()
{
    QTest::addColumn<int>("band");
    QTest::newRow("band 30") << 30;
    QTest::newRow("band 12") << 12;
}

// A band drawn at its default frequency is fixed where the graph moves it, whatever its number,
// as the band column does: the column then shows where the marker stands.
void TestEQFilter::bandTypeThreeClearedByTheGraph()
{
    QFETCH(int, band);
    // The drawn frequency comes from the default image, since type 3 ignores the stored 12345.
    const int drawnAt = defaultImage.outputs[0].bands[band].frequency;
    linkGroups[0] = linkGroups[1] = 1;
    for (int c : { 0, 1 }) {
        setBand(c, band, 12345, 14, 600);
        out(c).bands[band].bandType = 3;
    }
    auto filter = configured(0);
    QCOMPARE(filter->bandFrequency[band], drawnAt);

    // A bandwidth set takes the default frequency over and clears the type, also when linked.
    filter->setBandwidth(band, 1.0);
    // Both linked channels get the type cleared, the default frequency and the one-octave qIndex.
    for (int c : { 0, 1 }) {
        QCOMPARE(int(out(c).bands[band].bandType), 0);
        QCOMPARE(int(out(c).bands[band].frequency), drawnAt);
        QCOMPARE(int(out(c).bands[band].qIndex), 95);
    }

    // A drag to another frequency clears it too.
    for (int c : { 0, 1 }) {
        setBand(c, band, 12345, 14, 600);
        out(c).bands[band].bandType = 3;
    }
    filter = configured(0);
    filter->setGeqMode(false, false);
    pressCentre(*filter, band);
    // Row 88 keeps 0 dB. Column 600 gives a new frequency, which clears the type on both channels
    // and is then read back by a fresh filter.
    QVERIFY(filter->dragBandPoint(40 + 600, 10 + 88, band));
    const int moved = xToFreq(600, 927);
    for (int c : { 0, 1 }) {
        QCOMPARE(int(out(c).bands[band].bandType), 0);
        QCOMPARE(int(out(c).bands[band].frequency), moved);
    }
    filter = configured(0);
    QCOMPARE(filter->bandFrequency[band], moved);

    // A gain drag that writes the stored frequency back leaves it.
    out(0).bands[band].bandType = 3;
    // Only channel 0 is put back at type 3 with the stored frequency equal to the drawn one, and a
    // fresh filter is configured.
    out(0).bands[band].frequency = quint16(drawnAt);
    filter = configured(0);
    pressCentre(*filter, band);
    // frequencyLocked is on after configure, so x 0 is ignored and only the gain changes. The
    // frequency written equals the stored one, so type 3 is kept.
    QVERIFY(filter->dragBandPoint(0, 10 + 44, band));
    QCOMPARE(int(out(0).bands[band].bandType), 3);
}

void TestEQFilter::setBandwidthThresholds_data()
{
    QTest::addColumn<double>("octaves");
    QTest::addColumn<int>("qIndex");

    // qIndex = int((octaves - 0.05) / 0.01 + 0.05), with more than 3 octaves giving 295 and less
    // than 0.05 giving 0. For example, 2.999 gives 294.9 + 0.05, which truncates to 294.
    QTest::newRow("beyond 3 octaves") << 3.01 << 295;
    QTest::newRow("3 octaves") << 3.0 << 295;
    QTest::newRow("just under 3 octaves") << 2.999 << 294;
    QTest::newRow("2.5 octaves") << 2.5 << 245;
    QTest::newRow("1 octave") << 1.0 << 95;
    QTest::newRow("0.06 octaves") << 0.06 << 1;
    QTest::newRow("0.05 octaves") << 0.05 << 0;
    QTest::newRow("narrower") << 0.049 << 0;
    QTest::newRow("negative") << -1.0 << 0;
}

void TestEQFilter::setBandwidthThresholds()
{
    QFETCH(double, octaves);
    QFETCH(int, qIndex);

    // Channel 7 is linked and takes the same qIndex, while unlinked channel 1 keeps the default
    // 14.
    linkGroups[0] = linkGroups[7] = 4;
    const auto filter = configured(0);
    filter->setBandwidth(17, octaves);
    QCOMPARE(filter->bandQIndex[17], qIndex);
    QCOMPARE(int(out(0).bands[17].qIndex), qIndex);
    QCOMPARE(int(out(7).bands[17].qIndex), qIndex);
    QCOMPARE(int(out(1).bands[17].qIndex), 14);
    // The curve follows at once.
    const double edge = 1000 * std::pow(2.0, (0.05 + 0.01 * qIndex) / 2);
    // The upper edge lies half the bandwidth above 1000 Hz, and its handle's centre is 50 columns
    // right of that edge's column, as in bandwidthHandleLayout.
    const int expected = freqToX(int(edge), 927) + 50;
    QCOMPARE(filter->upperEdgeRects[17].center().x(), expected);
}

void TestEQFilter::bandwidthHandleDrag_data()
{
    QTest::addColumn<bool>("upper");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("qIndex");

    // Band 17 at 1000 Hz, column 524.
    QTest::newRow("upper past the centre") << true << 500 << 0;
    // Each handle sits half the bandwidth from the centre, so the width is twice the log2
    // distance. Column 571 is 1409 Hz, giving 2 * 0.495 = 0.99 octaves and qIndex 93. Column 478
    // is 704 Hz, giving 1.013 octaves and qIndex 96.
    QTest::newRow("lower past the centre") << false << 560 << 0;
    QTest::newRow("upper beyond 1.5 octaves") << true << 673 << 295;   // 3013 Hz
    QTest::newRow("lower beyond 1.5 octaves") << false << 375 << 295;   // 328 Hz
    QTest::newRow("upper about half an octave") << true << 571 << 93;   // 1409 Hz
    QTest::newRow("lower about half an octave") << false << 478 << 96;  // 704 Hz
}

void TestEQFilter::bandwidthHandleDrag()
{
    QFETCH(bool, upper);
    QFETCH(int, column);
    QFETCH(int, qIndex);

    const auto filter = configured(0);
    // Set to 99 to show that a handle drag uses the pointer column directly, not a press offset.
    filter->dragOffsetX = 99;   // a handle drag ignores the press offset
    QVERIFY(filter->dragBandwidthHandle(40 + column, 0, 17));
    // With neither edge flag set, the drag leaves qIndex at the default 14.
    QCOMPARE(int(out(0).bands[17].qIndex), 14);     // no edge flag: nothing

    (upper ? filter->upperEdgeDrag : filter->lowerEdgeDrag) = true;
    QVERIFY(filter->dragBandwidthHandle(40 + column, 0, 17));
    const double pointer = xToFreq(column, 927);
    const double octaves = 2 * std::log2(upper ? pointer / 1000 : 1000 / pointer);
    // Recomputes the threshold rule so that the table's qIndex is checked against the formula as
    // well as the filter.
    const int expected = octaves > 3 ? 295 : octaves < 0.05 ? 0 : int((octaves - 0.05) / 0.01 + 0.05);
    QCOMPARE(expected, qIndex);
    QCOMPARE(int(out(0).bands[17].qIndex), qIndex);
}

void TestEQFilter::bandwidthEditsIgnoreCrossoverPoints()
{
    const auto filter = configured(0);
    const PresetImage before = workingImage;
    filter->lowerEdgeDrag = true;
    // Points 31 and 32 are filter handles, not bands, so bandwidth drags on them return false.
    QVERIFY(!filter->dragBandwidthHandle(600, 50, 31));
    filter->lowerEdgeDrag = false;
    filter->upperEdgeDrag = true;
    QVERIFY(!filter->dragBandwidthHandle(600, 50, 32));
    // setBandwidth on the handles and on -1 must write nothing, checked with the byte comparison
    // below.
    filter->setBandwidth(31, 1.0);
    filter->setBandwidth(32, 1.0);
    filter->setBandwidth(-1, 1.0);
    QVERIFY(std::memcmp(&before, &workingImage, sizeof before) == 0);
}

void TestEQFilter::highPassDragStopsAtLowPass()
{
    // Four linked channels, each with its own crossover, show every limit a partner can hit.
    linkGroups[0] = linkGroups[1] = linkGroups[2] = linkGroups[3] = 5;
    setCrossover(0, 100, 0, 3, 1000, 0, 3);
    setCrossover(1, 200, 0, 3, 500, 0, 3);       // its own low-pass is lower
    setCrossover(2, 50, 0, 3, 10000, 0, 3);
    setCrossover(3, 19500, 0, 3, 20000, 0, 3);
    const auto filter = configured(0);
    pressCentre(*filter, 31);

    // Column 741 is 5001 Hz: beyond the low-pass, so the high-pass stops at 1000 Hz.
    QCOMPARE(xToFreq(741, 927), 5001);
    // The high-pass goes from 100 to 1000, a change of +900. Channel 1 gives 1100, lowered to its
    // own low-pass of 500. Channel 2 gives 950. Channel 3 gives 20400, limited to 20000.
    QVERIFY(filter->dragFilterHandle(40 + 741, 0, out(0).lpfFrequency, 31));
    QCOMPARE(filter->highPassFrequency, 1000);
    QCOMPARE(int(out(0).hpfFrequency), 1000);
    QCOMPARE(int(out(1).hpfFrequency), 500);     // 1100, lowered to its own low-pass
    QCOMPARE(int(out(2).hpfFrequency), 950);
    QCOMPARE(int(out(3).hpfFrequency), 20000);   // 20400, limited
    QCOMPARE(int(out(0).lpfFrequency), 1000);
    QCOMPARE(filter->highPassRect, filter->pointRects[31]);
    QCOMPARE(filter->highPassRect.left(), 40.0 + freqToX(1000, 927) - 8);
    // Once moved, the stored high-pass is recomputed into the response at once: well below 0 dB at
    // 1000 Hz.
    QVERIFY(filter->highPassResponse[gridIndex(1000)] < -5);

    // Back into the pass band; the unchanged position is no change.
    QVERIFY(filter->dragFilterHandle(40 + 309, 0, out(0).lpfFrequency, 31));
    // Moving back to 200 Hz is a change of -800, so channel 2 goes from 950 to 150.
    QCOMPARE(int(out(0).hpfFrequency), 200);
    QCOMPARE(int(out(2).hpfFrequency), 150);
    QVERIFY(!filter->dragFilterHandle(40 + 309, 0, out(0).lpfFrequency, 31));
    // Point 17 is a band, so dragFilterHandle writes nothing for it.
    QVERIFY(!filter->dragFilterHandle(40 + 309, 0, out(0).lpfFrequency, 17));
}

void TestEQFilter::lowPassDragStopsAtHighPass()
{
    // Three linked channels, with channel 1's high-pass above where channel 0's drag will carry
    // its low-pass.
    linkGroups[0] = linkGroups[1] = linkGroups[2] = 6;
    setCrossover(0, 1000, 0, 3, 10000, 0, 3);
    setCrossover(1, 8000, 0, 3, 9000, 0, 3);     // its own high-pass is higher
    setCrossover(2, 20, 0, 3, 19900, 0, 3);
    const auto filter = configured(0);
    pressCentre(*filter, 32);

    // Column 309 is 200 Hz: below the high-pass, so the low-pass stops at 1000 Hz.
    QVERIFY(filter->dragFilterHandle(40 + 309, 0, out(0).hpfFrequency, 32));
    // The low-pass goes from 10000 to 1000, a change of -9000. Channel 2 then goes from 19900 to
    // 10900.
    QCOMPARE(int(out(0).lpfFrequency), 1000);
    QCOMPARE(int(out(1).lpfFrequency), 8000);    // 0, limited to 20, raised to its high-pass
    QCOMPARE(int(out(2).lpfFrequency), 10900);

    // Beyond the right end of the plot: 20 kHz.
    QVERIFY(filter->dragFilterHandle(40 + 2000, 0, out(0).hpfFrequency, 32));
    // A pointer past the plot clamps to 20000, and the partner clamps the same way, whatever its
    // raw sum.
    QCOMPARE(int(out(0).lpfFrequency), 20000);
    QCOMPARE(int(out(2).lpfFrequency), 20000);
    QCOMPARE(filter->pointInfoText(32), QStringLiteral("20000Hz"));
}

void TestEQFilter::filterHandleDragInItsColumn_data()
{
    QTest::addColumn<int>("point");
    QTest::addColumn<int>("frequency");
    QTest::addColumn<QPoint>("move");      // columns sideways, rows down
    QTest::addColumn<int>("expected");

    // Converting the handle's own column back gives 992 and 1599 Hz.
    QTest::newRow("high-pass 1000 Hz nudged down") << 31 << 1000 << QPoint(0, 30) << 1000;
    // Vertical moves keep the stored frequency, and a handle at an axis end pushed further out
    // stays there.
    QTest::newRow("high-pass 1000 Hz nudged up") << 31 << 1000 << QPoint(0, -7) << 1000;
    QTest::newRow("high-pass 20 Hz pushed out on the left") << 31 << 20 << QPoint(-9, 0) << 20;
    QTest::newRow("low-pass 1600 Hz nudged up") << 32 << 1600 << QPoint(0, -12) << 1600;
    QTest::newRow("low-pass 20000 Hz pushed out on the right") << 32 << 20000 << QPoint(9, 4) << 20000;

    // One column sideways writes that column's converted frequency. The partner moves by the same
    // raw change.
    QTest::newRow("high-pass 1000 Hz one column left") << 31 << 1000 << QPoint(-1, 5) << 985;
    QTest::newRow("high-pass 160 Hz one column right") << 31 << 160 << QPoint(1, 0) << 161;
    QTest::newRow("low-pass 1600 Hz one column left") << 32 << 1600 << QPoint(-1, 0) << 1587;
}

void TestEQFilter::filterHandleDragInItsColumn()
{
    QFETCH(int, point);
    QFETCH(int, frequency);
    QFETCH(QPoint, move);
    QFETCH(int, expected);

    const bool highPass = point == 31;
    linkGroups[0] = linkGroups[2] = 3;
    if (highPass) {
        setCrossover(0, frequency, 0, 3, 20000, 0, 3);
        setCrossover(2, 300, 0, 3, 20000, 0, 3);
    } else {
        setCrossover(0, 20, 0, 3, frequency, 0, 3);
        setCrossover(2, 20, 0, 3, 12000, 0, 3);
    }
    const auto filter = configured(0);
    // The press is 3 columns right and 2 rows up of the centre, so moves below are relative to a
    // known offset.
    const QPoint pos = pressAt(*filter, point, QPoint(3, -2));
    const PresetImage before = workingImage;
    // The opposite filter's frequency is the limit for this handle.
    const int other = highPass ? out(0).lpfFrequency : out(0).hpfFrequency;

    const bool changed = filter->dragFilterHandle(pos.x() + move.x(), pos.y() + move.y(), other, point);
    // A drag reports a change only when the frequency differs, and otherwise writes no byte.
    QCOMPARE(changed, expected != frequency);
    QCOMPARE(highPass ? filter->highPassFrequency : filter->lowPassFrequency, expected);
    if (!changed) {
        QVERIFY(sameBytes(before, workingImage));
        return;
    }
    // The partner moves by the same raw change: for high-pass 1000 Hz one column left, that is
    // -15, so 300 becomes 285.
    const int change = expected - frequency;
    if (highPass) {
        QCOMPARE(int(out(0).hpfFrequency), expected);
        QCOMPARE(int(out(2).hpfFrequency), 300 + change);
    } else {
        QCOMPARE(int(out(0).lpfFrequency), expected);
        QCOMPARE(int(out(2).lpfFrequency), 12000 + change);
    }
}

void TestEQFilter::resetBandsWithLinkGroup()
{
    // Channels 0 and 2 are linked. Channel 1 is set up the same way but is outside the group, to
    // show it is left alone.
    linkGroups[0] = linkGroups[2] = 7;
    for (int c : { 0, 1, 2 }) {
        for (int k = 0; k < outputBandCount; ++k) {
            setBand(c, k, 333, 100, 650);
            // Both bypass images get non-default gains too, so the reset's effect on them is
            // visible.
            bypassAllImage.outputs[c].bands[k].gain = 700;
            bandBypassImage.outputs[c].bands[k].gain = 500;
        }
        out(c).bands[30].bandType = 3;
        out(c).bands[29].bandType = 3;
    }
    const auto filter = configured(0);
    // For the linked channels, the reset writes default frequency, gain and qIndex into the
    // working image and default gains into both bypass images. It also clears band 30's type but
    // keeps band 29's, and leaves channel 1 as it was.
    filter->resetBands();

    for (int c : { 0, 2 }) {
        for (int k = 0; k < outputBandCount; ++k) {
            const EqBandRecord &d = defaultImage.outputs[c].bands[k];
            QCOMPARE(out(c).bands[k].frequency, d.frequency);
            QCOMPARE(out(c).bands[k].gain, d.gain);
            QCOMPARE(out(c).bands[k].qIndex, d.qIndex);
            QCOMPARE(bypassAllImage.outputs[c].bands[k].gain, d.gain);
            QCOMPARE(bandBypassImage.outputs[c].bands[k].gain, d.gain);
        }
        QCOMPARE(int(out(c).bands[30].bandType), 0);
        QCOMPARE(int(out(c).bands[29].bandType), 3);
    }
    QCOMPARE(int(out(1).bands[0].gain), 650);
    QCOMPARE(int(bypassAllImage.outputs[1].bands[0].gain), 700);
    // The filter's own arrays reload from the reset record: band 0 at 20 Hz, 0 dB, qIndex 14.
    QCOMPARE(filter->bandFrequency[0], 20);
    QCOMPARE(filter->bandGain[0], 600);
    QCOMPARE(filter->bandQIndex[0], 14);

    // Switching to parametric mode with a reset frees the frequencies and resets again.
    setBand(2, 0, 333, 100, 650);
    // Unlocking with the reset flag resets the partner's band 0 gain to 600. Locking with the flag
    // off leaves the 650 written just before.
    filter->setGeqMode(false, true);
    QVERIFY(!filter->frequencyLocked);
    QCOMPARE(int(out(2).bands[0].gain), 600);
    setBand(2, 0, 333, 100, 650);
    filter->setGeqMode(true, false);
    QVERIFY(filter->frequencyLocked);
    QCOMPARE(int(out(2).bands[0].gain), 650);
}

void TestEQFilter::bypassWithLinkGroup()
{
    // Channels 0 and 3 are linked. Channel 1 gets the same pattern of gains but stays out of the
    // group.
    linkGroups[0] = linkGroups[3] = 2;
    for (int c : { 0, 1, 3 }) {
        for (int k = 0; k < outputBandCount; ++k)
            setBand(c, k, 100 + k, 20, 500 + c * 10 + k);
    }
    const auto filter = configured(0);
    // Bypassing writes 600 to every band gain of the linked channels and saves the previous gains
    // in bypassAllImage. Frequency and qIndex stay, and unlinked channel 1 keeps 500 + 10 + 4 =
    // 514.
    filter->setBypass(false);
    QCOMPARE(filter->bypassDisplay, 1);
    for (int c : { 0, 3 }) {
        for (int k = 0; k < outputBandCount; ++k) {
            QCOMPARE(int(out(c).bands[k].gain), 600);
            QCOMPARE(int(bypassAllImage.outputs[c].bands[k].gain), 500 + c * 10 + k);
            QCOMPARE(int(out(c).bands[k].frequency), 100 + k);
            QCOMPARE(int(out(c).bands[k].qIndex), 20);
        }
    }
    QCOMPARE(int(out(1).bands[4].gain), 514);
    QCOMPARE(filter->bandGain[4], 600);

    // Restoring copies the saved gains back to both channels, and the filter's own copy reads 504
    // again for channel 0's band 4.
    filter->setBypass(true);
    QCOMPARE(filter->bypassDisplay, 0);
    for (int c : { 0, 3 }) {
        for (int k = 0; k < outputBandCount; ++k)
            QCOMPARE(int(out(c).bands[k].gain), 500 + c * 10 + k);
    }
    QCOMPARE(filter->bandGain[4], 504);
}

void TestEQFilter::outOfRangeRecordValues()
{
    // A qIndex of 1000 lies past the table, and a frequency of 0 lies below the axis.
    setBand(0, 17, 1000, 1000, 660);
    setBand(0, 2, 0, 14, 700);
    const auto filter = configured(0);

    // A Q index beyond the table is drawn with the widest bandwidth.
    QCOMPARE(filter->bandQIndex[17], 295);
    // The Q shown is that of the widest entry, 295, and the response matches a reference built
    // with qIndex 295 at the 102 Hz grid point.
    QCOMPARE(filter->pointInfoText(17), QStringLiteral("1000Hz  0.404Q  6.0dB"));
    const auto widest = eqref::peaking(1000, 295, 660);
    QVERIFY(closeDb(filter->bandResponse[17][gridIndex(102)], eqref::responseDb(widest, 102)));

    // A frequency of 0 stands at the start of the axis and is computed at the first grid point.
    QCOMPARE(filter->pointRects[2].left(), 32.0);
    // The marker's left 32 is column 0 minus 8. The response at the first grid point is the band's
    // +10 dB (gain 700), and no curve row is NaN or infinite.
    QVERIFY(qAbs(filter->bandResponse[2][0] - 10.0) < 0.01);
    for (int i = 0; i < frequencyGridSize; ++i)
        QVERIFY(std::isfinite(filter->curveY[i]));
    filter->upperEdgeDrag = true;
    // Measured from the first grid frequency, not from 0: column 100 is 42 Hz, and 2 * log2(42 /
    // 20) = 2.14 octaves gives qIndex 209.
    QVERIFY(filter->dragBandwidthHandle(40 + 100, 0, 2));
    QCOMPARE(int(out(0).bands[2].qIndex), 209);     // 2.14 octaves from 20 Hz to 42 Hz
}

// Runs the tests under a QCoreApplication without a GUI, which is enough for the translator
// installed in offTextTranslatedAtConstruction.
QTEST_GUILESS_MAIN(TestEQFilter)
#include "tst_eqfilter.moc"
