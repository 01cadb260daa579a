#pragma once

// The other channels' curves behind the current one. Computing and stroking fifteen curves is
// most of a repaint, and none of them changes while the current channel is stepped or dragged, so
// each curve is kept as stroked alone over a clear image, with what it was computed from, and
// stroked again once its bands, its crossover or the plot differ from that.
//
// Blending fifteen curve images one after the other costs as much as the rest of a repaint, and
// blending them into one image first would round overlapping edges differently. So the kept
// pixels are laid out in ranks: rank 0 holds at every pixel the first curve (in channel order)
// that inked it, rank 1 the second, and so on. Blending the ranks in order gives every pixel the
// same blends in the same order as stroking the curves would, in a few blits, most of them small.

#include "mainwindow/eq/eqfilter.h"

#include <QColor>
#include <QImage>
#include <QRect>
#include <QVector>

#include <memory>

class QPainter;

class CurveStack {
public:
    static constexpr int channelCount = 16;

    // The plot in graph coordinates, the device pixels per graph pixel, the current channel (not
    // in the stack) and the colours by channel.
    struct Frame {
        QRect plot;
        int ratio = 1;
        int currentChannel = 0;
        const QColor *colors = nullptr;
    };

    CurveStack();
    ~CurveStack();

    // Brings the curves of the channels on show up to workingImage: computes only what changed,
    // strokes again the curves that changed and lays out the ranks again if any curve or the set
    // on show did. With kept false nothing is stroked (the curves are drawn afresh).
    void update(const Frame &frame, bool kept);
    // The kept ranks, the part within the area (graph coordinates).
    void paint(QPainter &painter, const QRect &area) const;
    // Every curve on show stroked afresh, in channel order.
    void paintFresh(QPainter &painter, const Frame &frame, const QRect &area) const;

    // How often the ranks were laid out again.
    int layoutCount() const { return layouts; }

private:
    struct Curve {
        std::unique_ptr<EQFilter> filter;
        EQFilter::CurveInputs inputs;
        QRect plot;
        float scale = 0;
        bool computed = false;
        // The curve stroked alone over a clear image of the plot, and rectangles (graph
        // coordinates) that hold every pixel it inked.
        QImage image;
        QVector<QRect> pieces;
        QRgb color = 0;
        int ratio = 0;
        bool stroked = false;
    };

    struct Rank {
        QImage image;
        QVector<QRect> pieces;      // graph coordinates
    };

    bool isShown(int channel, const Frame &frame) const;
    bool isComputed(const Curve &curve, int channel, const Frame &frame) const;
    bool isStroked(const Curve &curve, const Frame &frame, int channel) const;
    void compute(Curve &curve, int channel, const Frame &frame);
    void stroke(Curve &curve, const Frame &frame, QRgb color);
    void layOut(const Frame &frame);
    void clearRanks();
    Rank &rank(int index, const Frame &frame);

    Curve curves[channelCount];
    QVector<Rank> ranks;
    int rankCount = 0;
    // Which channels the ranks were laid out from, and on which plot.
    bool laidOut[channelCount] = {};
    QRect laidOutPlot;
    int laidOutRatio = 0;
    bool layoutValid = false;
    QVector<quint8> depth;          // inks so far at each pixel of the plot, while laying out
    int layouts = 0;
};
