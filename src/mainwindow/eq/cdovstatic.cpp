#include "mainwindow/eq/cdovstatic.h"

#include "mainwindow/eq/curvestroke.h"
#include "mainwindow/eq/eqfilter.h"
#include "model/conversions.h"
#include "model/devicemodel.h"
#include "widgets/circlewidget.h"

#include <QMouseEvent>
#include <QMutexLocker>
#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>
#include <QPen>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace {

// Distances that follow the interface scale; the others are plain pixels.
int scaled(int pixels)
{
    return int(pixels * uiScaleFactor);
}

QPen graphPen(const QColor &color, int width)
{
    return QPen(QBrush(color), width, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
}

struct FrequencyLabel {
    int frequency;
    const char *text;
    int shift;      // pulls the text left so that it stands under its grid line
};

const FrequencyLabel frequencyLabels[] = {
    { 20, "20", 7 }, { 30, "30", 7 }, { 100, "100", 10 }, { 200, "200", 10 }, { 500, "500", 10 },
    { 1000, "1K", 7 }, { 2000, "2K", 7 }, { 5000, "5K", 7 }, { 10000, "10K", 7 },
    { 20000, "20K", 12 },
};

const char *const channelColorNames[CDovStatic::channelCount] = {
    "#ee1b24", "#f35823", "#f69020", "#f8bd10", "#fff002", "#d7dc12", "#e3e810", "#6ce359",
    "#00d632", "#00c4b3", "#0067fd", "#2e36ff", "#6226f6", "#921ee7", "#b71fbe", "#e7208a",
};

constexpr int markerMargin = 12;
// The current channel's fill lets the grid show through.
constexpr qreal fillOpacity = 0.5;
constexpr int fillPointCount = EQFilter::fillPointCount;

// The row of horizontal grid line j (0 = top edge, 8 = bottom edge), every 3 dB.
int gainRow(const QRect &plot, int j)
{
    return plot.top() + int(plot.height() * 0.125 * j);
}

} // namespace

CDovStatic::CDovStatic(QWidget *parent)
    : QLabel(parent),
      currentFilter(new EQFilter),
      marker(new Circlewidget(this))
{
    int n = 0;
    for (int decade = 10; decade <= 1000; decade *= 10) {
        for (int step = 2; step <= 10; ++step)
            gridFrequencies[n++] = step * decade;
    }
    for (int i = 0; i < channelCount; ++i)
        channelColors[i] = QColor(QLatin1String(channelColorNames[i]));
    const char *const gains[9] = { "+12", "+9", "+6", "+3", "0", "-3", "-6", "-9", "-12" };
    for (int j = 0; j < 9; ++j)
        gainLabels[j] = QLatin1String(gains[j]);

    font.setFamily(QStringLiteral("Arial"));
    font.setPixelSize(scaled(12));

    marker->setFillColor(markerColor);
    // Presses and drags that start on the marker belong to the point beneath it.
    marker->setAttribute(Qt::WA_TransparentForMouseEvents);
    hideMarker();

    // Picking a point works by hovering, so the graph needs moves without a button held.
    setMouseTracking(true);
}

CDovStatic::~CDovStatic()
{
    delete currentFilter;
}

void CDovStatic::configureGraph(int left, int top, int right, int bottom, int graphKind,
                                int graphChannel)
{
    kind = graphKind;
    pointCount = outputBandCount;
    highPassPoint = outputBandCount;
    lowPassPoint = outputBandCount + 1;
    graphWidth = right - left + 1;
    graphHeight = bottom - top + 1;
    plotRect = QRect(QPoint(scaled(40), scaled(10)),
                     QPoint(graphWidth - scaled(15), graphHeight - scaled(30)));
    if (graphChannel >= 0 && graphChannel < channelCount)
        channel = graphChannel;
    currentFilter->configure(plotRect, channel);
    for (int i = 0; i < gridLineCount; ++i)
        gridX[i] = scaled(40) + freqToX(gridFrequencies[i], plotRect.width());
    clipRect = plotRect;
    update();
}

void CDovStatic::selectPoint(int point)
{
    selectedPoint = hoveredPoint = point >= -1 && point <= lowPassPoint ? point : -1;
    currentFilter->configure(plotRect, channel);
    updateCurves();
}

