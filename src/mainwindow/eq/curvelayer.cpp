#include "mainwindow/eq/curvelayer.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstring>

QRect CurveLayer::devicePart(const QRect &part, const QRect &plot, int ratio)
{
    return QRect((part.topLeft() - plot.topLeft()) * ratio, part.size() * ratio);
}

QImage CurveLayer::clearImage(const QRect &plot, int ratio)
{
    QImage image(plot.size() * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    return image;
}

void CurveLayer::clearPart(QImage &image, const QRect &part)
{
    const QRect inside = part & image.rect();
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        QRgb *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        std::fill(line + inside.left(), line + inside.right() + 1, QRgb(0));
    }
}

bool CurveLayer::holds(const QVector<QPointF> &drawn, QRgb drawnColor, const QRect &drawnPlot,
                       int drawnRatio) const
{
    return kind != Kind::None && color == drawnColor && plot == drawnPlot && ratio == drawnRatio
        && points == drawn;
}

void CurveLayer::prepare(Kind drawnKind, const QVector<QPointF> &drawn, QRgb drawnColor,
                         const QRect &drawnPlot, int drawnRatio)
{
    if (picture.size() != drawnPlot.size() * drawnRatio || ratio != drawnRatio) {
        picture = clearImage(drawnPlot, drawnRatio);
    } else {
        // The old drawing inked only its pieces.
        for (const QRect &piece : qAsConst(inked))
            clearPart(picture, devicePart(piece, plot, ratio));
    }
    kind = drawnKind;
    points = drawn;
    color = drawnColor;
    plot = drawnPlot;
    ratio = drawnRatio;
    ++drawCount;
    inked.clear();
    stroke.reset();
    fillStrips.clear();
    keepRuns = false;
    stripRuns.clear();
    // Detached here, once, on the calling thread: the strips copy their pixels straight in.
    pixels = picture.bits();
}

int CurveLayer::restroke(const QVector<QPointF> &curve, QRgb curveColor, const QRect &curvePlot,
                         int curveRatio, bool runs)
{
    prepare(Kind::Stroke, curve, curveColor, curvePlot, curveRatio);
    opacity = 1;
    keepRuns = runs;
    if (plot.isEmpty())
        return 0;
    stroke = std::make_unique<CurveStroke>(points, plot);
    for (const CurveStroke::Strip &strip : stroke->strips())
        inked.append(strip.inked);
    if (keepRuns)
        stripRuns.resize(size_t(inked.size()));
    return stroke->strips().size();
}

// Filling the whole polygon in every strip would walk all its edges sixteen times. A strip takes
// only the curve's points from the last one left of its columns to the first one right of them,
// closed on the row there. To the left of a pixel the edges of the whole polygon and those of the
// strip's polygon add up to the same cover in every scanline (a chain of edges covers what its
// ends span), the edges right of it count for nothing, and those on the row are level: the pixel
// gets the coverage the whole polygon gives it.
int CurveLayer::refill(const QVector<QPointF> &polygon, QRgb fillColor, qreal fillOpacity,
                       const QRect &fillPlot, int fillRatio)
{
    prepare(Kind::Fill, polygon, fillColor, fillPlot, fillRatio);
    opacity = fillOpacity;
    const int count = points.size();
    if (plot.isEmpty() || count < 3)
        return 0;
    const double row = points.first().y();
    const int width = (plot.width() + CurveStroke::stripsAcross - 1) / CurveStroke::stripsAcross;
    int first = 0;
    for (int left = plot.left(); left <= plot.right(); left += width) {
        const int right = std::min(left + width - 1, plot.right());
        while (first + 1 < count && points[first + 1].x() < left)
            ++first;
        int last = first;
        while (last + 1 < count && points[last].x() <= right + 1)
            ++last;
        double top = row, bottom = row;
        for (int i = first; i <= last; ++i) {
            top = std::min(top, points[i].y());
            bottom = std::max(bottom, points[i].y());
        }
        fillStrips.append(FillStrip{ left, right, first, last });
        const QRect rows(QPoint(left, int(std::floor(top)) - 1),
                         QPoint(right, int(std::ceil(bottom)) + 1));
        inked.append(rows & QRect(QPoint(left, plot.top()), QPoint(right, plot.bottom())));
    }
    return fillStrips.size();
}

