#include "mainwindow/eq/eqfilter.h"

#include "model/conversions.h"
#include "model/devicemodel.h"
#include "model/linkrule.h"

#include <QMutexLocker>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// The curves are sampled at 96 kHz. Design and evaluation each use their own rounding of 2 pi;
// the drawn curves are pinned to the values these constants give, so keep them as they are.
constexpr double designRadiansPerHz = 6.544985e-05;
constexpr double evaluationTwoPi = 6.2831852;
constexpr double sampleRate = 96000.0;
constexpr double halfLn2 = 0.34657359;
constexpr double zeroDenominator = 1e-10;

constexpr int flatGain = 600;
constexpr int minBandGain = 480;
constexpr int maxBandGain = 720;
constexpr int minCrossover = 20;
constexpr int maxCrossover = 20000;
constexpr int slopeOff = 8;
constexpr int slopeRows = 8;
constexpr int bandTypeDefaultFrequency = 3;
constexpr int maxQIndex = qTableSize - 1;

// Pixel distances that follow the interface scale; the others are plain pixels.
int scaled(int pixels)
{
    return int(pixels * uiScaleFactor);
}
int plotLeft() { return scaled(40); }
int plotTop() { return scaled(10); }
int markerSize() { return scaled(16); }
int handleHalf() { return scaled(6) / 2; }
int handleShift() { return scaled(10); }

// A band moved on the graph is drawn where it was moved to, as after a frequency typed into its
// column: a band of any number stops being drawn at its default frequency, and band 30 drops any
// type, as it always has.
void clearTypeOnMove(EqBandRecord &record, int band, int lastBand)
{
    if (band == lastBand || record.bandType == bandTypeDefaultFrequency)
        record.bandType = 0;
}

// A band gain as its column shows it: a drag compares with it and moves the partners by the
// change of what was shown.
int shownBandGain(int stored)
{
    return shownValue(stored, minBandGain, maxBandGain);
}

int shownCrossover(int stored)
{
    return shownValue(stored, minCrossover, maxCrossover);
}

// One biquad section, numerator b and denominator a, not normalised.
struct Section {
    double b0 = 1, b1 = 0, b2 = 0;
    double a0 = 1, a1 = 0, a2 = 0;
};

double nonZero(double denominator)
{
    return denominator == 0 ? zeroDenominator : denominator;
}

struct DesignAngle {
    explicit DesignAngle(double hz)
        : w0(designRadiansPerHz * hz), sinW0(std::sin(w0)), cosW0(std::cos(w0)),
          t(std::tan(w0 / 2))
    {
    }
    double w0, sinW0, cosW0, t;
};

Section highPass2(const DesignAngle &d, double damping)
{
    Section s;
    s.a0 = nonZero(1 + damping * d.sinW0);
    s.a1 = -2 * d.cosW0;
    s.a2 = 1 - damping * d.sinW0;
    s.b0 = (1 + d.cosW0) / 2;
    s.b1 = -(1 + d.cosW0);
    s.b2 = (1 + d.cosW0) / 2;
    return s;
}

Section lowPass2(const DesignAngle &d, double damping)
{
    Section s = highPass2(d, damping);
    s.b0 = (1 - d.cosW0) / 2;
    s.b1 = 1 - d.cosW0;
    s.b2 = (1 - d.cosW0) / 2;
    return s;
}

Section highPass1(const DesignAngle &d, double k)
{
    Section s;
    s.a0 = nonZero(1 + k * d.t);
    s.a1 = k * d.t - 1;
    s.b0 = 1;
    s.b1 = -1;
    return s;
}

Section lowPass1(const DesignAngle &d, double k)
{
    Section s;
    s.a0 = nonZero(k + d.t);
    s.a1 = d.t - k;
    s.b0 = d.t;
    s.b1 = d.t;
    return s;
}

// 1 / (1 + a s + b s^2) through the pre-warped bilinear transform.
Section besselLowPass(const DesignAngle &d, double a, double b)
{
    const double t2 = d.t * d.t;
    Section s;
    s.a0 = t2 + a * d.t + b;
    s.a1 = 2 * t2 - 2 * b;
    s.a2 = t2 - a * d.t + b;
    s.b0 = t2;
    s.b1 = 2 * t2;
    s.b2 = t2;
    return s;
}

// The grid rounded up to whole pairs of points, so that the section sums run two points at a time
// with nothing left over; the padding repeats the last grid point and is never read back.
constexpr int paddedGridSize = (frequencyGridSize + 1) / 2 * 2;