void CDovStatic::refreshCurve(int point)
{
    selectedPoint = hoveredPoint = point >= -1 && point <= lowPassPoint ? point : -1;
    currentFilter->recompute();
    updateCurves();
}

void CDovStatic::setGeqMode(bool geq, bool reset)
{
    geqMode = geq;
    currentFilter->setGeqMode(geq, reset);
    selectPoint(selectedPoint);
}

void CDovStatic::resetEq()
{
    currentFilter->resetBands();
    selectPoint(selectedPoint);
}

void CDovStatic::setEqBypass(bool restore)
{
    currentFilter->setBypass(restore);
    selectPoint(selectedPoint);
}

void CDovStatic::setBypassDisplay(bool on)
{
    currentFilter->bypassDisplay = on ? 1 : 0;
    updateCurves();
}

// What the current channel, the selection and the points change lies in the plot, on the points
// and on the selected point's text and handles; the margins around the plot (under the window's
// buttons and the curve selector beside the graph) change only with the static layer, which
// repaints the whole graph. The area asked for holds what the last repaint drew there too.
void CDovStatic::updateCurves()
{
    // The marker follows its point before the repaint: moved during it, the marker would have the
    // graph painted a second time under its old and new squares.
    if (selectedPoint >= 0 && !dataLocked)
        placeMarker(selectedPoint);
    update(curveArea() | paintedCurveArea);
}

QRect CDovStatic::curveArea() const
{
    QRect area = plotRect;
    auto add = [&area](const QRect &r) {
        if (!r.isEmpty())
            area |= r.adjusted(-2, -2, 2, 2);
    };
    for (int p = 0; p <= lowPassPoint; ++p)
        add(currentFilter->pointRects[p].toAlignedRect());
    if (selectedPoint >= 0) {
        add(currentFilter->labelRects[selectedPoint].toAlignedRect());
        if (isBand(selectedPoint)) {
            add(currentFilter->lowerEdgeRects[selectedPoint]);
            add(currentFilter->upperEdgeRects[selectedPoint]);
        }
    }
    return area;
}

// --- Mouse ------------------------------------------------------------------------------------

CDovStatic::Hit CDovStatic::pointAt(const QPoint &pos) const
{
    Hit hit;
    for (int k = 0; k < pointCount; ++k) {
        if (currentFilter->lowerEdgeRects[k].contains(pos)) {
            hit = { k, true, false };
            break;
        }
        if (currentFilter->upperEdgeRects[k].contains(pos)) {
            hit = { k, false, true };
            break;
        }
        if (currentFilter->pointRects[k].toRect().contains(pos)) {
            hit = { k, false, false };
            break;
        }
    }
    // The crossover handles lie over the bands, the low-pass one on top. Their drag is a
    // frequency drag, never a bandwidth one.
    if (currentFilter->pointRects[highPassPoint].toRect().contains(pos))
        hit = { highPassPoint, false, false };
    if (currentFilter->pointRects[lowPassPoint].toRect().contains(pos))
        hit = { lowPassPoint, false, false };
    return hit;
}

void CDovStatic::hover(const QPoint &pos)
{
    const Hit hit = pointAt(pos);
    if (hit.point < 0) {
        // The marker stays on the last point touched.
        setCursor(Qt::ArrowCursor);
        return;
    }
    if (hit.lowerEdge || hit.upperEdge || !isBand(hit.point))
        setCursor(Qt::SizeHorCursor);
    else
        setCursor(geqMode ? Qt::SizeVerCursor : Qt::SizeAllCursor);
    hoveredPoint = hit.point;
    if (selectedPoint != hit.point) {
        selectedPoint = hit.point;
        updateCurves();
    }
}

void CDovStatic::mousePressEvent(QMouseEvent *event)
{
    // The press takes what lies under the pointer now: the selection may have been moved by the
    // keyboard or the band columns since the pointer last moved.
    const QPoint pos = event->localPos().toPoint();
    const Hit hit = pointAt(pos);
    if (hit.point >= 0) {
        currentFilter->lowerEdgeDrag = hit.lowerEdge;
        currentFilter->upperEdgeDrag = hit.upperEdge;
        currentFilter->dragPoint = hit.point;
        selectedPoint = hoveredPoint = hit.point;
        currentFilter->setDragOffset(pos.x(), pos.y(), hit.point);
        emit eqChanged(hit.point, false);
        updateCurves();
    }
    QLabel::mousePressEvent(event);
}

