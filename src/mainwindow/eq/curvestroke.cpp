#include "mainwindow/eq/curvestroke.h"

#include "mainwindow/eq/cdovstatic.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {

// Pen half-width, square cap and antialiasing together reach less than this past a sample.
constexpr double reach = 4;

// Douglas-Peucker between two kept samples: keep the one farthest from their chord while it is
// farther than the tolerance, and look again on both sides of it.
void keepDistinctSamples(const QVector<QPointF> &samples, int first, int last, QVector<bool> &keep)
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

// The samples of the path that the pen shows. Steep crossover slopes run hundreds of pixels
// beyond the plot; inside a run of samples beyond the same edge every segment stays beyond it, so
// the run's inner samples go. Of the rest, samples within a tenth of a pixel of the line through
// their kept neighbours go too: the stroke costs the same for every vertex and they change no
// pixel that a 2-pixel pen can tell apart.
QVector<QPointF> visibleSamples(const QPainterPath &path, const QRect &clipRect)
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

} // namespace

QPen CurveStroke::pen(const QColor &color)
{
    return QPen(QBrush(color), 2, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
}

CurveStroke::CurveStroke(const QVector<QPointF> &points, const QRect &clip, const QRect &within)
    : samples(visibleSamples(CDovStatic::smoothPathFromPoints(points), clip)),
      clipRect(clip),
      area(within)
{
    const int count = samples.size();
    if (count < 2)
        return;
    const int stripWidth = (clipRect.width() + stripsAcross - 1) / stripsAcross;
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
        QRect columns(QPoint(left, clipRect.top()), QPoint(right, clipRect.bottom()));
        if (area.isValid())
            columns &= area;
        // The segments stay within their samples' rows, the pen within reach of them.
        const QRect rows(QPoint(left, int(std::floor(top - reach))),
                         QPoint(right, int(std::ceil(bottom + reach))));
        stripList.append(Strip{ left, right, first, last, columns & rows });
    }
}

void CurveStroke::drawStrip(QPainter &painter, const Strip &strip) const
{
    QRect columns(QPoint(strip.left, clipRect.top()), QPoint(strip.right, clipRect.bottom()));
    if (area.isValid())
        columns &= area;
    painter.setClipRect(columns);
    painter.drawPolyline(samples.constData() + strip.first, strip.last - strip.first + 1);
}