// Each thread draws its strips on a canvas of its own, kept with its paint engine between strips:
// a painter on a new image would set up an engine and its buffers every time, which costs more
// than many a strip, and threads doing that at once queue on the allocator. Only the strip's
// columns are drawn (clipped there, they get the pixels they get in the whole drawing), copied
// out and cleared again.
void CurveLayer::drawStrip(int index)
{
    const bool stroked = kind == Kind::Stroke;
    const int left = stroked ? stroke->strips().at(index).left : fillStrips.at(index).left;
    const int right = stroked ? stroke->strips().at(index).right : fillStrips.at(index).right;
    const QRect piece = inked.at(index);
    if (piece.isEmpty())
        return;
    const QSize size((right - left + 1) * ratio, picture.height());
    thread_local QImage canvas;
    if (canvas.width() < size.width() || canvas.height() < size.height()
        || canvas.devicePixelRatio() != ratio) {
        canvas = QImage(size.expandedTo(canvas.size()), QImage::Format_ARGB32_Premultiplied);
        canvas.fill(Qt::transparent);
    }
    canvas.setDevicePixelRatio(ratio);
    {
        QPainter painter(&canvas);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.translate(-left, -plot.top());
        if (stroked) {
            painter.setPen(CurveStroke::pen(QColor::fromRgba(color)));
            painter.setBrush(Qt::NoBrush);
            stroke->drawStrip(painter, stroke->strips().at(index));
        } else {
            painter.setClipRect(QRect(QPoint(left, plot.top()), QPoint(right, plot.bottom())));
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor::fromRgba(color));
            painter.setOpacity(opacity);
            drawFill(painter, index);
        }
    }
    // Everything drawn lies within the piece's rows.
    const QRect rows = devicePart(piece, QRect(left, plot.top(), 1, 1), ratio);
    const int bytes = rows.width() * int(sizeof(QRgb));
    const int offset = (left - plot.left()) * ratio;
    for (int y = rows.top(); y <= rows.bottom(); ++y) {
        QRgb *from = reinterpret_cast<QRgb *>(canvas.scanLine(y)) + rows.left();
        if (keepRuns)
            noteRuns(stripRuns[size_t(index)], from, rows.width(), y, offset + rows.left());
        std::memcpy(pixels + y * picture.bytesPerLine() + (offset + rows.left()) * int(sizeof(QRgb)),
                    from, size_t(bytes));
        std::memset(from, 0, size_t(bytes));
    }
}

void CurveLayer::noteRuns(std::vector<Run> &runs, const QRgb *line, int width, int y, int x)
{
    for (int i = 0; i < width; ++i) {
        // Most of a row is clear: passed over four pixels at a time.
        while (i + 4 <= width && (line[i] | line[i + 1] | line[i + 2] | line[i + 3]) == 0)
            i += 4;
        if (i == width)
            break;
        if (!line[i])
            continue;
        const int start = i;
        while (i + 1 < width && line[i + 1])
            ++i;
        runs.push_back(Run{ y, x + start, x + i });
    }
}

void CurveLayer::drawFill(QPainter &painter, int index) const
{
    const FillStrip &strip = fillStrips.at(index);
    const double row = points.first().y();
    QVector<QPointF> part;
    part.reserve(strip.last - strip.first + 3);
    for (int i = strip.first; i <= strip.last; ++i)
        part.append(points[i]);
    if (strip.last + 1 < points.size())
        part.append(QPointF(points[strip.last].x(), row));
    if (strip.first > 0)
        part.append(QPointF(points[strip.first].x(), row));
    painter.drawPolygon(part.constData(), part.size(), Qt::OddEvenFill);
}

void CurveLayer::clear()
{
    *this = CurveLayer();
}

void CurveLayer::paint(QPainter &painter, const QRect &area) const
{
    for (const QRect &piece : inked) {
        const QRect target = area.isValid() ? piece & area : piece;
        if (!target.isEmpty())
            painter.drawImage(target.topLeft(), picture, devicePart(target, plot, ratio));
    }
}
