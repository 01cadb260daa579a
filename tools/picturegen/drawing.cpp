/*
 * Shared drawing helpers behind the control recipes: state colour faces, a font builder,
 * half-pixel insets, filled button faces, inset fields, combo faces, chevrons and glows.
 * buttonFace maps a State to a Face, and drawButtonFace hands that Face to drawFace, which fills
 * and outlines a crisp rounded rectangle. Text goes through pictureFont, which reads the family
 * stored by setPictureFontFamily, so that call must come before any drawing it should affect. The
 * helpers set their own pen and brush and leave them changed on the painter.
 */
#include "drawing.h"
#include "palette.h"

#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>

namespace {
// Shared by every pictureFont call and set only through setPictureFontFamily.
QString fontFamily;
}

// Normal, and any state the switch does not list, falls out of it to the default face at the end.
Face buttonFace(State state)
{
    switch (state) {
    case State::Focus:
        return {QColor(0x5e, 0x5f, 0x5c), QColor(0x4a, 0x4b, 0x48), QColor(0x8e, 0x90, 0x9a),
                Palette::text};
    case State::Sel:
        return {QColor(0x2c, 0xb8, 0x3a), QColor(0x1a, 0x8a, 0x25), QColor(0x34, 0xd8, 0x2a),
                Palette::text};
    case State::SelFocus:
        return {QColor(0x3c, 0xd0, 0x4a), QColor(0x22, 0xa2, 0x2e), QColor(0x7a, 0xf5, 0x6a),
                Palette::text};
    case State::Disabled:
        return {QColor(0x33, 0x33, 0x32), QColor(0x2d, 0x2d, 0x2c), QColor(0x40, 0x40, 0x3f),
                QColor(0x6a, 0x6a, 0x68)};
    case State::Normal:
        break;
    }
    return {QColor(0x4a, 0x4b, 0x48), QColor(0x3a, 0x3b, 0x39), QColor(0x5c, 0x5d, 0x5a),
            Palette::textSoft};
}

bool isSelected(State state)
{
    // SelFocus counts as selected, but plain Focus does not.
    return state == State::Sel || state == State::SelFocus;
}

void setPictureFontFamily(const QString &family)
{
    fontFamily = family;
}

QFont pictureFont(qreal pixelSize, bool bold)
{
    QFont font(fontFamily);
    // The pixel size is rounded to whole pixels, e.g. 12.5 becomes 13.
    font.setPixelSize(qRound(pixelSize));
    font.setBold(bold);
    // NoFontMerging stops Qt from taking glyphs from other fonts, so pictures use only the chosen
    // family.
    font.setStyleStrategy(QFont::StyleStrategy(QFont::PreferAntialias | QFont::NoFontMerging));
    font.setHintingPreference(QFont::PreferFullHinting);
    return font;
}

QPainterPath roundedRect(const QRectF &rect, qreal radius)
{
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

QRectF crisp(const QRectF &rect)
{
    // Shrinks the rectangle by half a pixel on each side, so a 1-pixel pen centred on the edge
    // covers whole pixels inside the original; (0, 0, 20, 10) becomes (0.5, 0.5, 19, 9).
    return rect.adjusted(0.5, 0.5, -0.5, -0.5);
}

void drawFace(QPainter &p, const QRectF &rect, qreal radius, const Face &face)
{
    const QRectF r = crisp(rect);
    QLinearGradient fill(r.topLeft(), r.bottomLeft());
    fill.setColorAt(0, face.top);
    fill.setColorAt(1, face.bottom);
    p.setPen(QPen(face.border, 1));
    p.setBrush(fill);
    p.drawPath(roundedRect(r, radius));
    // A faint top sheen gives the face some relief without a second colour.
    p.setPen(QPen(QColor(255, 255, 255, 28), 1));
    // The sheen is inset by the radius at both ends so it stays clear of the rounded corners.
    p.drawLine(QPointF(r.left() + radius, r.top() + 1), QPointF(r.right() - radius, r.top() + 1));
}

void drawButtonFace(QPainter &p, const QRectF &rect, qreal radius, State state)
{
    drawFace(p, rect, radius, buttonFace(state));
}

void drawInsetField(QPainter &p, const QRectF &rect, qreal radius)
{
    const QRectF r = crisp(rect);
    QLinearGradient fill(r.topLeft(), r.bottomLeft());
    fill.setColorAt(0, QColor(0x1c, 0x1c, 0x1b));
    fill.setColorAt(1, QColor(0x25, 0x25, 0x24));
    p.setPen(QPen(QColor(0x50, 0x50, 0x4e), 1));
    p.setBrush(fill);
    p.drawPath(roundedRect(r, radius));
    // A faint dark line just inside the top edge makes the field look recessed, the opposite of
    // drawFace's light sheen.
    p.setPen(QPen(QColor(0, 0, 0, 90), 1));
    p.drawLine(QPointF(r.left() + radius, r.top() + 1), QPointF(r.right() - radius, r.top() + 1));
}

void drawText(QPainter &p, const QRectF &rect, const QString &text, const QColor &color,
              qreal pixelSize, bool bold, int flags)
{
    p.setFont(pictureFont(pixelSize, bold));
    p.setPen(color);
    p.drawText(rect, flags, text);
}

void drawChevronDown(QPainter &p, const QPointF &centre, qreal size, const QColor &color)
{
    QPainterPath arrow;
    arrow.moveTo(centre.x() - size, centre.y() - size / 2);
    arrow.lineTo(centre.x() + size, centre.y() - size / 2);
    // The triangle is 2 x size wide and size + 0.5 tall, pointing down from a flat top at centre.y
    // - size / 2.
    arrow.lineTo(centre.x(), centre.y() + size / 2 + 0.5);
    arrow.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawPath(arrow);
}

void drawComboFace(QPainter &p, const QRectF &rect, State state)
{
    // Combo pictures are painted over the toolkit's own combo drawing, so they stay opaque:
    // the corners take the panel colour instead of transparency.
    p.fillRect(rect, Palette::panel);
    const bool hover = state == State::Focus;
    const QRectF r = crisp(rect);
    QLinearGradient fill(r.topLeft(), r.bottomLeft());
    fill.setColorAt(0, hover ? QColor(0x30, 0x30, 0x2f) : QColor(0x24, 0x24, 0x23));
    fill.setColorAt(1, hover ? QColor(0x3a, 0x3a, 0x39) : QColor(0x2e, 0x2e, 0x2d));
    p.setPen(QPen(hover ? Palette::accent : QColor(0x5a, 0x5b, 0x58), 1));
    p.setBrush(fill);
    p.drawPath(roundedRect(r, 3));
    // The box's text is centred on the whole box (Bluetooth, 12dB/Oct), so the arrow keeps small
    // to the right edge, without a divider.
    const qreal arrowX = rect.right() - 6;
    drawChevronDown(p, QPointF(arrowX, rect.center().y()), 2.5,
                    hover ? Palette::accentBright : QColor(0xb8, 0xb8, 0xb6));
}

void drawGlow(QPainter &p, const QPointF &centre, qreal radius, const QColor &color)
{
    // The gradient fades from the full colour at the centre to the same colour at alpha 0 at the
    // radius, and the ellipse ends at that radius, so the glow has no visible edge.
    QRadialGradient glow(centre, radius);
    QColor inner = color;
    QColor outer = color;
    outer.setAlpha(0);
    glow.setColorAt(0, inner);
    glow.setColorAt(1, outer);
    p.setPen(Qt::NoPen);
    p.setBrush(glow);
    p.drawEllipse(centre, radius, radius);
}
