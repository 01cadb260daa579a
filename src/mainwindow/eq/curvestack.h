#pragma once

// The curves of the EQ graph: the other channels' curves behind the current one, and the current
// channel's own. Computing and stroking fifteen curves is most of a repaint, and none of them
// changes while the current channel is stepped or dragged, so each curve is kept as a CurveLayer,
// with what it was computed from, and stroked again once its bands, its crossover or the plot
// differ from that. The current channel's curve changes at every step; it is kept as a layer too,
// so that its strips, and those of every other curve that changed, are stroked side by side on the
// free threads.
//
// Blending fifteen curve images one after the other costs as much as the rest of a repaint, and
// blending them into one image first would round overlapping edges differently. So the kept
// pixels are laid out in ranks: rank 0 holds at every pixel the first curve (in channel order)
// that inked it, rank 1 the second, and so on. Blending the ranks in order gives every pixel the
// same blends in the same order as stroking the curves would, in a few blits, most of them small.

#include "mainwindow/eq/curvelayer.h"
#include "mainwindow/eq/eqfilter.h"

#include <QColor>
#include <QImage>
#include <QPointF>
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

    // The current channel's curve and the fill under it, with their colours.
    struct Current {
        QVector<QPointF> curve;
        QRgb curveColor = 0;
        QVector<QPointF> fill;
        QRgb fillColor = 0;
        qreal fillOpacity = 1;
    };

    // Brings the curves of the channels on show up to workingImage: computes only what changed,
    // strokes again the curves that changed and lays out the ranks again if any curve or the set
    // on show did. With kept, the current channel's layers are brought up to its curve and fill
    // too; with kept false nothing is stroked (the curves are drawn afresh).
    void update(const Frame &frame, bool kept, const Current &current);
    // The kept ranks, the part within the area (graph coordinates).
    void paint(QPainter &painter, const QRect &area) const;
    // The current channel's kept fill, and its kept curve, the part within the area.
    void paintCurrentFill(QPainter &painter, const QRect &area) const;
    void paintCurrent(QPainter &painter, const QRect &area) const;
    // Every curve on show stroked afresh, in channel order.
    void paintFresh(QPainter &painter, const Frame &frame, const QRect &area) const;

    // How often the current channel's curve, and its fill, were drawn into their layers.
    int currentStrokes() const { return currentCurve.draws(); }
    int currentFills() const { return currentFill.draws(); }
    // How often the ranks were laid out again.
    int layoutCount() const { return layouts; }

private:
    struct Curve {
        std::unique_ptr<EQFilter> filter;
        EQFilter::CurveInputs inputs;
        QRect plot;
        float scale = 0;
        bool computed = false;
        CurveLayer layer;
    };

    struct Rank {
        QImage image;
        QVector<QRect> pieces;      // graph coordinates
    };

    bool isShown(int channel, const Frame &frame) const;
    bool isComputed(const Curve &curve, int channel, const Frame &frame) const;
    bool isStroked(const Curve &curve, const Frame &frame, int channel) const;
    void compute(Curve &curve, int channel, const Frame &frame);
    void layOut(const Frame &frame);
    void clearRanks();
    Rank &rank(int index, const Frame &frame);

    Curve curves[channelCount];
    CurveLayer currentCurve;
    CurveLayer currentFill;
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