// cos and sin of w and 2w at every grid frequency, the same for every curve.
struct GridAngles {
    double cos1[paddedGridSize];
    double sin1[paddedGridSize];
    double cos2[paddedGridSize];
    double sin2[paddedGridSize];
};

const GridAngles &gridAngles()
{
    static const GridAngles angles = [] {
        GridAngles g;
        for (int i = 0; i < paddedGridSize; ++i) {
            const int f = std::min(i, frequencyGridSize - 1);
            const double w = evaluationTwoPi * frequencyGrid[f] / sampleRate;
            g.cos1[i] = std::cos(w);
            g.sin1[i] = std::sin(w);
            g.cos2[i] = std::cos(2 * w);
            g.sin2[i] = std::sin(2 * w);
        }
        return g;
    }();
    return angles;
}

// 10 log10(p) = dBPerLn * ln(p), 10 / ln(10); the natural logarithm is the cheaper call.
constexpr double dBPerLn = 4.342944819032518277;

// Squared magnitudes of numerator and denominator of a section at every grid point.
struct Powers {
    double numerator[paddedGridSize];
    double denominator[paddedGridSize];
};

// The section's squared magnitudes at every grid point, into the powers (the first section of a
// chain) or multiplied into them. Plain loops over whole pairs, so that the compiler runs them two
// points at a time.
template <bool first>
void addSection(const Section &s, Powers &p)
{
    const GridAngles &g = gridAngles();
    for (int i = 0; i < paddedGridSize; ++i) {
        const double numRe = s.b0 + s.b1 * g.cos1[i] + s.b2 * g.cos2[i];
        const double numIm = s.b1 * g.sin1[i] + s.b2 * g.sin2[i];
        const double denRe = s.a0 + s.a1 * g.cos1[i] + s.a2 * g.cos2[i];
        const double denIm = s.a1 * g.sin1[i] + s.a2 * g.sin2[i];
        const double numerator = numRe * numRe + numIm * numIm;
        const double denominator = denRe * denRe + denIm * denIm;
        if (first) {
            p.numerator[i] = numerator;
            p.denominator[i] = denominator;
        } else {
            p.numerator[i] *= numerator;
            p.denominator[i] *= denominator;
        }
    }
}

// A filter is at most four sections in a row.
struct SectionChain {
    Section sections[4];
    int count = 0;
    void append(const Section &s) { sections[count++] = s; }
};

// Writes the chain's response in dB at every grid point; an empty chain is flat. The sections'
// magnitudes multiply, so one division and one logarithm per point give the sum of their
// responses in dB.
void chainResponse(const SectionChain &chain, double *response)
{
    if (chain.count == 0) {
        std::fill(response, response + frequencyGridSize, 0.0);
        return;
    }
    Powers p;
    addSection<true>(chain.sections[0], p);
    for (int k = 1; k < chain.count; ++k)
        addSection<false>(chain.sections[k], p);
    for (int i = 0; i < paddedGridSize; ++i)
        p.numerator[i] /= p.denominator[i];
    for (int i = 0; i < frequencyGridSize; ++i)
        response[i] = dBPerLn * std::log(p.numerator[i]);
}

// A crossover prototype: for odd orders values[0] is the first-order factor K and the rest are
// the dampings of the second-order sections; for even orders all values are dampings. A value of
// 0 is a unity section.
struct FilterRow {
    bool firstOrder;
    double values[4];
    double divisor;
};

// These rows are what the processor's curves are drawn from; several differ on purpose from the
// textbook prototypes and must stay digit for digit.
const FilterRow linkwitzRileyRows[slopeRows] = {
    { true, { 1.0 }, 1.0 },
    { false, { 1.0 }, 1.0 },
    { true, { 1.0, 0.70422535211 }, 1.0 },
    { false, { 0.70422535211, 0.70422535211 }, 1.0 },
    { true, { 1.0, 0.62, 0.62 }, 1.0 },
    { false, { 1.0, 0.5, 0.5 }, 1.0 },
    { true, { 1.0, 0.453134315, 0.92592592593, 0.453134315 }, 1.0 },
    { false, { 0.92592592593, 0.373134315, 0.92592592593, 0.373134315 }, 1.0 },
};

