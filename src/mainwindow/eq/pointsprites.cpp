/*
 * Draws the EQ graph's numbered points from pieces kept between repaints. setStyle fixes the font,
 * render hints and pixel ratio, and drops everything kept whenever any of them changes. paintPoint
 * blits a disc image that keepDisc renders once per size and colour, strokes the outline live, and
 * hands the label to paintText. paintText takes its layout from number(), a cache keyed by box
 * size and pen colour that layOut fills. layOut compares its layout pixel for pixel against
 * drawText before the layout may be used.
 */
#include "mainwindow/eq/pointsprites.h"

#include <QTextLayout>

#include <cmath>

namespace {

// Antialiasing reaches this far past what it fills.
constexpr int spill = 2;
// Room around a number's box for the check of its layout.
constexpr int margin = 8;

} // namespace

bool PointSprites::onWholePixels(const QRectF &rect)
{
    // Only the position is tested, not the size: (3.0, 4.5) fails on y.
    return rect.x() == std::floor(rect.x()) && rect.y() == std::floor(rect.y());
}

void PointSprites::setStyle(const QFont &drawnFont, QPainter::RenderHints drawnHints, int drawnRatio)
{
    // With an unchanged style the kept disc and numbers stay valid; otherwise all are reset below,
    // so nothing drawn in an old font or at an old ratio is reused.
    if (drawnFont == font && drawnHints == hints && drawnRatio == ratio)
        return;
    font = drawnFont;
    hints = drawnHints;
    ratio = drawnRatio;
    // A null discFill makes the next keepDisc redraw whatever the size and colour.
    discFill = QImage();
    discSize = QSizeF();
    numbers.clear();
    numberBox = QSizeF();
}

QImage PointSprites::clearImage(const QSize &size) const
{
    // The image has size × ratio device pixels but is painted in graph pixels: 10×10 at ratio 2 is
    // 20×20 pixels.
    QImage image(size * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    return image;
}

void PointSprites::keepDisc(const QSizeF &size, QRgb color)
{
    // The null check covers the first call and the first call after setStyle, when size and colour
    // may still match.
    if (size == discSize && color == discColor && !discFill.isNull())
        return;
    discSize = size;
    discColor = color;
    // The area is the disc's aligned bounds grown by spill on each side: an 11.5×11.5 disc gives
    // 0,0 12×12, then −2,−2 16×16 with the offset (−2, −2).
    const QRect area = QRectF(QPointF(), size).toAlignedRect().adjusted(-spill, -spill, spill, spill);
    discOffset = area.topLeft();
    discFill = clearImage(area.size());
    QPainter painter(&discFill);
    painter.setRenderHints(hints);
    // Shifts the origin so the disc's antialiased edge, reaching into negative coordinates, stays
    // inside the image.
    painter.translate(-area.topLeft());
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(color));
    painter.drawEllipse(QRectF(QPointF(), size));
}

// drawText centres the line in the box by its natural width and height. The layout is checked
// once against drawText itself, over a clear image: the same glyphs at the same places.
PointSprites::Number PointSprites::layOut(const QString &text, const QSizeF &box,
                                          const QPen &pen) const
{
    Number number;
    QTextLayout layout(text, font);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    // With no line the default Number, with laidOut false, sends paintText to drawText.
    if (!line.isValid())
        return number;
    line.setLineWidth(0x01000000);
    layout.endLayout();
    // Centres by natural size: in a box 20 wide, text 12 wide starts at x = 4.
    number.topLeft = QPointF((box.width() - line.naturalTextWidth()) / 2,
                             (box.height() - line.height()) / 2);
    number.text = QStaticText(text);
    number.text.setTextFormat(Qt::PlainText);
    number.text.prepare(QTransform(), font);

    // The box sits margin pixels in, so glyphs spilling past it still land in both images and are
    // compared.
    const QRectF square(QPointF(margin, margin), box);
    const QSize size = (box + QSizeF(2 * margin, 2 * margin)).toSize();
    QImage drawn = clearImage(size);
    QImage kept = clearImage(size);
    // Both images get identical painter settings; only the drawing call differs.
    for (QImage *image : { &drawn, &kept }) {
        QPainter painter(image);
        painter.setRenderHints(hints);
        painter.setFont(font);
        painter.setPen(pen);
        if (image == &drawn)
            painter.drawText(square, Qt::AlignCenter, text);
        else
            painter.drawStaticText(square.topLeft() + number.topLeft, number.text);
    }
    // Any differing pixel leaves laidOut false, and paintText falls back to drawText for this
    // text.
    number.laidOut = drawn == kept;
    return number;
}

void PointSprites::paintPoint(QPainter &painter, const QRectF &square, const QPen &outline,
                              const QString &text, const QPen &textPen)
{
    const QRgb color = outline.color().rgba();
    keepDisc(square.size(), color);
    // toPoint rounds; the whole-pixel precondition makes that exact, so the blit matches a direct
    // fill.
    painter.drawImage(square.topLeft().toPoint() + discOffset, discFill);

    painter.setPen(outline);
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(square);

    paintText(painter, square, text, textPen);
}

void PointSprites::paintText(QPainter &painter, const QRectF &box, const QString &text,
                             const QPen &pen)
{
    // The reference points into the hash and is used before anything else is inserted.
    const Number &kept = number(text, box.size(), pen);
    painter.setPen(pen);
    if (kept.laidOut)
        painter.drawStaticText(box.topLeft() + kept.topLeft, kept.text);
    else
        painter.drawText(box, Qt::AlignCenter, text);
}

const PointSprites::Number &PointSprites::number(const QString &text, const QSizeF &box,
                                                 const QPen &pen)
{
    // Texts that change at every step would pile up: the kept ones go now and then.
    constexpr int keptAtMost = 64;
    // Kept layouts hold for one box size and colour. At 64 entries all are dropped before the next
    // lookup, so the 65th distinct text starts a fresh cache.
    if (box != numberBox || pen.color().rgba() != numberColor || numbers.size() >= keptAtMost) {
        numberBox = box;
        numberColor = pen.color().rgba();
        numbers.clear();
    }
    auto found = numbers.constFind(text);
    if (found == numbers.constEnd())
        found = numbers.insert(text, layOut(text, box, pen));
    return *found;
}