void CDovStatic::dragTo(const QPoint &pos)
{
    const int point = currentFilter->dragPoint;
    bool changed;
    if (isBand(point) && (currentFilter->lowerEdgeDrag || currentFilter->upperEdgeDrag)) {
        changed = currentFilter->dragBandwidthHandle(pos.x(), pos.y(), point);
    } else if (point == highPassPoint || point == lowPassPoint) {
        int otherFrequency;
        {
            QMutexLocker lock(&commLock);
            const OutputChannelRecord &record = workingImage.outputs[channel];
            otherFrequency = point == highPassPoint ? record.lpfFrequency : record.hpfFrequency;
        }
        changed = currentFilter->dragFilterHandle(pos.x(), pos.y(), otherFrequency, point);
    } else {
        changed = currentFilter->dragBandPoint(pos.x(), pos.y(), point);
    }
    if (changed) {
        emit eqChanged(point, false);
        updateCurves();
    }
}

void CDovStatic::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint pos = event->localPos().toPoint();
    if (currentFilter->dragPoint >= 0 && (event->buttons() & Qt::LeftButton))
        dragTo(pos);
    else
        hover(pos);
}

void CDovStatic::mouseReleaseEvent(QMouseEvent *event)
{
    currentFilter->dragPoint = -1;
    QLabel::mouseReleaseEvent(event);
}

// --- Painting ---------------------------------------------------------------------------------

void CDovStatic::paintEvent(QPaintEvent *event)
{
    paintedCurveArea = curveArea();
    QPainter painter(this);
    const int ratio = layerRatio(painter);
    if (ratio > 0)
        paintStaticLayer(painter, event->rect(), ratio);
    else
        paintGrid(painter);
    if (dataLocked) {
        // The static layer holds the flat line.
        if (ratio == 0)
            paintLocked(painter);
        hideMarker();
    } else {
        paintCurves(painter, event->rect(), ratio);
    }
}

void CDovStatic::changeEvent(QEvent *event)
{
    switch (event->type()) {
    case QEvent::FontChange:
    case QEvent::StyleChange:
    case QEvent::PaletteChange:
    case QEvent::LanguageChange:
        staticLayer.valid = false;
        update();
        break;
    default:
        break;
    }
    QLabel::changeEvent(event);
}

// A layer drawn over a clear image leaves in each pixel the colour times the pixel's coverage,
// with the coverage as alpha, and the raster engine blends that over the graph with the very
// arithmetic it blends the drawing's coverage with: the bytes come out the same. That holds at
// whole device pixels, for whole pixel ratios, into 32-bit premultiplied or opaque pixels;
// anywhere else (a picture recorder, a printer, a fractional scale or offset) the graph is drawn
// afresh. Returns the pixel ratio to draw the layers at, 0 for none.
int CDovStatic::layerRatio(const QPainter &painter)
{
    QPaintEngine *engine = painter.paintEngine();
    if (!engine || engine->type() != QPaintEngine::Raster || !engine->paintDevice()
        || engine->paintDevice()->devType() != QInternal::Image) {
        return 0;
    }
    const QImage *device = static_cast<QImage *>(engine->paintDevice());
    if (device->format() != QImage::Format_RGB32
        && device->format() != QImage::Format_ARGB32_Premultiplied) {
        return 0;
    }
    const qreal pixelRatio = device->devicePixelRatioF();
    const int ratio = qRound(pixelRatio);
    const QTransform t = painter.deviceTransform();
    if (ratio < 1 || pixelRatio != ratio || t.type() > QTransform::TxScale || t.m11() != ratio
        || t.m22() != ratio) {
        return 0;
    }
    if (t.dx() != std::floor(t.dx()) || t.dy() != std::floor(t.dy()) || painter.opacity() != 1.0
        || painter.compositionMode() != QPainter::CompositionMode_SourceOver) {
        return 0;
    }
    return ratio;
}

