#include "mainwindow/eq/curvestack.h"

#include "mainwindow/eq/cdovstatic.h"
#include "mainwindow/eq/spreadwork.h"
#include "model/devicemodel.h"

#include <QPainter>

#include <algorithm>

namespace {

// The ranks are blitted in bands of rows this high (graph pixels), each only over the columns it
// inked: a blit's cost goes mostly by its rows.
constexpr int bandHeight = 16;

QRect devicePart(const QRect &part, const QRect &plot, int ratio)
{
    return QRect((part.topLeft() - plot.topLeft()) * ratio, part.size() * ratio);
}

void clearPart(QImage &image, const QRect &part)
{
    const QRect inside = part & image.rect();
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        QRgb *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        std::fill(line + inside.left(), line + inside.right() + 1, QRgb(0));
    }
}

QImage clearImage(const QRect &plot, int ratio)
{
    QImage image(plot.size() * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    return image;
}

} // namespace

CurveStack::CurveStack()
{
    // At most one rank a curve; laid out in place, the ranks must not move.
    ranks.reserve(channelCount);
}

CurveStack::~CurveStack() = default;

bool CurveStack::isShown(int channel, const Frame &frame) const
{
    return curveVisible[channel] && channel != frame.currentChannel;
}

// A read-out or a file changes every channel at once: the curves that changed are computed and
// stroked side by side on the free threads, each into its own image.
void CurveStack::update(const Frame &frame, bool kept)
{
    bool changed = !layoutValid || laidOutPlot != frame.plot || laidOutRatio != frame.ratio;
    int pending[channelCount];
    int pendingCount = 0;
    for (int c = 0; c < channelCount; ++c) {
        Curve &curve = curves[c];
        if (!isShown(c, frame)) {
            // Only the curves on show hold their pictures.
            if (curve.computed)
                curve = Curve();
            changed = changed || laidOut[c];
            continue;
        }
        if (!curve.filter)
            curve.filter = std::make_unique<EQFilter>();
        if (!isComputed(curve, c, frame) || (kept && !isStroked(curve, frame, c)))
            pending[pendingCount++] = c;
        changed = changed || !laidOut[c];
    }
    spreadWork(pendingCount, [&](int i) {
        const int c = pending[i];
        Curve &curve = curves[c];
        if (!isComputed(curve, c, frame))
            compute(curve, c, frame);
        if (kept && !isStroked(curve, frame, c))
            stroke(curve, frame, frame.colors[c].rgba());
    });
    changed = changed || (kept && pendingCount > 0);
    if (kept && changed)
        layOut(frame);
}

// The comparison runs on every repaint against workingImage itself, so an edit from any side (a
// linked channel following a drag, a read-out, a file) shows at the next repaint.
bool CurveStack::isComputed(const Curve &curve, int channel, const Frame &frame) const
{
    return curve.computed && curve.plot == frame.plot && curve.scale == uiScaleFactor
        && curve.inputs == EQFilter::readInputs(channel);
}

bool CurveStack::isStroked(const Curve &curve, const Frame &frame, int channel) const
{
    return curve.stroked && curve.color == frame.colors[channel].rgba()
        && curve.ratio == frame.ratio;
}

void CurveStack::compute(Curve &curve, int channel, const Frame &frame)
{
    curve.filter->configure(frame.plot, channel);
    // What the curve was computed from, not a second read: the model may have moved meanwhile.
    curve.inputs = curve.filter->inputs();
    curve.plot = frame.plot;
    curve.scale = uiScaleFactor;
    curve.computed = true;
    curve.stroked = false;
}

void CurveStack::stroke(Curve &curve, const Frame &frame, QRgb color)
{
    const int ratio = frame.ratio;
    if (curve.image.size() != frame.plot.size() * ratio || curve.ratio != ratio) {
        curve.image = clearImage(frame.plot, ratio);
    } else {
        // The old curve inked only its pieces.
        for (const QRect &piece : qAsConst(curve.pieces))
            clearPart(curve.image, devicePart(piece, frame.plot, ratio));
    }
    curve.pieces.clear();
    curve.color = color;
    curve.ratio = ratio;
    curve.stroked = true;
    if (frame.plot.isEmpty())
        return;
    QPainter painter(&curve.image);
    painter.translate(-frame.plot.topLeft());
    painter.setRenderHint(QPainter::Antialiasing);
    CDovStatic::strokeCurve(painter, curve.filter->curvePoints, QColor::fromRgba(color), frame.plot,
                            QRect(), &curve.pieces);
}

