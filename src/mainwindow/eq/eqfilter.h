#pragma once

// The curve model behind the EQ response graph: the response of one output channel's 31 bands and
// its two crossover filters on the fixed frequency grid, the screen geometry of the curve and of
// every draggable item, and the edits those drags make on workingImage and the linked channels.
//
// The graph reads the geometry members and writes dragPoint, the edge flags and bypassDisplay
// directly; everything else goes through the operations below. GUI thread only.

#include "model/records.h"
#include "model/tables.h"

#include <QObject>
#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QString>
#include <QVector>

class EQFilter : public QObject {
    Q_OBJECT

public:
    static constexpr int pointCount = outputBandCount + 2;   // bands, high-pass, low-pass
    static constexpr int fillPointCount = frequencyGridSize + 2;

    // Everything a channel's curve is computed from, as loadBands takes it from the model. Two
    // equal inputs give the same curve on the same plot.
    struct CurveInputs {
        int bandFrequency[outputBandCount];
        int bandQIndex[outputBandCount];
        int bandGain[outputBandCount];
        int highPassFrequency, highPassSlope, highPassFamily;
        int lowPassFrequency, lowPassSlope, lowPassFamily;

        bool operator==(const CurveInputs &other) const;
        bool operator!=(const CurveInputs &other) const { return !(*this == other); }
    };

    EQFilter();

    // The channel's inputs in workingImage now (takes commLock), and the ones the current curve
    // was computed from.
    static CurveInputs readInputs(int outputChannel);
    CurveInputs inputs() const;

    // The plot area in graph coordinates and the output channel 0..15; loads and lays out
    // everything (recompute).
    void configure(const QRect &plotRect, int outputChannel);
    void recompute();
    void loadBands();
    // The total response and the curve from the current inputs. A band or filter whose inputs
    // are the ones its response was last computed from keeps that response.
    void computeCurves();

    void computeBandCurve(int band);
    void computeHighPassCurve();
    void computeLowPassCurve();

    void layoutBandPoint(int band);
    void layoutBandwidthHandles(int band);
    void layoutFilterHandles();

    QString pointInfoText(int point) const;

    void setDragOffset(int x, int y, int point);
    bool dragBandPoint(int x, int y, int band);
    bool dragBandwidthHandle(int x, int y, int band);
    bool dragFilterHandle(int x, int y, int otherFrequency, int point);
    void setBandwidth(int band, double octaves);
    void storeFilterFrequency(int point);
    void resetBands();
    void setBypass(bool restore);
    void setGeqMode(bool locked, bool reset);

    QRectF pointRects[pointCount] = {};             // bands 0..30, high-pass 31, low-pass 32
    QRect lowerEdgeRects[outputBandCount] = {};
    QRect upperEdgeRects[outputBandCount] = {};
    QRectF highPassRect;
    QRectF lowPassRect;
    QRectF labelRects[pointCount] = {};
    QVector<QPointF> curvePoints;                   // the total response, fractional pixels
    QPointF fillPolygon[fillPointCount] = {};       // closed on the 0 dB row
    double curveY[frequencyGridSize] = {};
    double curveX[frequencyGridSize] = {};
    int dragPoint = -1;
    bool lowerEdgeDrag = false;
    bool upperEdgeDrag = false;
    int bypassDisplay = 0;                          // 1: the info text shows the gain as 0.0
    int plotWidth = 0;
    int plotHeight = 0;
    double totalResponse[frequencyGridSize] = {};
    double highPassResponse[frequencyGridSize] = {};
    double lowPassResponse[frequencyGridSize] = {};
    double bandResponse[outputBandCount][frequencyGridSize] = {};
    int dragOffsetX = 0;
    int dragOffsetY = 0;
    int bandCount = outputBandCount;
    bool frequencyLocked = true;                    // GEQ mode: band drags keep the frequency
    int channel = 0;
    int highPassPoint = outputBandCount;
    int lowPassPoint = outputBandCount + 1;
    int zeroDbY = 0;
    int bandFrequency[outputBandCount] = {};
    int bandQIndex[outputBandCount] = {};
    int bandGain[outputBandCount] = {};
    int highPassFrequency = 0;
    int highPassSlope = 0;
    int highPassFamily = 0;
    int lowPassFrequency = 0;
    int lowPassSlope = 0;
    int lowPassFamily = 0;
    QString offText;

private:
    // The plot width and left edge curveX was computed for.
    int curveColumnsWidth = -1;
    int curveColumnsLeft = 0;
    // What each band's and each filter's response was computed from (frequency, Q index, gain;
    // frequency, family, slope); -1 before the first computation.
    int computedBands[outputBandCount][3];
    int computedHighPass[3] = { -1, -1, -1 };
    int computedLowPass[3] = { -1, -1, -1 };

    bool isBand(int point) const { return point >= 0 && point < bandCount; }
    void updateCurveColumns();
    QPoint squareCentre(int point) const;
    int drawnColumn(int point) const;
    QRect markerSquare(int x, int top) const;
    QRect filterSquare(int frequency, double dB) const;
    void writeBandPoint(int band);
};