// The graph's font as its own painter resolves it against the widget's (the theme's sheet gives
// the widget its font and fallback families), so that a layer's painter draws the same glyphs.
// The families are set explicitly: resolved against an image's font, unset ones would be lost.
QFont CDovStatic::drawnFont() const
{
    QFont drawn = font.resolve(QWidget::font());
    drawn.setFamilies(drawn.families());
    return drawn;
}

const QPixmap &CDovStatic::logo()
{
    const QString path = themeOutputPath + QLatin1String("LOGO");
    if (path != logoPath) {
        logoPath = path;
        logoPixmap = QPixmap(path);
        if (!logoPixmap.isNull() && uiScaleFactor != 1.0f) {
            logoPixmap = logoPixmap.scaled(logoPixmap.size() * double(uiScaleFactor),
                                           Qt::KeepAspectRatio, Qt::SmoothTransformation);
        }
    }
    return logoPixmap;
}

void CDovStatic::paintStaticLayer(QPainter &painter, const QRect &area, int ratio)
{
    const QImage &image = staticImage(painter.renderHints(), ratio);
    const QRect part = area.isValid() ? area & rect() : rect();
    if (!part.isEmpty())
        painter.drawImage(part.topLeft(), image, QRect(part.topLeft() * ratio, part.size() * ratio));
}

// Everything in the layer is drawn once over a clear pixel (the grid lines, opaque, over the
// picture), so that it blends like the drawing itself.
const QImage &CDovStatic::staticImage(QPainter::RenderHints hints, int ratio)
{
    StaticLayer &layer = staticLayer;
    const QString logoFile = themeOutputPath + QLatin1String("LOGO");
    const QFont drawn = drawnFont();
    const bool locked = dataLocked != 0;
    if (layer.valid && layer.size == size() && layer.plot == plotRect
        && layer.scale == uiScaleFactor && layer.ratio == ratio && layer.locked == locked
        && layer.logoPath == logoFile && layer.font == drawn && layer.hints == hints) {
        return layer.image;
    }
    layer.size = size();
    layer.plot = plotRect;
    layer.scale = uiScaleFactor;
    layer.ratio = ratio;
    layer.locked = locked;
    layer.logoPath = logoFile;
    layer.font = drawn;
    layer.hints = hints;
    layer.valid = true;
    ++layer.draws;
    layer.image = QImage(layer.size * ratio, QImage::Format_ARGB32_Premultiplied);
    layer.image.setDevicePixelRatio(ratio);
    layer.image.fill(Qt::transparent);
    QPainter painter(&layer.image);
    painter.setRenderHints(hints);
    paintGrid(painter);
    if (locked)
        paintLocked(painter);
    return layer.image;
}

void CDovStatic::paintGrid(QPainter &painter)
{
    painter.save();
    const QPixmap &picture = logo();
    if (!picture.isNull())
        painter.drawPixmap(scaled(332), scaled(14), picture);

    painter.setBrush(Qt::NoBrush);
    painter.setPen(graphPen(frameColor, 1));
    painter.drawRect(plotRect);

    painter.setPen(graphPen(gridColor, 1));
    // The first grid frequency, 20 Hz, is the frame's left edge.
    for (int i = 1; i < gridLineCount; ++i)
        painter.drawLine(gridX[i], plotRect.top() + 1, gridX[i], plotRect.bottom());
    for (int j = 1; j <= 7; ++j) {
        const int y = gainRow(plotRect, j);
        painter.drawLine(plotRect.left(), y, plotRect.right(), y);
    }

    painter.setFont(drawnFont());
    painter.setPen(graphPen(gainLabelColor, 1));
    for (int j = 0; j < 9; ++j)
        painter.drawText(QPoint(scaled(15), gainRow(plotRect, j) + 5), gainLabels[j]);
    painter.setPen(graphPen(frequencyLabelColor, 1));
    const int baseline = plotRect.height() + scaled(25);
    for (const FrequencyLabel &label : frequencyLabels) {
        const int x = scaled(40) + freqToX(label.frequency, plotRect.width()) - label.shift;
        painter.drawText(QPoint(x, baseline), QLatin1String(label.text));
    }
    painter.restore();
}

