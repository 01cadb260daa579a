#pragma once

// The EQ response graph of the main window: the grid from 20 Hz to 20 kHz and +12 to -12 dB, the
// current output channel's total response as a filled curve, the curves of the other channels the
// curve selector switched on, and the band and crossover points the user picks and drags.
//
// The graph edits no copy of the settings: the curve model reads workingImage and writes the drags
// back into it (and into the linked channels). Every pick and every effective drag step is
// reported with eqChanged, so that the window can bring its panels up to date.
//
// A key step or a drag step changes only the current channel, and the graph is repainted at each
// one, so it paints in layers kept at the device's pixel ratio: the frame, grid, labels and
// picture (drawn again when the size, the lock, the theme or the language change), the other
// channels' curves (drawn again when one of them or the set on show changes) and the current
// channel's curve (stroked again when it changes), both kept by CurveStack; at every repaint the
// current channel's fill goes under the curves and the points (PointSprites) over them. The
// layers blend like the drawing they hold; where they could not (a picture recorder, a printer, a
// fractional scale or offset) everything is drawn afresh.

#include "mainwindow/eq/curvestack.h"
#include "mainwindow/eq/eqfilter.h"
#include "mainwindow/eq/pointsprites.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPointF>
#include <QRect>
#include <QString>
#include <QVector>

class Circlewidget;

class CDovStatic : public QLabel {
    Q_OBJECT

public:
    static constexpr int gridLineCount = 27;
    static constexpr int channelCount = 16;

    explicit CDovStatic(QWidget *parent = nullptr);
    ~CDovStatic() override;

    // The graph's own geometry in its parent, the curve kind (4: an output channel, 31 bands) and
    // the channel to show. Called at start, on every channel change and after scaling.
    void configureGraph(int left, int top, int right, int bottom, int kind, int channel);
    // Shows the marker, info text and bandwidth handles on a point (-1: none) and reloads the
    // channel; selectPoint also lays out the plot again.
    void selectPoint(int point);
    void refreshCurve(int point);
    void setGeqMode(bool geq, bool reset);
    void resetEq();
    void setEqBypass(bool restore);
    void setBypassDisplay(bool on);

    int currentPoint() const { return selectedPoint; }
    const EQFilter &curveModel() const { return *currentFilter; }
    Circlewidget *pointMarker() const { return marker; }
    QRect plotArea() const { return plotRect; }

    // An open Catmull-Rom spline (tension 0.5, two steps a segment) through the points.
    static QPainterPath smoothPathFromPoints(const QVector<QPointF> &points);
    // That path in a 2-pixel pen of the colour, clipped to the rectangle; only the columns of the
    // area being repainted are drawn (an invalid area: all). With inked given, it receives
    // rectangles that hold every pixel the stroke touched.
    static void strokeCurve(QPainter &painter, const QVector<QPointF> &points, const QColor &color,
                            const QRect &clipRect, const QRect &area = QRect(),
                            QVector<QRect> *inked = nullptr);

    // How often the kept layers were drawn again: the frame, grid, labels and picture, and the
    // other channels' curves.
    int staticLayerDraws() const { return staticLayer.draws; }
    int otherCurvesLayouts() const { return curves.layoutCount(); }
    // How often the current channel's curve was stroked into its kept layer.
    int currentCurveStrokes() const { return curves.currentStrokes(); }
    int currentFillDraws() const { return curves.currentFills(); }

signals:
    void eqChanged(int point, bool updateEQMap);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    // What lies under a position: a point (-1 none) and, for a band, which bandwidth handle.
    struct Hit {
        int point = -1;
        bool lowerEdge = false;
        bool upperEdge = false;
    };

    Hit pointAt(const QPoint &pos) const;
    bool isBand(int point) const { return point >= 0 && point < pointCount; }
    void hover(const QPoint &pos);
    void updateCurves();
    QRect curveArea() const;
    void dragTo(const QPoint &pos);

    // The frame, grid, labels and picture, drawn at a pixel ratio, with what they were drawn
    // from.
    struct StaticLayer {
        QImage image;
        QSize size;
        QRect plot;
        float scale = 0;
        int ratio = 0;
        bool locked = false;
        QString logoPath;
        QFont font;
        QPainter::RenderHints hints;
        bool valid = false;
        int draws = 0;
    };

    void paintGrid(QPainter &painter);
    void paintLocked(QPainter &painter);
    void paintCurves(QPainter &painter, const QRect &area, int ratio);
    void paintPoints(QPainter &painter, const QRect &area, int ratio);
    void paintStaticLayer(QPainter &painter, const QRect &area, int ratio);
    const QImage &staticImage(QPainter::RenderHints hints, int ratio);
    void drawPoint(QPainter &painter, int point, bool selected, bool kept);
    void paintInfoText(QPainter &painter, int ratio);
    QString pointText(int point) const;
    void placeMarker(int point);
    void hideMarker();
    const QPixmap &logo();
    QFont drawnFont() const;
    static int layerRatio(const QPainter &painter);

    static QPainterPath hermiteSplinePath(const QVector<QPointF> &points);

    int selectedPoint = -1;
    int kind = 4;
    int gridFrequencies[gridLineCount] = {};
    int gridX[gridLineCount] = {};
    EQFilter *currentFilter = nullptr;
    Circlewidget *marker = nullptr;
    QRect plotRect;
    QRect clipRect;
    QRect paintedCurveArea;
    int graphWidth = 0;
    int graphHeight = 0;
    QColor frequencyLabelColor{QStringLiteral("#c3c3c3")};
    QColor gainLabelColor{QStringLiteral("#c3c3c3")};
    QColor curveColor{QStringLiteral("#26e617")};
    QColor frameColor{QStringLiteral("#4a4a4a")};
    QColor gridColor{QStringLiteral("#4a4a4a")};
    QColor fillColor{QStringLiteral("#0c0000")};
    QColor edgeHandleColor{QStringLiteral("#26e617")};
    QColor infoTextColor{QStringLiteral("#ffffff")};
    QColor markerColor{QStringLiteral("#26e617")};
    QColor pointTextColor{QStringLiteral("#fff")};
    QColor pointColor{QStringLiteral("#201b1b")};
    QFont font;
    QString gainLabels[9];
    int hoveredPoint = -1;
    bool geqMode = false;
    int pointCount = 31;
    int highPassPoint = 31;
    int lowPassPoint = 32;
    int channel = 0;
    QColor channelColors[channelCount];

    QString markerText;
    QPixmap logoPixmap;
    QString logoPath;
    StaticLayer staticLayer;
    CurveStack curves;
    PointSprites pointSprites;
    PointSprites infoSprites;
    QString shownInfoText;
    QRectF shownInfoBox;
};
