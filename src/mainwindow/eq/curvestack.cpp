#include "mainwindow/eq/curvestack.h"

#include "mainwindow/eq/cdovstatic.h"
#include "mainwindow/eq/spreadwork.h"
#include "model/devicemodel.h"

#include <QPainter>

#include <algorithm>
#include <vector>

namespace {

// The ranks are blitted in bands of rows this high (graph pixels), each only over the columns it
// inked: a blit's cost goes mostly by its rows.
constexpr int bandHeight = 16;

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

// A read-out or a file changes every channel at once: the curves that changed are computed side
// by side on the free threads, and then the strips of every curve to stroke again, the current
// channel's among them, are stroked side by side, each strip into its own columns.
void CurveStack::update(const Frame &frame, bool kept, const Current &current)
{
    bool changed = !layoutValid || laidOutPlot != frame.plot || laidOutRatio != frame.ratio;
    // The layers to draw again: those of the channels on show first, then the current channel's.
    CurveLayer *layers[channelCount + 2];
    int channels[channelCount + 2];
    int layerCount = 0;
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
        if (!isComputed(curve, c, frame) || (kept && !isStroked(curve, frame, c))) {
            layers[layerCount] = &curve.layer;
            channels[layerCount++] = c;
            ++pendingCount;
        }
        changed = changed || !laidOut[c];
    }
    if (!kept) {
        currentCurve.clear();
        currentFill.clear();
    } else {
        if (!currentFill.holds(current.fill, current.fillColor, frame.plot, frame.ratio)) {
            layers[layerCount] = &currentFill;
            channels[layerCount++] = -1;
        }
        if (!currentCurve.holds(current.curve, current.curveColor, frame.plot, frame.ratio)) {
            layers[layerCount] = &currentCurve;
            channels[layerCount++] = -1;
        }
    }

    int stripCounts[channelCount + 2] = {};
    // Each layer's strips, counted on from the strips of the layers before it.
    int firstStrip[channelCount + 3] = {};
    auto plan = [&](int i) {
        CurveLayer *layer = layers[i];
        if (layer == &currentFill) {
            stripCounts[i] = layer->refill(current.fill, current.fillColor, current.fillOpacity,
                                           frame.plot, frame.ratio);
            return;
        }
        if (layer == &currentCurve) {
            stripCounts[i] = layer->restroke(current.curve, current.curveColor, frame.plot,
                                             frame.ratio);
            return;
        }
        const int c = channels[i];
        Curve &curve = curves[c];
        if (!isComputed(curve, c, frame))
            compute(curve, c, frame);
        if (kept && !isStroked(curve, frame, c)) {
            stripCounts[i] = layer->restroke(curve.filter->curvePoints, frame.colors[c].rgba(),
                                             frame.plot, frame.ratio, true);
        }
    };
    auto count = [&] {
        for (int i = 0; i < layerCount; ++i)
            firstStrip[i + 1] = firstStrip[i] + stripCounts[i];
        return firstStrip[layerCount];
    };
    auto draw = [&](int strip) {
        const int i = int(std::upper_bound(firstStrip, firstStrip + layerCount + 1, strip)
                          - firstStrip) - 1;
        layers[i]->drawStrip(strip - firstStrip[i]);
    };
    spreadWorkInTwo(layerCount, plan, count, draw);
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
    return curve.layer.holds(curve.filter->curvePoints, frame.colors[channel].rgba(), frame.plot,
                             frame.ratio);
}

void CurveStack::compute(Curve &curve, int channel, const Frame &frame)
{
    curve.filter->configure(frame.plot, channel);
    // What the curve was computed from, not a second read: the model may have moved meanwhile.
    curve.inputs = curve.filter->inputs();
    curve.plot = frame.plot;
    curve.scale = uiScaleFactor;
    curve.computed = true;
}

CurveStack::Rank &CurveStack::rank(int index, const Frame &frame)
{
    if (index == ranks.size())
        ranks.append(Rank());
    Rank &r = ranks[index];
    if (r.image.size() != frame.plot.size() * frame.ratio
        || r.image.devicePixelRatio() != frame.ratio) {
        r.image = CurveLayer::clearImage(frame.plot, frame.ratio);
        r.pieces.clear();
    }
    return r;
}

void CurveStack::clearRanks()
{
    for (int i = 0; i < rankCount; ++i) {
        Rank &r = ranks[i];
        for (const QRect &piece : qAsConst(r.pieces))
            CurveLayer::clearPart(r.image, CurveLayer::devicePart(piece, laidOutPlot, laidOutRatio));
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
    quint8 *const depths = depth.data();
    // Where each rank's pixels start, and the columns it inked in each band (device pixels).
    QRgb *rankBits[channelCount];
    std::vector<int> lefts[channelCount];
    std::vector<int> rights[channelCount];
    for (int c = 0; c < channelCount; ++c) {
        if (!isShown(c, frame))
            continue;
        laidOut[c] = true;
        const CurveLayer &layer = curves[c].layer;
        const QRgb *bits = reinterpret_cast<const QRgb *>(layer.image().constBits());
        // Only the inked pixels, as their strips noted them.
        for (const std::vector<CurveLayer::Run> &runs : layer.runs()) {
            for (const CurveLayer::Run &run : runs) {
                const int y = run.y;
                const QRgb *from = bits + y * width;
                quint8 *inks = depths + y * width;
                const int b = y / band;
                for (int x = run.left; x <= run.right; ++x) {
                    const int index = inks[x]++;
                    if (index == rankCount) {
                        rankBits[index] = reinterpret_cast<QRgb *>(rank(index, frame).image.bits());
                        lefts[index].assign(bands, width);
                        rights[index].assign(bands, -1);
                        ++rankCount;
                    }
                    rankBits[index][y * width + x] = from[x];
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
                                  CurveLayer::devicePart(target, laidOutPlot, laidOutRatio));
        }
    }
}

void CurveStack::paintCurrentFill(QPainter &painter, const QRect &area) const
{
    currentFill.paint(painter, area);
}

void CurveStack::paintCurrent(QPainter &painter, const QRect &area) const
{
    currentCurve.paint(painter, area);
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