// Row 0 is the high-pass; the 6 dB low-pass of every family is a plain first-order section.
const FilterRow butterworthRows[slopeRows] = {
    { true, { 0.70422535 }, 1.0 },
    { false, { 0.70422535 }, 1.0 },
    { true, { 1.0, 0.5 }, 1.0 },
    { false, { 0.92592593, 0.38167939 }, 1.0 },
    { true, { 1.0, 0.8064616129, 0.3086417953 }, 1.0 },
    { false, { 0.96153846, 0.70422535211, 0.2590673575 }, 1.0 },
    { true, { 1.0, 0.90909090909, 0.625, 0.2222222222 }, 1.0 },
    { false, { 0.98039216, 0.83333333, 0.55555556, 0.1953125 }, 1.0 },
};

const FilterRow besselHighPassRows[slopeRows] = {
    { true, { 0.70422535 }, 1.2683112435 },
    { false, { 0.70422535 }, 1.2683112435 },
    { true, { 0.756, 0.72463768 }, 1.2854981442 },
    { false, { 0.96153846, 0.61728395 }, 1.5006420029 },
    { true, { 0.6656, 0.8928571428, 0.54347826 }, 1.3854981442 },
    { false, { 0.980392156, 0.819672131, 0.490196 }, 1.5554981442 },
    { true, { 0.5937, 0.943396226415, 0.757575757576, 0.4424778761 }, 1.5554981442 },
    { false, { 0.98039216, 0.89285714, 0.70422535, 0.40650406 }, 1.679120141 },
};

// Sections 1 / (1 + a s + b s^2); a = 0 is a unity section, b = 0 a first-order one.
struct BesselRow {
    double a[4];
    double b[4];
    double divisor;
};

const BesselRow besselLowPassRows[slopeRows] = {
    { {}, {}, 1.0 },    // the 6 dB low-pass is the plain first-order section
    { { 1.0 }, { 0.3333333333 }, 1.3616541287 },
    { { 0.5693712514, 0.430628846 }, { 0.154812441, 0 }, 1.75567236868 },
    { { 0.369, 0.6278294896 }, { 0.087858766, 0.109408 }, 2.1139176749 },
    { { 0.6656, 1.1402, 0.6216 }, { 0, 0.4128, 0.3245 }, 1.0 },
    { { 1.2217, 0.9686, 0.5131 }, { 0.3887, 0.3505, 0.2756 }, 1.0 },
    { { 0.5937, 1.0944, 0.8304, 0.4332 }, { 0, 0.3395, 0.3011, 0.2381 }, 1.0 },
    { { 0.117235677, 0.226516664, 0.3067559, 0.3494916166 },
      { 0.02064747, 0.0259273886, 0.0294683265, 0.031272257 }, 3.17961723751 },
};

enum Family { LinkwitzRiley = 0, Butterworth = 1, Bessel = 2 };

bool validSlope(int slope)
{
    return slope >= 0 && slope < slopeRows;
}

// The row of a family's high-pass, or null for a flat filter.
const FilterRow *highPassRow(int family, int slope)
{
    if (!validSlope(slope))
        return nullptr;
    switch (family) {
    case LinkwitzRiley: return &linkwitzRileyRows[slope];
    case Butterworth: return &butterworthRows[slope];
    case Bessel: return &besselHighPassRows[slope];
    default: return nullptr;
    }
}

using Builder = Section (*)(const DesignAngle &, double);

SectionChain chainFromRow(const FilterRow &row, const DesignAngle &d, Builder first, Builder second)
{
    SectionChain chain;
    for (int s = 0; s < 4; ++s) {
        const double value = row.values[s];
        if (value != 0)
            chain.append(s == 0 && row.firstOrder ? first(d, value) : second(d, value));
    }
    return chain;
}

SectionChain highPassChain(int frequency, int family, int slope)
{
    if (frequency == minCrossover || slope == slopeOff)
        return SectionChain();
    const FilterRow *row = highPassRow(family, slope);
    if (!row)
        return SectionChain();
    return chainFromRow(*row, DesignAngle(frequency / row->divisor), highPass1, highPass2);
}

