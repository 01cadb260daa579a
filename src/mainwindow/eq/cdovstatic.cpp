#include "mainwindow/eq/cdovstatic.h"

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
    update();
}

void CDovStatic::refreshCurve(int point)
{
    selectedPoint = hoveredPoint = point >= -1 && point <= lowPassPoint ? point : -1;
    currentFilter->recompute();
    update();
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
    update();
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
        update();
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
        update();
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
        update();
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

// With a ratio the other channels' curves come from the kept stack, else they are stroked afresh.
void CDovStatic::paintCurves(QPainter &painter, const QRect &area, int ratio)
{
    painter.save();
    painter.setClipRect(clipRect);
    painter.setRenderHint(QPainter::Antialiasing);

    painter.save();
    painter.setPen(graphPen(fillColor, 1));
    painter.setBrush(fillColor);
    painter.setOpacity(0.5);
    painter.drawPolygon(currentFilter->fillPolygon, fillPointCount, Qt::OddEvenFill);
    painter.restore();

    if (selectedPoint == -1)
        hideMarker();

    painter.setBrush(Qt::NoBrush);
    const CurveStack::Frame frame{ clipRect, std::max(ratio, 1), channel, channelColors };
    otherCurves.update(frame, ratio > 0);
    if (ratio > 0)
        otherCurves.paint(painter, area);
    else
        otherCurves.paintFresh(painter, frame, area);
    strokeCurve(painter, currentFilter->curvePoints, curveColor, clipRect, area);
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
        // It changes at every step: laid out each time.
        painter.setPen(graphPen(infoTextColor, 1));
        painter.drawText(currentFilter->labelRects[selectedPoint], Qt::AlignCenter,
                         currentFilter->pointInfoText(selectedPoint));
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

// Sixteen curves are most of a repaint, and nearly all of it is the toolkit's antialiasing
// rasteriser, which starts over with a larger buffer whenever one scanline crosses too many pixel
// cells; a curve across the whole plot does that several times. So the curve is drawn in
// vertical strips that stay within the first buffer. Each strip draws the part of the path that
// can reach it and is clipped to whole pixel columns, so every pixel is covered by the same
// geometry as in one stroke of the whole path.
void CDovStatic::strokeCurve(QPainter &painter, const QVector<QPointF> &points,
                             const QColor &color, const QRect &clipRect, const QRect &area,
                             QVector<QRect> *inked)
{
    const QVector<QPointF> samples = visibleSamples(smoothPathFromPoints(points), clipRect);
    const int count = samples.size();
    if (count < 2)
        return;
    // Pen half-width, square cap and antialiasing together reach less than this past a sample.
    constexpr double reach = 4;
    const int stripWidth = (clipRect.width() + 15) / 16;
    painter.save();
    painter.setPen(graphPen(color, 2));
    painter.setBrush(Qt::NoBrush);
    int first = 0;
    for (int left = clipRect.left(); left <= clipRect.right(); left += stripWidth) {
        const int right = std::min(left + stripWidth - 1, clipRect.right());
        // The running marker repaints only its own square, fifteen times a second.
        if (area.isValid() && (right < area.left() || left > area.right()))
            continue;
        while (first + 1 < count && samples[first + 1].x() <= left - reach)
            ++first;
        int last = first;
        while (last + 1 < count && samples[last].x() < right + 1 + reach)
            ++last;
        double top = samples[first].y(), bottom = top;
        for (int i = first + 1; i <= last; ++i) {
            top = std::min(top, samples[i].y());
            bottom = std::max(bottom, samples[i].y());
        }
        // Wholly above or below the plot here: nothing to draw, but the rasteriser would still
        // walk it, as it clips only to the widget.
        if (bottom < clipRect.top() - reach || top > clipRect.bottom() + 1 + reach)
            continue;
        QRect strip(QPoint(left, clipRect.top()), QPoint(right, clipRect.bottom()));
        if (area.isValid())
            strip &= area;
        painter.setClipRect(strip);
        painter.drawPolyline(samples.constData() + first, last - first + 1);
        // The segments stay within their samples' rows, the pen within reach of them.
        if (inked) {
            const QRect rows(QPoint(left, int(std::floor(top - reach))),
                             QPoint(right, int(std::ceil(bottom + reach))));
            const QRect touched = strip & rows;
            if (!touched.isEmpty())
                inked->append(touched);
        }
    }
    painter.restore();
}

// The samples of the path that the pen shows. Steep crossover slopes run hundreds of pixels
// beyond the plot; inside a run of samples beyond the same edge every segment stays beyond it, so
// the run's inner samples go. Of the rest, samples within a tenth of a pixel of the line through
// their kept neighbours go too: the stroke costs the same for every vertex and they change no
// pixel that a 2-pixel pen can tell apart.
QVector<QPointF> CDovStatic::visibleSamples(const QPainterPath &path, const QRect &clipRect)
{
    const int count = path.elementCount();
    QVector<QPointF> samples;
    samples.reserve(count);
    const double margin = 4;
    const double above = clipRect.top() - margin;
    const double below = clipRect.bottom() + 1 + margin;
    auto side = [&](int i) {
        const double y = path.elementAt(i).y;
        return y < above ? -1 : y > below ? 1 : 0;
    };
    for (int i = 0; i < count; ++i) {
        const int here = i > 0 && i + 1 < count ? side(i) : 0;
        if (here == 0 || side(i - 1) != here || side(i + 1) != here)
            samples.append(path.elementAt(i));
    }
    if (samples.size() < 3)
        return samples;
    QVector<bool> keep(samples.size(), false);
    keep.first() = keep.last() = true;
    keepDistinctSamples(samples, 0, samples.size() - 1, keep);
    QVector<QPointF> kept;
    kept.reserve(samples.size());
    for (int i = 0; i < samples.size(); ++i) {
        if (keep[i])
            kept.append(samples[i]);
    }
    return kept;
}

// Douglas-Peucker between two kept samples: keep the one farthest from their chord while it is
// farther than the tolerance, and look again on both sides of it.
void CDovStatic::keepDistinctSamples(const QVector<QPointF> &samples, int first, int last,
                                     QVector<bool> &keep)
{
    constexpr double tolerance = 0.1;
    if (last - first < 2)
        return;
    const QPointF a = samples[first];
    const QPointF chord = samples[last] - a;
    const double lengthSquared = QPointF::dotProduct(chord, chord);
    // Squared distances to the chord's line (to the first sample when the chord is a point).
    double farthest = -1;
    int index = -1;
    for (int i = first + 1; i < last; ++i) {
        const QPointF d = samples[i] - a;
        const double cross = chord.x() * d.y() - chord.y() * d.x();
        const double distance = lengthSquared > 0 ? cross * cross / lengthSquared
                                                  : QPointF::dotProduct(d, d);
        if (distance > farthest) {
            farthest = distance;
            index = i;
        }
    }
    if (farthest <= tolerance * tolerance)
        return;
    keep[index] = true;
    keepDistinctSamples(samples, first, index, keep);
    keepDistinctSamples(samples, index, last, keep);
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