void CDovStatic::paintLocked(QPainter &painter)
{
    painter.save();
    painter.setClipRect(clipRect);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(graphPen(curveColor, 2));
    const double y = plotRect.top() + plotRect.height() / 2;
    painter.drawLine(QPointF(plotRect.left(), y), QPointF(plotRect.right() + 1, y));
    painter.restore();
    hideMarker();
}

// With a ratio the curves and the current channel's fill come from the kept layers (the fill's
// outline, which blends some pixels twice, is drawn as it is), else they are drawn afresh.
void CDovStatic::paintCurves(QPainter &painter, const QRect &area, int ratio)
{
    painter.save();
    painter.setClipRect(clipRect);
    painter.setRenderHint(QPainter::Antialiasing);

    const bool kept = ratio > 0;
    const CurveStack::Frame frame{ clipRect, std::max(ratio, 1), channel, channelColors };
    CurveStack::Current current;
    current.curve = currentFilter->curvePoints;
    current.curveColor = curveColor.rgba();
    current.fill = QVector<QPointF>(currentFilter->fillPolygon,
                                    currentFilter->fillPolygon + fillPointCount);
    current.fillColor = fillColor.rgba();
    current.fillOpacity = fillOpacity;
    curves.update(frame, kept, current);

    painter.save();
    // The kept fill holds its opacity already.
    if (kept)
        curves.paintCurrentFill(painter, area);
    painter.setPen(graphPen(fillColor, 1));
    painter.setBrush(kept ? QBrush(Qt::NoBrush) : QBrush(fillColor));
    painter.setOpacity(fillOpacity);
    painter.drawPolygon(currentFilter->fillPolygon, fillPointCount, Qt::OddEvenFill);
    painter.restore();

    if (selectedPoint == -1)
        hideMarker();

    painter.setBrush(Qt::NoBrush);
    if (kept) {
        curves.paint(painter, area);
        curves.paintCurrent(painter, area);
    } else {
        curves.paintFresh(painter, frame, area);
        strokeCurve(painter, currentFilter->curvePoints, curveColor, clipRect, area);
    }
    painter.restore();

    paintPoints(painter, area, ratio);
}

void CDovStatic::paintPoints(QPainter &painter, const QRect &area, int ratio)
{
    // The points may stand half outside the plot at its ends; they are not clipped.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const bool kept = ratio > 0;
    if (kept) {
        painter.setFont(drawnFont());
        pointSprites.setStyle(painter.font(), painter.renderHints(), ratio);
    } else {
        painter.setFont(font);
    }
    for (int p = 0; p <= lowPassPoint; ++p) {
        // The running marker repaints only its own square, fifteen times a second.
        const QRect reach = currentFilter->pointRects[p].toAlignedRect().adjusted(-2, -2, 2, 2);
        if (p == selectedPoint || !area.isValid() || area.intersects(reach))
            drawPoint(painter, p, p == selectedPoint, kept);
    }

    if (selectedPoint >= 0) {
        paintInfoText(painter, ratio);
        if (isBand(selectedPoint)) {
            painter.setRenderHint(QPainter::Antialiasing, false);
            painter.setBrush(Qt::NoBrush);
            painter.setPen(graphPen(edgeHandleColor, 1));
            // On the handle's own pixels, where a press takes it.
            painter.drawRect(currentFilter->lowerEdgeRects[selectedPoint].adjusted(0, 0, -1, -1));
            painter.drawRect(currentFilter->upperEdgeRects[selectedPoint].adjusted(0, 0, -1, -1));
        }
    }
    painter.restore();
}

// The selected point's text changes at every step of it, and stays between the steps while the
// marker's ripple repaints its square fifteen times a second. A text shown a second time is
// drawn from a kept layout; one shown once is drawn as it is, as keeping it would cost the step
// more than drawing it.
void CDovStatic::paintInfoText(QPainter &painter, int ratio)
{
    const QRectF box = currentFilter->labelRects[selectedPoint];
    const QString text = currentFilter->pointInfoText(selectedPoint);
    const QPen pen = graphPen(infoTextColor, 1);
    const bool again = text == shownInfoText && box == shownInfoBox;
    shownInfoText = text;
    shownInfoBox = box;
    if (ratio > 0 && again && PointSprites::onWholePixels(box)) {
        infoSprites.setStyle(painter.font(), painter.renderHints(), ratio);
        infoSprites.paintText(painter, box, text, pen);
        return;
    }
    painter.setPen(pen);
    painter.drawText(box, Qt::AlignCenter, text);
}