SectionChain lowPassChain(int frequency, int family, int slope)
{
    SectionChain chain;
    if (frequency == maxCrossover || slope == slopeOff || !validSlope(slope))
        return chain;
    if (slope == 0) {
        chain.append(lowPass1(DesignAngle(frequency), 1.0));
        return chain;
    }
    switch (family) {
    case LinkwitzRiley:
    case Butterworth: {
        const FilterRow &row = family == LinkwitzRiley ? linkwitzRileyRows[slope]
                                                       : butterworthRows[slope];
        return chainFromRow(row, DesignAngle(frequency), lowPass1, lowPass2);
    }
    case Bessel: {
        const BesselRow &row = besselLowPassRows[slope];
        const DesignAngle d(frequency / row.divisor);
        for (int s = 0; s < 4; ++s) {
            if (row.a[s] != 0)
                chain.append(besselLowPass(d, row.a[s], row.b[s]));
        }
        return chain;
    }
    default:
        return chain;
    }
}

QRect squareAround(int column, double centreRow, int half)
{
    return QRect(QPoint(column - half, int(centreRow - half)),
                 QPoint(column + half, int(centreRow + half)));
}

} // namespace

EQFilter::EQFilter()
    : offText(tr("关闭"))
{
    for (int *computed : computedBands)
        std::fill(computed, computed + 3, -1);
}

void EQFilter::configure(const QRect &plotRect, int outputChannel)
{
    plotWidth = plotRect.right() - plotRect.left() + 1;
    plotHeight = plotRect.bottom() - plotRect.top() + 1;
    if (outputChannel >= 0 && outputChannel < outputChannelCount)
        channel = outputChannel;
    zeroDbY = plotTop() + dbToY(0, plotHeight);
    fillPolygon[0] = QPointF(plotLeft(), zeroDbY);
    for (int i = 0; i < frequencyGridSize; ++i)
        fillPolygon[i + 1].setX(plotLeft() + freqToX(frequencyGrid[i], plotWidth));
    fillPolygon[fillPointCount - 1] = QPointF(plotLeft() + plotWidth, zeroDbY);
    recompute();
}

void EQFilter::recompute()
{
    loadBands();
    for (int k = 0; k < bandCount; ++k)
        layoutBandPoint(k);
    layoutFilterHandles();
    computeCurves();
}

bool EQFilter::CurveInputs::operator==(const CurveInputs &other) const
{
    static_assert(sizeof(CurveInputs) == (3 * outputBandCount + 6) * sizeof(int),
                  "plain ints, no padding to compare");
    return std::memcmp(this, &other, sizeof *this) == 0;
}

EQFilter::CurveInputs EQFilter::readInputs(int outputChannel)
{
    CurveInputs in;
    QMutexLocker lock(&commLock);
    const OutputChannelRecord &record = workingImage.outputs[outputChannel];
    for (int k = 0; k < outputBandCount; ++k) {
        const EqBandRecord &band = record.bands[k];
        in.bandFrequency[k] = band.bandType == bandTypeDefaultFrequency
            ? defaultImage.outputs[outputChannel].bands[k].frequency
            : band.frequency;
        // The processor and files can carry any 16-bit value; beyond the table the band is drawn
        // with the widest bandwidth.
        in.bandQIndex[k] = std::min<int>(band.qIndex, maxQIndex);
        in.bandGain[k] = band.gain;
    }
    in.highPassFrequency = record.hpfFrequency;
    in.highPassFamily = record.hpfType;
    in.highPassSlope = record.hpfSlope;
    in.lowPassFrequency = record.lpfFrequency;
    in.lowPassFamily = record.lpfType;
    in.lowPassSlope = record.lpfSlope;
    return in;
}

EQFilter::CurveInputs EQFilter::inputs() const
{
    CurveInputs in;
    std::copy(bandFrequency, bandFrequency + outputBandCount, in.bandFrequency);
    std::copy(bandQIndex, bandQIndex + outputBandCount, in.bandQIndex);
    std::copy(bandGain, bandGain + outputBandCount, in.bandGain);
    in.highPassFrequency = highPassFrequency;
    in.highPassSlope = highPassSlope;
    in.highPassFamily = highPassFamily;
    in.lowPassFrequency = lowPassFrequency;
    in.lowPassSlope = lowPassSlope;
    in.lowPassFamily = lowPassFamily;
    return in;
}

void EQFilter::loadBands()
{
    const CurveInputs in = readInputs(channel);
    std::copy(in.bandFrequency, in.bandFrequency + outputBandCount, bandFrequency);
    std::copy(in.bandQIndex, in.bandQIndex + outputBandCount, bandQIndex);
    std::copy(in.bandGain, in.bandGain + outputBandCount, bandGain);
    highPassFrequency = in.highPassFrequency;
    highPassFamily = in.highPassFamily;
    highPassSlope = in.highPassSlope;
    lowPassFrequency = in.lowPassFrequency;
    lowPassFamily = in.lowPassFamily;
    lowPassSlope = in.lowPassSlope;
}

