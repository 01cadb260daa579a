// Recipes of the icons: window buttons, message-box icons and the speaker-position buttons.
#include "palette.h"
#include "recipes.h"

#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>
#include <QtMath>

namespace {

// The badge uses this full-size rectangle, so it spans the picture from edge to edge before
// crisp() moves it onto half pixels.
QRectF area(const Picture &pic)
{
    return QRectF(0, 0, pic.width, pic.height);
}

// fill is the base of the face gradient, border the 1-pixel outline, glyph the main drawing
// colour, and glyphDim the thinner secondary strokes such as rings and sound arcs.
struct Badge {
    QColor fill;
    QColor border;
    QColor glyph;
    QColor glyphDim;
};

// Sel and SelFocus share the green scheme, so a selected button keeps its look while hovered.
// Normal and Disabled both fall through to the dark default.
Badge speakerBadge(State state)
{
    switch (state) {
    case State::Focus:
        return {QColor(0x4a, 0x4b, 0x50, 240), QColor(0xe4, 0xe6, 0xee), Palette::text,
                QColor(0xff, 0xff, 0xff, 170)};
    case State::Sel:
    case State::SelFocus:
        return {QColor(0x12, 0x52, 0x18, 240), Palette::accentBright, QColor(0xa8, 0xff, 0x98),
                QColor(0x6a, 0xf0, 0x5a)};
    default:
        break;
    }
    return {QColor(0x1c, 0x1c, 0x1e, 225), QColor(0x74, 0x76, 0x80), QColor(0xc8, 0xca, 0xd2),
            QColor(0x8a, 0x8c, 0x96)};
}

// The gradient runs top to bottom, from fill lightened by 25% (lighter(125)) down to fill itself.
// The same radius is used for both corner axes.
void drawBadge(QPainter &p, const QRectF &rect, const Badge &badge, qreal radius)
{
    const QRectF r = crisp(rect);
    p.setPen(QPen(badge.border, 1));
    QLinearGradient fill(r.topLeft(), r.bottomLeft());
    fill.setColorAt(0, badge.fill.lighter(125));
    fill.setColorAt(1, badge.fill);
    p.setBrush(fill);
    p.drawRoundedRect(r, radius, radius);
}

// Turns the painter so that "facing right" drawing points the given way, centred in the picture.
void faceDirection(QPainter &p, const Picture &pic, int direction)
{
    // The translation comes first so that the rotation turns about the picture centre, and callers
    // then draw with coordinates relative to that centre. With y pointing down, a positive angle
    // turns clockwise, so 90 sends a right-facing shape downward.
    p.translate(pic.width / 2.0, pic.height / 2.0);
    switch (direction) {
    case FacingLeft:
        p.rotate(180);
        break;
    case FacingDown:
        p.rotate(90);
        break;
    case FacingUp:
        p.rotate(-90);
        break;
    default:
        break;
    }
}

// The 42-pixel disc at (3,3) is centred on (24,24), which is the point the message glyphs are
// placed around. Arc angles are in 1/16 degree, so the highlight runs from 40° to 140°, across the
// top of a ring inset by 2 pixels.
void drawCircleIcon(QPainter &p, const QColor &light, const QColor &dark)
{
    const QRectF disc(3, 3, 42, 42);
    QLinearGradient fill(disc.topLeft(), disc.bottomLeft());
    fill.setColorAt(0, light);
    fill.setColorAt(1, dark);
    p.setPen(QPen(dark.darker(140), 1));
    p.setBrush(fill);
    p.drawEllipse(disc);
    p.setPen(QPen(QColor(255, 255, 255, 60), 1.2));
    p.setBrush(Qt::NoBrush);
    p.drawArc(disc.adjusted(2, 2, -2, -2), 40 * 16, 100 * 16);
}

// The tip is 11 above c and the head is 18 wide (±9) at c.y()-1. The 7-wide shaft ends 10 below c,
// so the whole arrow is 21 pixels tall.
void drawUpArrow(QPainter &p, const QPointF &c, const QColor &colour)
{
    QPainterPath arrow;
    arrow.moveTo(c.x(), c.y() - 11);
    arrow.lineTo(c.x() + 9, c.y() - 1);
    arrow.lineTo(c.x() + 3.5, c.y() - 1);
    arrow.lineTo(c.x() + 3.5, c.y() + 10);
    arrow.lineTo(c.x() - 3.5, c.y() + 10);
    arrow.lineTo(c.x() - 3.5, c.y() - 1);
    arrow.lineTo(c.x() - 9, c.y() - 1);
    arrow.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawPath(arrow);
}

void drawCornerMark(QPainter &p, bool good)
{
    const QPointF c(36, 36);
    p.setPen(QPen(Palette::window, 2));
    p.setBrush(good ? Palette::accent : Palette::alarm);
    p.drawEllipse(c, 9, 9);
    p.setPen(QPen(Qt::white, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    if (good) {
        QPainterPath tick;
        tick.moveTo(c.x() - 4.5, c.y());
        tick.lineTo(c.x() - 1.2, c.y() + 3.5);
        tick.lineTo(c.x() + 4.5, c.y() - 3.5);
        p.drawPath(tick);
    } else {
        p.drawLine(c + QPointF(-3.5, -3.5), c + QPointF(3.5, 3.5));
        p.drawLine(c + QPointF(3.5, -3.5), c + QPointF(-3.5, 3.5));
    }
}

// The stem runs from c.y()+12 up to c.y()-9, where the arrowhead spans -15..-9. The left branch
// ends in a circle at (-7,-6.5). The right branch ends in a 4.4-pixel square centred near
// (+7,-4.3). A disc at +13 caps the base.
void drawUsbGlyph(QPainter &p, const QPointF &c, const QColor &colour)
{
    p.setPen(QPen(colour, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawLine(QPointF(c.x(), c.y() + 12), QPointF(c.x(), c.y() - 9));
    QPainterPath left;
    left.moveTo(c.x(), c.y() + 4);
    left.lineTo(c.x() - 7, c.y() - 1);
    left.lineTo(c.x() - 7, c.y() - 5);
    p.drawPath(left);
    QPainterPath right;
    right.moveTo(c.x(), c.y() + 7);
    right.lineTo(c.x() + 7, c.y() + 2);
    right.lineTo(c.x() + 7, c.y() - 3);
    p.drawPath(right);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    QPainterPath head;
    head.moveTo(c.x(), c.y() - 15);
    head.lineTo(c.x() + 4, c.y() - 9);
    head.lineTo(c.x() - 4, c.y() - 9);
    head.closeSubpath();
    p.drawPath(head);
    p.drawEllipse(QPointF(c.x() - 7, c.y() - 6.5), 2.6, 2.6);
    p.drawRect(QRectF(c.x() + 4.8, c.y() - 6.5, 4.4, 4.4));
    p.drawEllipse(QPointF(c.x(), c.y() + 13), 3, 3);
}

} // namespace

// Only Focus counts as hover; Sel, Disabled and the other states keep the title-bar colour. On
// hover the close button turns red and the minimise button turns grey.
void windowButton(QPainter &p, const Picture &pic)
{
    const bool hover = pic.state == State::Focus;
    const bool close = pic.param == CloseButton;
    QColor back = Palette::titleBar;
    if (hover)
        back = close ? QColor(0xc4, 0x2b, 0x1c) : QColor(0x40, 0x40, 0x3e);
    p.fillRect(area(pic), back);
    const QColor glyph = hover ? Palette::text : QColor(0xc0, 0xc0, 0xbe);
    const QPointF c(pic.width / 2.0, pic.height / 2.0);
    p.setPen(QPen(glyph, 1.3, Qt::SolidLine, Qt::FlatCap));
    if (close) {
        // The cross spans ±4.5 around the centre, which is 9 pixels each way.
        p.drawLine(c + QPointF(-4.5, -4.5), c + QPointF(4.5, 4.5));
        p.drawLine(c + QPointF(4.5, -4.5), c + QPointF(-4.5, 4.5));
    } else {
        p.drawLine(QPointF(c.x() - 5, c.y() + 0.5), QPointF(c.x() + 5, c.y() + 0.5));
    }
}

// The arrow fills the picture height, less 0.5 at the top and bottom. The tip sits 1.5 from the
// right edge: for a 10×8 picture it runs from (2,0.5) and (2,7.5) to (8.5,4).
void menuArrow(QPainter &p, const Picture &pic)
{
    QPainterPath arrow;
    arrow.moveTo(2, 0.5);
    arrow.lineTo(pic.width - 1.5, pic.height / 2.0);
    arrow.lineTo(2, pic.height - 0.5);
    arrow.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xfe, 0xfe, 0xfe));
    p.drawPath(arrow);
}

// Any param outside MessageKind draws nothing, so the picture stays fully transparent.
void messageIcon(QPainter &p, const Picture &pic)
{
    switch (pic.param) {
    case WarnIcon: {
        QPainterPath triangle;
        triangle.moveTo(24, 4);
        triangle.lineTo(45, 42);
        triangle.lineTo(3, 42);
        triangle.closeSubpath();
        QLinearGradient fill(0, 4, 0, 42);
        fill.setColorAt(0, QColor(0xff, 0xc8, 0x4a));
        fill.setColorAt(1, QColor(0xe0, 0x8e, 0x10));
        p.setPen(QPen(QColor(0xa8, 0x66, 0x08), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(fill);
        p.drawPath(triangle);
        p.setPen(QPen(QColor(0x2a, 0x1c, 0x04), 4, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(24, 17), QPointF(24, 29));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x2a, 0x1c, 0x04));
        p.drawEllipse(QPointF(24, 36), 2.4, 2.4);
        break;
    }
    case InfoIcon:
        drawCircleIcon(p, QColor(0x36, 0xc4, 0x44), QColor(0x17, 0x80, 0x22));
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(24, 14.5), 3, 3);
        p.drawRoundedRect(QRectF(21.2, 20, 5.6, 16), 1.5, 1.5);
        break;
    case ErrorIcon:
        drawCircleIcon(p, QColor(0xee, 0x58, 0x48), QColor(0xa8, 0x22, 0x16));
        p.setPen(QPen(Qt::white, 4.2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(16.5, 16.5), QPointF(31.5, 31.5));
        p.drawLine(QPointF(31.5, 16.5), QPointF(16.5, 31.5));
        break;
    case UpgradeFailIcon:
        drawCircleIcon(p, QColor(0x5a, 0x5b, 0x60), QColor(0x36, 0x37, 0x3a));
        // The arrow spans x 13..31, which overlaps the corner mark at 27..45. The mark is drawn
        // afterwards, so its outlined disc covers that overlap.
        drawUpArrow(p, QPointF(22, 23), QColor(0xf0, 0xf0, 0xee));
        drawCornerMark(p, false);
        break;
    case UpgradeDoneIcon:
        drawCircleIcon(p, QColor(0x36, 0xc4, 0x44), QColor(0x17, 0x80, 0x22));
        drawUpArrow(p, QPointF(22, 23), Qt::white);
        drawCornerMark(p, true);
        break;
    case UsbClosedIcon:
        drawCircleIcon(p, QColor(0x5a, 0x5b, 0x60), QColor(0x36, 0x37, 0x3a));
        drawUsbGlyph(p, QPointF(24, 24), QColor(0xf0, 0xf0, 0xee));
        // A 6-wide window-coloured stroke goes down first, then a 3.2-wide red stroke over the
        // same diagonal. This leaves a 1.4-pixel dark rim on each side, cutting the slash cleanly
        // out of the USB glyph.
        p.setPen(QPen(Palette::window, 6, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(12, 12), QPointF(36, 36));
        p.setPen(QPen(Palette::alarm, 3.2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(12, 12), QPointF(36, 36));
        break;
    default:
        break;
    }
}

// param is ignored. The dome gradient's centre is offset 1.8 up and left, so the white highlight
// (0 to 0.35) falls top-left and darkens toward the 5.6 rim.
void tweeterIcon(QPainter &p, const Picture &pic)
{
    const Badge badge = speakerBadge(pic.state);
    drawBadge(p, area(pic), badge, 6);
    const QPointF c(pic.width / 2.0, pic.height / 2.0);
    // Face plate, surround and dome of a tweeter, as seen from the front.
    p.setPen(QPen(badge.glyphDim, 1.2));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(c, 8.5, 8.5);
    QRadialGradient dome(c - QPointF(1.8, 1.8), 6.5);
    dome.setColorAt(0, Qt::white);
    dome.setColorAt(0.35, badge.glyph);
    dome.setColorAt(1, badge.glyph.darker(170));
    p.setPen(Qt::NoPen);
    p.setBrush(dome);
    p.drawEllipse(c, 5.6, 5.6);
}

void coneIcon(QPainter &p, const Picture &pic)
{
    const Badge badge = speakerBadge(pic.state);
    drawBadge(p, area(pic), badge, 6);
    // save/restore keep the translate and rotate from leaking into later drawing on the same
    // painter.
    p.save();
    faceDirection(p, pic, pic.param);
    // This is applied after the rotation, so the 1.5 shift is always backward along the facing
    // direction. The shape spans about -7.5..13 in x before the shift, and this roughly centres
    // it.
    p.translate(-1.5, 0);
    QPainterPath body;
    body.moveTo(-7.5, -4);
    body.lineTo(-3, -4);
    body.lineTo(3.5, -9.5);
    body.lineTo(3.5, 9.5);
    body.lineTo(-3, 4);
    body.lineTo(-7.5, 4);
    body.closeSubpath();
    QLinearGradient fill(0, -9.5, 0, 9.5);
    fill.setColorAt(0, badge.glyph.lighter(120));
    fill.setColorAt(1, badge.glyph.darker(135));
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawPath(body);
    p.setPen(QPen(badge.glyphDim, 1.3, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    // Both sound arcs run from -50° to +50° around the facing direction, centred at (4.5,0) with
    // radius 4.5 and at (5,0) with radius 8.
    p.drawArc(QRectF(0, -4.5, 9, 9), -50 * 16, 100 * 16);
    p.drawArc(QRectF(-3, -8, 16, 16), -50 * 16, 100 * 16);
    p.restore();
}

void subwooferIcon(QPainter &p, const Picture &pic)
{
    const Badge badge = speakerBadge(pic.state);
    drawBadge(p, area(pic), badge, 7);
    // The driver moves 5 pixels away from its letter: SubLeft shifts it right and prints L in the
    // left strip (x 2..14), SubRight shifts it left and prints R in the mirrored strip. SubCentre
    // stays centred with no letter.
    qreal cx = pic.width / 2.0;
    if (pic.param == SubLeft)
        cx += 5;
    else if (pic.param == SubRight)
        cx -= 5;
    const QPointF c(cx, pic.height / 2.0);
    p.setPen(QPen(badge.glyphDim, 1.2));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(c, 12.5, 12.5);
    // The cone is darkest at the centre and reaches the plain glyph colour at its rim, above the
    // 1.4 pen of radius 10.
    QRadialGradient cone(c, 10.5);
    cone.setColorAt(0, badge.glyph.darker(160));
    cone.setColorAt(0.75, badge.glyph.darker(120));
    cone.setColorAt(1, badge.glyph);
    p.setPen(QPen(badge.glyph, 1.4));
    p.setBrush(cone);
    p.drawEllipse(c, 10, 10);
    QRadialGradient cap(c - QPointF(1.2, 1.2), 4);
    cap.setColorAt(0, Qt::white);
    cap.setColorAt(1, badge.glyph);
    p.setPen(Qt::NoPen);
    p.setBrush(cap);
    p.drawEllipse(c, 3.6, 3.6);
    if (pic.param != SubCentre) {
        const QRectF letter = pic.param == SubLeft ? QRectF(2, 0, 12, pic.height)
                                                   : QRectF(pic.width - 14, 0, 12, pic.height);
        // The text rectangle is trimmed by 1 pixel at the bottom.
        drawText(p, letter.adjusted(0, 0, 0, -1),
                 pic.param == SubLeft ? QStringLiteral("L") : QStringLiteral("R"), badge.glyph, 11,
                 true);
    }
}