void CDovStatic::drawPoint(QPainter &painter, int point, bool selected, bool kept)
{
    if (selected) {
        placeMarker(point);
        return;
    }
    const QRectF square = currentFilter->pointRects[point];
    if (kept && PointSprites::onWholePixels(square)) {
        pointSprites.paintPoint(painter, square, graphPen(pointColor, 1), pointText(point),
                                graphPen(pointTextColor, 1));
        return;
    }
    painter.setPen(graphPen(pointColor, 1));
    painter.setBrush(pointColor);
    painter.drawEllipse(square);
    painter.setPen(graphPen(pointTextColor, 1));
    painter.drawText(square, Qt::AlignCenter, pointText(point));
}

QString CDovStatic::pointText(int point) const
{
    if (point == highPassPoint)
        return QStringLiteral("H");
    if (point == lowPassPoint)
        return QStringLiteral("L");
    return QString::number(point + 1);
}

void CDovStatic::placeMarker(int point)
{
    const QRectF square = currentFilter->pointRects[point];
    const QRect area(int(square.x() - markerMargin), int(square.y() - markerMargin),
                     int(square.width() + 2 * markerMargin), int(square.height() + 2 * markerMargin));
    if (marker->geometry() != area)
        marker->setGeometry(area);
    const QString text = pointText(point);
    if (text != markerText) {
        markerText = text;
        marker->setText(text);
        marker->update();
    }
    // Restarting a running ripple on every repaint would hold it still during a drag.
    if (!marker->frameTimer()->isActive())
        marker->setAnimating(true);
}

void CDovStatic::hideMarker()
{
    if (marker->geometry() != QRect())
        marker->setGeometry(QRect());
    marker->setAnimating(false);
}

// --- Smooth path ------------------------------------------------------------------------------

QPainterPath CDovStatic::smoothPathFromPoints(const QVector<QPointF> &points)
{
    if (points.isEmpty())
        return QPainterPath();
    QVector<QPointF> extended;
    extended.reserve(points.size() + 2);
    extended.append(points.first());
    extended.append(points);
    extended.append(points.last());
    return hermiteSplinePath(extended);
}

// The strips of the stroke one after the other, on this painter (see CurveStroke).
void CDovStatic::strokeCurve(QPainter &painter, const QVector<QPointF> &points,
                             const QColor &color, const QRect &clipRect, const QRect &area,
                             QVector<QRect> *inked)
{
    const CurveStroke stroke(points, clipRect, area);
    if (stroke.strips().isEmpty())
        return;
    painter.save();
    painter.setPen(CurveStroke::pen(color));
    painter.setBrush(Qt::NoBrush);
    for (const CurveStroke::Strip &strip : stroke.strips()) {
        stroke.drawStrip(painter, strip);
        if (inked && !strip.inked.isEmpty())
            inked->append(strip.inked);
    }
    painter.restore();
}

// The points carry a repeated end point on both sides; every segment between two inner points is
// sampled at its start, middle and end.
QPainterPath CDovStatic::hermiteSplinePath(const QVector<QPointF> &points)
{
    QPainterPath path;
    const int n = points.size();
    if (n < 3)
        return path;
    path.moveTo(points[1]);
    bool first = true;
    for (int i = 1; i + 2 < n; ++i) {
        const QPointF &p1 = points[i];
        const QPointF &p2 = points[i + 1];
        const QPointF t1 = 0.5 * (p2 - points[i - 1]);
        const QPointF t2 = 0.5 * (points[i + 2] - p1);
        for (int step = 0; step <= 2; ++step) {
            const double s = step / 2.0;
            const double s2 = s * s;
            const double s3 = s2 * s;
            const QPointF sample = (2 * s3 - 3 * s2 + 1) * p1 + (-2 * s3 + 3 * s2) * p2
                + (s3 - 2 * s2 + s) * t1 + (s3 - s2) * t2;
            if (first)
                path.moveTo(sample);
            else
                path.lineTo(sample);
            first = false;
        }
    }
    return path;
}