// The columns depend on the plot width alone; each is a logarithm, so they are kept.
void EQFilter::updateCurveColumns()
{
    if (curveColumnsWidth == plotWidth && curveColumnsLeft == plotLeft())
        return;
    curveColumnsWidth = plotWidth;
    curveColumnsLeft = plotLeft();
    for (int i = 0; i < frequencyGridSize; ++i)
        curveX[i] = plotLeft() + double(freqToXF(frequencyGrid[i], plotWidth));
}

// A step or a drag changes one band and a read-out a few: the other responses are taken as they
// were computed, which gives the same total bit for bit.
void EQFilter::computeCurves()
{
    auto changed = [](int *computed, int a, int b, int c) {
        if (computed[0] == a && computed[1] == b && computed[2] == c)
            return false;
        computed[0] = a;
        computed[1] = b;
        computed[2] = c;
        return true;
    };
    if (changed(computedHighPass, highPassFrequency, highPassFamily, highPassSlope))
        computeHighPassCurve();
    if (changed(computedLowPass, lowPassFrequency, lowPassFamily, lowPassSlope))
        computeLowPassCurve();
    for (int k = 0; k < bandCount; ++k) {
        if (changed(computedBands[k], bandFrequency[k], bandQIndex[k], bandGain[k]))
            computeBandCurve(k);
    }
    updateCurveColumns();

    // The vector is the graph's to read; filled in place it keeps its buffer from call to call.
    curvePoints.resize(frequencyGridSize);
    QPointF *points = curvePoints.data();
    // Band by band over the whole grid, which adds in the same order at every point as point by
    // point would, and runs in pairs.
    std::fill(std::begin(totalResponse), std::end(totalResponse), 0.0);
    for (int k = 0; k < bandCount; ++k) {
        for (int i = 0; i < frequencyGridSize; ++i)
            totalResponse[i] += bandResponse[k][i];
    }
    for (int i = 0; i < frequencyGridSize; ++i)
        totalResponse[i] += highPassResponse[i];
    for (int i = 0; i < frequencyGridSize; ++i)
        totalResponse[i] += lowPassResponse[i];

    for (int i = 0; i < frequencyGridSize; ++i) {
        double y = plotTop() + double(dbToYF(totalResponse[i], plotHeight));
        if (isNan(y) || isInfinite(y))
            y = zeroDbY;
        curveY[i] = y;
        points[i] = QPointF(curveX[i], y);
        fillPolygon[i + 1].setY(y);
    }
}

void EQFilter::computeBandCurve(int band)
{
    double *response = bandResponse[band];
    // At 0 dB numerator and denominator are equal: the response is exactly 0 everywhere.
    if (bandGain[band] == flatGain) {
        std::fill(response, response + frequencyGridSize, 0.0);
        return;
    }

    const double w0 = designRadiansPerHz * frequencyGrid[freqGridIndex(bandFrequency[band])];
    const double sinW0 = std::sin(w0);
    const double cosW0 = std::cos(w0);
    const double octaves = 0.05 + 0.01 * bandQIndex[band];
    const double a = std::pow(10.0, gainRawToDb(bandGain[band]) / 40);
    const double alpha = sinW0 * std::sinh(halfLn2 * octaves * w0 / sinW0);
    Section s;
    s.b0 = 1 + alpha * a;
    s.b1 = -2 * cosW0;
    s.b2 = 1 - alpha * a;
    s.a0 = 1 + alpha / a;
    s.a1 = -2 * cosW0;
    s.a2 = 1 - alpha / a;
    SectionChain chain;
    chain.append(s);
    chainResponse(chain, response);
}

void EQFilter::computeHighPassCurve()
{
    chainResponse(highPassChain(highPassFrequency, highPassFamily, highPassSlope), highPassResponse);
}

void EQFilter::computeLowPassCurve()
{
    chainResponse(lowPassChain(lowPassFrequency, lowPassFamily, lowPassSlope), lowPassResponse);
}

QRect EQFilter::markerSquare(int left, int top) const
{
    const QPoint topLeft(left + plotLeft(), top + plotTop());
    return QRect(topLeft, topLeft + QPoint(markerSize(), markerSize()));
}

