#pragma once

// How a curve of the EQ graph is stroked: the samples of its smooth path that the pen shows, cut
// into vertical strips of whole pixel columns. Sixteen curves are most of a repaint, and nearly all
// of it is the toolkit's antialiasing rasteriser, which starts over with a larger buffer whenever
// one scanline crosses too many pixel cells; a curve across the whole plot does that several times.
// Each strip stays within the first buffer: it draws the part of the path that can reach it, clipped
// to its columns, so every pixel is covered by the same geometry as in one stroke of the whole path.
// The strips are independent of each other, so they may be drawn on different threads, each on
// its own painter.

#include <QColor>
#include <QPen>
#include <QPointF>
#include <QRect>
#include <QVector>

class QPainter;

class CurveStroke {
public:
    // How many strips the plot's columns are cut into.
    static constexpr int stripsAcross = 16;

    // One strip: its columns, the samples that can reach it and the rows that hold every pixel the
    // pen inks there (graph coordinates).
    struct Strip {
        int left = 0;
        int right = 0;
        int first = 0;
        int last = 0;
        QRect inked;
    };

    // The stroke of the points in the clip rectangle; only strips within the area are kept (an
    // invalid area: all), and of those only the ones the pen reaches.
    CurveStroke(const QVector<QPointF> &points, const QRect &clipRect, const QRect &area = QRect());

    const QVector<Strip> &strips() const { return stripList; }
    // Draws a strip of the stroke, clipped to its columns of the plot (and the area).
    void drawStrip(QPainter &painter, const Strip &strip) const;

    // The graph's curve pen: two pixels of the colour.
    static QPen pen(const QColor &color);

private:
    QVector<QPointF> samples;
    QVector<Strip> stripList;
    QRect clipRect;
    QRect area;
};
