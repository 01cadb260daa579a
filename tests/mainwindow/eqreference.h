/*
 * Computes EQ magnitude responses on its own terms. Each band or crossover becomes one or more
 * biquad sections, and responseDb adds up their decibel gains at a frequency. peaking builds a
 * band's single section from its frequency, Q index and raw gain. highPass and lowPass pick a
 * prototype row by family and slope and build first- and second-order sections at the design
 * frequency, hz divided by the row's divisor. nearestGridFrequency snaps a frequency to
 * frequencyGrid. Every function is stateless and inline, so a test can call any of them in any
 * order.
 */
#pragma once

// A plain, slow second implementation of the EQ curve formulas, written from the filter tables
// and section forms with complex arithmetic, for the curve tests to compare against.

#include "model/tables.h"

#include <cmath>
#include <complex>
#include <vector>

namespace eqref {

using Complex = std::complex<double>;

// b holds the numerator and a the denominator coefficients. a[0] is not normalised to 1, because
// responseDb divides num by den and the scale cancels.
struct Biquad {
    double b[3];
    double a[3];
};

// Evaluates the section at z^-1 = e^(-jw), with w = 6.2831852 * hz / 96000, and returns 20 log10
// of its magnitude. A numerator zero there gives minus infinity.
inline double responseDb(const Biquad &s, double hz)
{
    const double w = 6.2831852 * hz / 96000.0;
    const Complex z1 = std::polar(1.0, -w);
    const Complex num = s.b[0] + s.b[1] * z1 + s.b[2] * z1 * z1;
    const Complex den = s.a[0] + s.a[1] * z1 + s.a[2] * z1 * z1;
    return 20.0 * std::log10(std::abs(num / den));
}

// Sections in cascade multiply, so their dB values add. An empty vector, meaning the filter is
// off, gives 0 dB at every frequency.
inline double responseDb(const std::vector<Biquad> &sections, double hz)
{
    double sum = 0;
    for (const Biquad &s : sections)
        sum += responseDb(s, hz);
    return sum;
}

// 6.544985e-05 is 6.2831852 / 96000 rounded, so w0Of(hz) equals the w that responseDb uses at the
// same hz.
inline double w0Of(double hz) { return 6.544985e-05 * hz; }

// Replaces only an exactly zero leading denominator coefficient, with 1e-10, so a section never
// divides by zero.
inline double guard(double a0) { return a0 == 0 ? 1e-10 : a0; }

// bw grows by 0.01 per Q index from 0.05. rawGain is tenths of a dB around 600: rawGain 650 is +5
// dB, which gives a = 10^(5/40), about 1.334.
inline Biquad peaking(double hz, int qIndex, int rawGain)
{
    const double w0 = w0Of(hz);
    const double bw = 0.05 + 0.01 * qIndex;
    // At rawGain 600, a is 1, so numerator and denominator are equal and the section is a flat 0
    // dB.
    const double a = std::pow(10.0, (rawGain - 600) / 10.0 / 40.0);
    const double alpha = std::sin(w0) * std::sinh(0.34657359 * bw * w0 / std::sin(w0));
    const double c = std::cos(w0);
    return { { 1 + alpha * a, -2 * c, 1 - alpha * a }, { 1 + alpha / a, -2 * c, 1 - alpha / a } };
}

// Low- and high-pass share the denominator, in which the damping d scales sin(w0); only the
// numerator differs.
inline Biquad secondOrder(double hz, double d, bool highPass)
{
    const double w0 = w0Of(hz), c = std::cos(w0), s = std::sin(w0);
    const double a[3] = { guard(1 + d * s), -2 * c, 1 - d * s };
    if (highPass)
        return { { (1 + c) / 2, -(1 + c), (1 + c) / 2 }, { a[0], a[1], a[2] } };
    return { { (1 - c) / 2, 1 - c, (1 - c) / 2 }, { a[0], a[1], a[2] } };
}

// t = tan(w0 / 2), and the third coefficients are 0, so this is a first-order section in biquad
// form. With k = 1, both kinds get the denominator (1 + t) + (t - 1) z^-1.
inline Biquad firstOrder(double hz, double k, bool highPass)
{
    const double t = std::tan(w0Of(hz) / 2);
    if (highPass)
        return { { 1, -1, 0 }, { guard(1 + k * t), k * t - 1, 0 } };
    return { { t, t, 0 }, { guard(k + t), t - k, 0 } };
}

// The numerator is t^2 (1 + z^-1)^2. The pair (a, b) shapes only the denominator.
inline Biquad besselSection(double hz, double a, double b)
{
    const double t = std::tan(w0Of(hz) / 2), t2 = t * t;
    return { { t2, 2 * t2, t2 }, { t2 + a * t + b, 2 * t2 - 2 * b, t2 - a * t + b } };
}

// One row of a prototype table: the first-order factor (0 for even orders), the dampings and
// the divisor of the design frequency.
struct Prototype {
    double k;
    std::vector<double> dampings;
    double divisor;
};

// In practice the default row serves slope 7, because highPass and lowPass return before reaching
// here for slope 8 and for negative slopes.
inline Prototype linkwitzRiley(int slope)
{
    switch (slope) {
    case 0: return { 1.0, {}, 1 };
    case 1: return { 0, { 1.0 }, 1 };
    case 2: return { 1.0, { 0.70422535211 }, 1 };
    case 3: return { 0, { 0.70422535211, 0.70422535211 }, 1 };
    case 4: return { 1.0, { 0.62, 0.62 }, 1 };
    case 5: return { 0, { 1.0, 0.5, 0.5 }, 1 };
    case 6: return { 1.0, { 0.453134315, 0.92592592593, 0.453134315 }, 1 };
    default: return { 0, { 0.92592592593, 0.373134315, 0.92592592593, 0.373134315 }, 1 };
    }
}

inline Prototype butterworth(int slope, bool highPass)
{
    switch (slope) {
    // Only slope 0 gives the high-pass another first-order factor than the low-pass. lowPass never
    // asks for slope 0, because it builds that case itself.
    case 0: return { highPass ? 0.70422535 : 1.0, {}, 1 };
    case 1: return { 0, { 0.70422535 }, 1 };
    case 2: return { 1.0, { 0.5 }, 1 };
    case 3: return { 0, { 0.92592593, 0.38167939 }, 1 };
    case 4: return { 1.0, { 0.8064616129, 0.3086417953 }, 1 };
    case 5: return { 0, { 0.96153846, 0.70422535211, 0.2590673575 }, 1 };
    case 6: return { 1.0, { 0.90909090909, 0.625, 0.2222222222 }, 1 };
    default: return { 0, { 0.98039216, 0.83333333, 0.55555556, 0.1953125 }, 1 };
    }
}

inline Prototype besselHighPass(int slope)
{
    switch (slope) {
    case 0: return { 0.70422535, {}, 1.2683112435 };
    case 1: return { 0, { 0.70422535 }, 1.2683112435 };
    case 2: return { 0.756, { 0.72463768 }, 1.2854981442 };
    case 3: return { 0, { 0.96153846, 0.61728395 }, 1.5006420029 };
    case 4: return { 0.6656, { 0.8928571428, 0.54347826 }, 1.3854981442 };
    case 5: return { 0, { 0.980392156, 0.819672131, 0.490196 }, 1.5554981442 };
    case 6: return { 0.5937, { 0.943396226415, 0.757575757576, 0.4424778761 }, 1.5554981442 };
    default: return { 0, { 0.98039216, 0.89285714, 0.70422535, 0.40650406 }, 1.679120141 };
    }
}

struct BesselLowPass {
    std::vector<std::pair<double, double>> sections;
    double divisor;
};

// Rows of (a, b) pairs for besselSection, each with the divisor of the design frequency. Slope 0
// has no row: lowPass returns before this for it, and 0 would fall to the default row.
inline BesselLowPass besselLowPass(int slope)
{
    switch (slope) {
    case 1: return { { { 1.0, 0.3333333333 } }, 1.3616541287 };
    case 2: return { { { 0.5693712514, 0.154812441 }, { 0.430628846, 0 } }, 1.75567236868 };
    case 3: return { { { 0.369, 0.087858766 }, { 0.6278294896, 0.109408 } }, 2.1139176749 };
    case 4: return { { { 0.6656, 0 }, { 1.1402, 0.4128 }, { 0.6216, 0.3245 } }, 1 };
    case 5: return { { { 1.2217, 0.3887 }, { 0.9686, 0.3505 }, { 0.5131, 0.2756 } }, 1 };
    case 6: return { { { 0.5937, 0 }, { 1.0944, 0.3395 }, { 0.8304, 0.3011 }, { 0.4332, 0.2381 } }, 1 };
    default:
        return { { { 0.117235677, 0.02064747 }, { 0.226516664, 0.0259273886 },
                   { 0.3067559, 0.0294683265 }, { 0.3494916166, 0.031272257 } },
                 3.17961723751 };
    }
}

// The design frequency is hz / divisor. For example, a Bessel high-pass of slope 3 at 1000 Hz
// designs at 1000 / 1.5006420029, about 666.4 Hz. The first-order section, if there is one, comes
// first.
inline std::vector<Biquad> fromPrototype(const Prototype &p, double hz, bool highPass)
{
    const double design = hz / p.divisor;
    std::vector<Biquad> sections;
    if (p.k != 0)
        sections.push_back(firstOrder(design, p.k, highPass));
    for (double d : p.dampings)
        sections.push_back(secondOrder(design, d, highPass));
    return sections;
}

inline std::vector<Biquad> highPass(int hz, int family, int slope)
{
    // hz 20 or slope 8 means the high-pass is off. Slopes or families out of range also give no
    // sections, which is 0 dB.
    if (hz == 20 || slope == 8 || slope < 0 || slope > 8 || family < 0 || family > 2)
        return {};
    if (family == 0)
        return fromPrototype(linkwitzRiley(slope), hz, true);
    if (family == 1)
        return fromPrototype(butterworth(slope, true), hz, true);
    return fromPrototype(besselHighPass(slope), hz, true);
}

inline std::vector<Biquad> lowPass(int hz, int family, int slope)
{
    // hz 20000 or a slope of 8 or more turns the low-pass off. family is checked only after slope
    // 0, so slope 0 gives the first-order low-pass for any family.
    if (hz == 20000 || slope >= 8 || slope < 0)
        return {};
    if (slope == 0)
        return { firstOrder(hz, 1.0, false) };
    if (family == 0)
        return fromPrototype(linkwitzRiley(slope), hz, false);
    if (family == 1)
        return fromPrototype(butterworth(slope, false), hz, false);
    // A family other than 0, 1 or 2 gives no sections.
    if (family != 2)
        return {};
    const BesselLowPass row = besselLowPass(slope);
    std::vector<Biquad> sections;
    for (const auto &ab : row.sections)
        sections.push_back(besselSection(hz / row.divisor, ab.first, ab.second));
    return sections;
}

// The grid frequency nearest to hz, the upper one on a tie.
inline double nearestGridFrequency(double hz)
{
    int best = 0;
    for (int i = 1; i < frequencyGridSize; ++i) {
        // Every entry is tried from index 1, and "<=" lets the later of two equally distant
        // entries replace the earlier one.
        if (std::abs(frequencyGrid[i] - hz) <= std::abs(frequencyGrid[best] - hz))
            best = i;
    }
    return frequencyGrid[best];
}

} // namespace eqref