void EQFilter::layoutBandPoint(int band)
{
    if (!isBand(band))
        return;
    const int half = markerSize() / 2;
    const int x = freqToX(bandFrequency[band], plotWidth);
    const int y = dbToY(gainRawToDb(bandGain[band]), plotHeight);
    const int left = std::max(x - half, -half);
    int top = std::max(y - half, 0);
    if (top + markerSize() > plotHeight)
        top = plotHeight - markerSize();
    const QRect square = markerSquare(left, top);
    pointRects[band] = square;

    // The info box sits below the marker, above it near the bottom, and is pulled inside the plot
    // at both ends.
    const int x1 = square.left(), x2 = square.right();
    const int y1 = square.top(), y2 = square.bottom();
    const int shift = y2 >= plotHeight - 15 ? -30 : 30;
    const int plotRight = plotLeft() + plotWidth;
    int boxLeft, boxRight;
    if (x2 + 80 > plotRight) {
        boxLeft = plotRight - 160;
        boxRight = plotRight;
    } else if (x1 - 60 >= plotLeft()) {
        boxLeft = x1 - 80;
        boxRight = x2 + 80;
    } else {
        boxLeft = plotLeft();
        boxRight = (x2 - x1) + 161;
    }
    labelRects[band] = QRect(QPoint(boxLeft, y1 + shift), QPoint(boxRight, y2 + shift));

    layoutBandwidthHandles(band);
}

void EQFilter::layoutBandwidthHandles(int band)
{
    if (!isBand(band))
        return;
    const double halfWidth = std::pow(2.0, (0.05 + 0.01 * bandQIndex[band]) / 2);
    // Between the marker and the 0 dB line.
    const double row = pointRects[band].center().y() + (bandGain[band] >= flatGain ? 18 : -18);
    const int upper = freqToX(int(bandFrequency[band] * halfWidth), plotWidth)
        + plotLeft() + handleShift();
    const int lower = freqToX(bandFrequency[band] / halfWidth, plotWidth)
        + plotLeft() - handleShift();
    upperEdgeRects[band] = squareAround(upper, row, handleHalf());
    lowerEdgeRects[band] = squareAround(lower, row, handleHalf());
}

QRect EQFilter::filterSquare(int frequency, double dB) const
{
    const int half = markerSize() / 2;
    const int x = freqToX(frequency, plotWidth);
    int left = std::max(x - half, -half);
    if (left + markerSize() > plotWidth + half)
        left = plotWidth - half;
    return markerSquare(left, dbToY(dB, plotHeight));
}

void EQFilter::layoutFilterHandles()
{
    const int plotRight = plotLeft() + plotWidth;
    auto infoBox = [plotRight](const QRect &square, int below) {
        int left = square.left();
        int right = square.right() + 50;
        if (right > plotRight) {
            left = plotRight - 66;
            right = plotRight;
        }
        const QPoint topLeft(left, square.top() - 55);
        return QRectF(QRect(topLeft, QPoint(right, square.bottom() + below)));
    };

    const QRect highPass = filterSquare(highPassFrequency, -6);
    highPassRect = highPass;
    pointRects[highPassPoint] = highPassRect;
    labelRects[highPassPoint] = infoBox(highPass, 25);

    const QRect lowPass = filterSquare(lowPassFrequency, -9);
    lowPassRect = lowPass;
    pointRects[lowPassPoint] = lowPassRect;
    labelRects[lowPassPoint] = infoBox(lowPass, 20);
}

QString EQFilter::pointInfoText(int point) const
{
    if (isBand(point)) {
        const QString gain = bypassDisplay == 1
            ? QStringLiteral("0.0")
            : QString::number(gainRawToDb(bandGain[point]), 'f', 1);
        return QString::number(bandFrequency[point]) + QLatin1String("Hz  ")
            + QString::number(qTable[bandQIndex[point]], 'f', 3) + QLatin1String("Q  ") + gain
            + QLatin1String("dB");
    }
    if (point != highPassPoint && point != lowPassPoint)
        return QString();

    int slope, frequency;
    {
        QMutexLocker lock(&commLock);
        const OutputChannelRecord &record = workingImage.outputs[channel];
        slope = point == highPassPoint ? record.hpfSlope : record.lpfSlope;
        frequency = point == highPassPoint ? record.hpfFrequency : record.lpfFrequency;
    }
    if (slope == slopeOff)
        return offText;
    return QString::number(frequency) + QLatin1String("Hz");
}

// pointRects holds the crossover handles as well.
QPoint EQFilter::squareCentre(int point) const
{
    const QRect r = pointRects[point].toRect();
    return QPoint((r.left() + r.right()) / 2, (r.top() + r.bottom()) / 2);
}

