#pragma once

// A curve of the EQ graph kept as drawn alone over a clear image of the plot, with rectangles that
// hold every pixel it inked: a curve's 2-pixel stroke, or the fill under the current channel's
// curve. Each pixel of either is blended once, so the kept pixels blended over the graph at a
// whole-pixel offset give the bytes the drawing itself gives.
//
// The drawing is cut into strips of whole columns (see CurveStroke), each drawn apart and copied
// into its columns of the image, so the strips of one layer, or of several, can be drawn side by
// side on other threads: restroke or refill plans the strips, drawStrip draws one (from any
// thread, each strip once), and nothing else may touch the layer until all are drawn.

#include "mainwindow/eq/curvestroke.h"

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QRect>
#include <QVector>

#include <memory>
#include <vector>

class QPainter;

class CurveLayer {
public:
    // Whether the layer holds this stroke, or this fill: the points, the colour, the plot and the
    // device pixels a graph pixel.
    bool holds(const QVector<QPointF> &points, QRgb color, const QRect &plot, int ratio) const;
    // Clears what the layer inked and plans the stroke of the points, or the fill of the area
    // between a curve and a row (odd-even, the colour at the opacity); returns how many strips to
    // draw. The fill's polygon is the row's left end, the curve's points with x growing, and the
    // row's right end.
    // With runs, each strip also notes its inked pixels as runs along the rows.
    int restroke(const QVector<QPointF> &points, QRgb color, const QRect &plot, int ratio,
                 bool runs = false);
    int refill(const QVector<QPointF> &polygon, QRgb color, qreal opacity, const QRect &plot,
               int ratio);
    void drawStrip(int strip);
    // Forgets the drawing and its pictures.
    void clear();

    // The kept pixels, the part within the area (graph coordinates).
    void paint(QPainter &painter, const QRect &area) const;

    const QImage &image() const { return picture; }
    // Rectangles (graph coordinates) that hold every pixel the drawing inked; empty ones among
    // them hold none.
    const QVector<QRect> &pieces() const { return inked; }
    // A run of inked pixels along a row of the image (device pixels), and the runs of each strip
    // (with runs asked for).
    struct Run {
        int y;
        int left;
        int right;
    };
    const std::vector<std::vector<Run>> &runs() const { return stripRuns; }
    // How often the layer was drawn again.
    int draws() const { return drawCount; }

    // A clear image of the plot at a pixel ratio, a part of the plot (graph coordinates) in such an
    // image, and that part of an image cleared.
    static QImage clearImage(const QRect &plot, int ratio);
    static QRect devicePart(const QRect &part, const QRect &plot, int ratio);
    static void clearPart(QImage &image, const QRect &part);

private:
    enum class Kind { None, Stroke, Fill };

    void prepare(Kind kind, const QVector<QPointF> &points, QRgb color, const QRect &plot,
                 int ratio);
    void drawFill(QPainter &painter, int strip) const;
    static void noteRuns(std::vector<Run> &runs, const QRgb *line, int width, int y, int x);

    QImage picture;
    QVector<QRect> inked;           // graph coordinates, a rectangle a strip
    QVector<QPointF> points;
    Kind kind = Kind::None;
    QRgb color = 0;
    qreal opacity = 1;
    QRect plot;
    int ratio = 0;
    int drawCount = 0;
    std::unique_ptr<CurveStroke> stroke;
    // A strip of the fill: its columns (graph coordinates) and the polygon's points that reach
    // them.
    struct FillStrip {
        int left = 0;
        int right = 0;
        int first = 0;
        int last = 0;
    };
    QVector<FillStrip> fillStrips;
    uchar *pixels = nullptr;
    bool keepRuns = false;
    std::vector<std::vector<Run>> stripRuns;
};