CurveStack::Rank &CurveStack::rank(int index, const Frame &frame)
{
    if (index == ranks.size())
        ranks.append(Rank());
    Rank &r = ranks[index];
    if (r.image.size() != frame.plot.size() * frame.ratio
        || r.image.devicePixelRatio() != frame.ratio) {
        r.image = clearImage(frame.plot, frame.ratio);
        r.pieces.clear();
    }
    return r;
}

void CurveStack::clearRanks()
{
    for (int i = 0; i < rankCount; ++i) {
        Rank &r = ranks[i];
        for (const QRect &piece : qAsConst(r.pieces))
            clearPart(r.image, devicePart(piece, laidOutPlot, laidOutRatio));
        r.pieces.clear();
    }
    rankCount = 0;
}

void CurveStack::layOut(const Frame &frame)
{
    clearRanks();
    ++layouts;
    layoutValid = true;
    laidOutPlot = frame.plot;
    laidOutRatio = frame.ratio;
    std::fill(std::begin(laidOut), std::end(laidOut), false);

    const int ratio = frame.ratio;
    const int width = frame.plot.width() * ratio;
    const int height = frame.plot.height() * ratio;
    const int band = bandHeight * ratio;
    const int bands = (height + band - 1) / band;
    depth.fill(0, width * height);
    // Where each rank's pixels start, and the columns it inked in each band (device pixels).
    QRgb *rankBits[channelCount];
    QVector<int> lefts[channelCount];
    QVector<int> rights[channelCount];
    for (int c = 0; c < channelCount; ++c) {
        if (!isShown(c, frame))
            continue;
        laidOut[c] = true;
        const Curve &curve = curves[c];
        const QRgb *bits = reinterpret_cast<const QRgb *>(curve.image.constBits());
        for (const QRect &piece : curve.pieces) {
            const QRect part = devicePart(piece, frame.plot, ratio) & curve.image.rect();
            for (int y = part.top(); y <= part.bottom(); ++y) {
                const QRgb *from = bits + y * width;
                quint8 *inks = depth.data() + y * width;
                const int b = y / band;
                for (int x = part.left(); x <= part.right(); ++x) {
                    const QRgb pixel = from[x];
                    if (!pixel)
                        continue;
                    const int index = inks[x]++;
                    if (index == rankCount) {
                        rankBits[index] = reinterpret_cast<QRgb *>(rank(index, frame).image.bits());
                        lefts[index].fill(width, bands);
                        rights[index].fill(-1, bands);
                        ++rankCount;
                    }
                    rankBits[index][y * width + x] = pixel;
                    int &left = lefts[index][b];
                    int &right = rights[index][b];
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
            }
        }
    }
    for (int i = 0; i < rankCount; ++i) {
        for (int b = 0; b < bands; ++b) {
            if (rights[i][b] < 0)
                continue;
            const int top = frame.plot.top() + b * bandHeight;
            const int bottom = std::min(top + bandHeight - 1, frame.plot.bottom());
            ranks[i].pieces.append(QRect(QPoint(frame.plot.left() + lefts[i][b] / ratio, top),
                                         QPoint(frame.plot.left() + rights[i][b] / ratio, bottom)));
        }
    }
}

void CurveStack::paint(QPainter &painter, const QRect &area) const
{
    for (int i = 0; i < rankCount; ++i) {
        const Rank &r = ranks[i];
        for (const QRect &piece : r.pieces) {
            const QRect target = area.isValid() ? piece & area : piece;
            if (!target.isEmpty())
                painter.drawImage(target.topLeft(), r.image,
                                  devicePart(target, laidOutPlot, laidOutRatio));
        }
    }
}

void CurveStack::paintFresh(QPainter &painter, const Frame &frame, const QRect &area) const
{
    for (int c = 0; c < channelCount; ++c) {
        const Curve &curve = curves[c];
        if (curve.computed && isShown(c, frame))
            CDovStatic::strokeCurve(painter, curve.filter->curvePoints, frame.colors[c], frame.plot,
                                    area);
    }
}