// The plot column a point stands in. A drag step takes the press offset off the pointer, so a
// pointer moving straight up or down stays in this column.
int EQFilter::drawnColumn(int point) const
{
    return squareCentre(point).x() - plotLeft();
}

void EQFilter::setDragOffset(int x, int y, int point)
{
    if (point < 0 || point >= pointCount)
        return;
    const QPoint centre = squareCentre(point);
    dragOffsetX = x - centre.x();
    dragOffsetY = y - centre.y();
}

bool EQFilter::dragBandPoint(int x, int y, int band)
{
    if (!isBand(band))
        return false;
    const int row = std::clamp(y - dragOffsetY - plotTop(), 0, plotHeight);
    const int oldFrequency = bandFrequency[band];
    if (!frequencyLocked) {
        const int column = std::clamp(x - dragOffsetX - plotLeft(), 0, plotWidth);
        // A column stands for a whole range of frequencies, and converting the band's own column
        // back gives one a little below most stored ones (160 Hz would become 159 Hz): a gain-only
        // move must not retune the band.
        if (column != drawnColumn(band))
            bandFrequency[band] = xToFreq(column, plotWidth);
    }
    // yToDb adds half a dB away from zero, so truncating rounds to the nearest whole dB.
    const int dB = std::clamp(int(yToDb(row, plotHeight)), -12, 12);
    bypassDisplay = dB == 0 ? 1 : 0;

    const bool changed = bandFrequency[band] != oldFrequency
        || dB != int(gainRawToDb(shownBandGain(bandGain[band])));
    if (changed) {
        bandGain[band] = flatGain + 10 * dB;
        writeBandPoint(band);
    }
    for (int k = 0; k < bandCount; ++k)
        layoutBandPoint(k);
    computeCurves();
    return changed;
}

void EQFilter::writeBandPoint(int band)
{
    const int lastBand = bandCount - 1;
    const LinkPartners linked(channel);
    QMutexLocker lock(&commLock);
    EqBandRecord &own = workingImage.outputs[channel].bands[band];
    const int frequency = bandFrequency[band];
    const int change = bandGain[band] - shownBandGain(own.gain);
    if (frequency != own.frequency) {
        clearTypeOnMove(own, band, lastBand);
        for (int i : linked)
            clearTypeOnMove(workingImage.outputs[i].bands[band], band, lastBand);
    }
    own.frequency = quint16(frequency);
    own.gain = quint16(bandGain[band]);
    for (int i : linked) {
        EqBandRecord &other = workingImage.outputs[i].bands[band];
        other.frequency = quint16(frequency);
        other.gain = quint16(std::clamp(other.gain + change, minBandGain, maxBandGain));
    }
}

bool EQFilter::dragBandwidthHandle(int x, int y, int band)
{
    Q_UNUSED(y)
    // The edge handles belong to bands only; a crossover point must not reach the band arrays.
    if (!isBand(band))
        return false;
    if (!lowerEdgeDrag && !upperEdgeDrag)
        return true;
    const double pointer = xToFreq(x - plotLeft(), plotWidth);
    // A frequency of 0 is drawn at the start of the axis; measure from there too.
    const double centre = bandFrequency[band] > 0 ? bandFrequency[band] : minCrossover;
    const double ratio = lowerEdgeDrag ? centre / pointer : pointer / centre;
    setBandwidth(band, 2 * std::log2(ratio));
    return true;
}

void EQFilter::setBandwidth(int band, double octaves)
{
    if (!isBand(band))
        return;
    int q;
    if (octaves > 3.0)
        q = maxQIndex;
    else if (!(octaves >= 0.05))
        q = 0;
    else
        q = int((octaves - 0.05) / 0.01 + 0.05);
    bandQIndex[band] = q;

    const LinkPartners linked(channel);
    {
        QMutexLocker lock(&commLock);
        // A new bandwidth fixes a band of any number at the default frequency it has been drawn
        // at, as the band column does.
        const int defaultFrequency = defaultImage.outputs[channel].bands[band].frequency;
        auto apply = [&](int c) {
            EqBandRecord &record = workingImage.outputs[c].bands[band];
            if (record.bandType == bandTypeDefaultFrequency) {
                record.bandType = 0;
                record.frequency = quint16(defaultFrequency);
            }
            record.qIndex = quint16(q);
        };
        apply(channel);
        for (int i : linked)
            apply(i);
    }
    layoutBandwidthHandles(band);
    computeCurves();
}

bool EQFilter::dragFilterHandle(int x, int y, int otherFrequency, int point)
{
    Q_UNUSED(y)
    if (point != highPassPoint && point != lowPassPoint)
        return false;
    const int current = point == highPassPoint ? highPassFrequency : lowPassFrequency;
    const int column = std::min(x - dragOffsetX - plotLeft(), plotWidth);
    // As for a band: the handle's own column keeps the stored frequency (1000 Hz, not 992 Hz).
    const int frequency = column == drawnColumn(point) ? current : xToFreq(column, plotWidth);
    if (frequency == current)
        return false;
    // Each filter stays on its side of the other one, as its field shows it.
    otherFrequency = shownCrossover(otherFrequency);
    if (point == highPassPoint)
        highPassFrequency = std::min(frequency, otherFrequency);
    else
        lowPassFrequency = std::max(frequency, otherFrequency);
    layoutFilterHandles();
    computeCurves();
    storeFilterFrequency(point);
    return true;
}

void EQFilter::storeFilterFrequency(int point)
{
    if (point != highPassPoint && point != lowPassPoint)
        return;
    const LinkPartners linked(channel);
    QMutexLocker lock(&commLock);
    OutputChannelRecord &own = workingImage.outputs[channel];
    if (point == highPassPoint) {
        const int change = highPassFrequency - shownCrossover(own.hpfFrequency);
        own.hpfFrequency = quint16(highPassFrequency);
        for (int i : linked) {
            OutputChannelRecord &other = workingImage.outputs[i];
            const int shifted = std::clamp(other.hpfFrequency + change, minCrossover, maxCrossover);
            other.hpfFrequency = quint16(std::min<int>(shifted, other.lpfFrequency));
        }
    } else {
        const int change = lowPassFrequency - shownCrossover(own.lpfFrequency);
        own.lpfFrequency = quint16(lowPassFrequency);
        for (int i : linked) {
            OutputChannelRecord &other = workingImage.outputs[i];
            const int shifted = std::clamp(other.lpfFrequency + change, minCrossover, maxCrossover);
            other.lpfFrequency = quint16(std::max<int>(shifted, other.hpfFrequency));
        }
    }
}

void EQFilter::resetBands()
{
    const int lastBand = bandCount - 1;
    const LinkPartners linked(channel);
    QMutexLocker lock(&commLock);
    auto reset = [&](int c) {
        for (int k = 0; k < bandCount; ++k) {
            const EqBandRecord &defaults = defaultImage.outputs[c].bands[k];
            EqBandRecord &band = workingImage.outputs[c].bands[k];
            band.frequency = defaults.frequency;
            band.gain = defaults.gain;
            band.qIndex = defaults.qIndex;
            bypassAllImage.outputs[c].bands[k].gain = defaults.gain;
            bandBypassImage.outputs[c].bands[k].gain = defaults.gain;
        }
        workingImage.outputs[c].bands[lastBand].bandType = 0;
    };
    reset(channel);
    for (int i : linked)
        reset(i);
    for (int k = 0; k < bandCount; ++k) {
        const EqBandRecord &defaults = defaultImage.outputs[channel].bands[k];
        bandFrequency[k] = defaults.frequency;
        bandGain[k] = defaults.gain;
        bandQIndex[k] = std::min<int>(defaults.qIndex, maxQIndex);
    }
}

void EQFilter::setBypass(bool restore)
{
    const LinkPartners linked(channel);
    {
        QMutexLocker lock(&commLock);
        auto bypass = [&](int c) {
            for (int k = 0; k < bandCount; ++k) {
                EqBandRecord &band = workingImage.outputs[c].bands[k];
                EqBandRecord &saved = bypassAllImage.outputs[c].bands[k];
                if (restore) {
                    band.gain = saved.gain;
                } else {
                    saved.gain = band.gain;
                    band.gain = defaultImage.outputs[c].bands[k].gain;
                }
            }
        };
        bypass(channel);
        for (int i : linked)
            bypass(i);
        for (int k = 0; k < bandCount; ++k)
            bandGain[k] = workingImage.outputs[channel].bands[k].gain;
    }
    bypassDisplay = restore ? 0 : 1;
}

void EQFilter::setGeqMode(bool locked, bool reset)
{
    frequencyLocked = locked;
    if (reset)
        resetBands();
}
