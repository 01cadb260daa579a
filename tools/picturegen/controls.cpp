// Recipes of the small controls: buttons, combo faces, slider tracks and handles, fields.
#include "palette.h"
#include "recipes.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QtMath>

namespace {

// Gives the whole picture rectangle from the origin, so every recipe draws in the picture's own
// coordinates.
QRectF area(const Picture &pic)
{
    return QRectF(0, 0, pic.width, pic.height);
}

// A null text pointer gives an empty QString instead of being read, so recipes can pass the result
// straight to drawing and comparisons.
QString textOf(const Picture &pic)
{
    return pic.text ? QString::fromUtf8(pic.text) : QString();
}

// The colour is taken by value, so the caller's colour is untouched and only the returned copy
// carries the new alpha.
QColor withAlpha(QColor color, int alpha)
{
    color.setAlpha(alpha);
    return color;
}

// The curve colours of the sixteen output channels, as the response graph draws them.
const QColor channelColours[16] = {
    QColor(0xee, 0x1b, 0x24), QColor(0xf3, 0x58, 0x23), QColor(0xf6, 0x90, 0x20),
    QColor(0xf8, 0xbd, 0x10), QColor(0xff, 0xf0, 0x02), QColor(0xd7, 0xdc, 0x12),
    QColor(0xe3, 0xe8, 0x10), QColor(0x6c, 0xe3, 0x59), QColor(0x00, 0xd6, 0x32),
    QColor(0x00, 0xc4, 0xb3), QColor(0x00, 0x67, 0xfd), QColor(0x2e, 0x36, 0xff),
    QColor(0x62, 0x26, 0xf6), QColor(0x92, 0x1e, 0xe7), QColor(0xb7, 0x1f, 0xbe),
    QColor(0xe7, 0x20, 0x8a)};

// The horizontal stroke is drawn in every case and the vertical one only when plus is true; half
// is the arm length from the centre, so half 4 gives 8-pixel strokes, and flat caps keep the ends
// at exactly that length.
void drawPlus(QPainter &p, const QPointF &c, qreal half, const QColor &color, qreal width,
              bool plus)
{
    p.setPen(QPen(color, width, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(QPointF(c.x() - half, c.y()), QPointF(c.x() + half, c.y()));
    if (plus)
        p.drawLine(QPointF(c.x(), c.y() - half), QPointF(c.x(), c.y() + half));
}

// Small line icons of the EQ mode buttons, drawn into a 12x10 box at the given origin.
void drawEqIcon(QPainter &p, const QPointF &o, int icon, const QColor &color)
{
    // Saving first keeps the translation and pen set below from leaking into the caller's later
    // drawing; the restore at the end undoes both.
    p.save();
    p.translate(o);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(color, 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // An icon value that matches no case draws nothing but still restores the painter.
    switch (icon) {
    case BypassIcon: {
        p.drawLine(QPointF(0.5, 5), QPointF(10, 5));
        QPainterPath head;
        head.moveTo(7.5, 2);
        head.lineTo(11, 5);
        head.lineTo(7.5, 8);
        p.drawPath(head);
        break;
    }
    case RestoreIcon: {
        QPainterPath wave;
        wave.moveTo(0.5, 5);
        wave.cubicTo(2.5, -1, 4.5, -1, 6, 5);
        wave.cubicTo(7.5, 11, 9.5, 11, 11.5, 5);
        p.drawPath(wave);
        break;
    }
    case ResetIcon: {
        // Qt arc angles are in sixteenths of a degree: the arc starts at 60 degrees and sweeps
        // 290, leaving a gap near the top where the arrow head sits.
        p.drawArc(QRectF(1, 0.5, 9, 9), 60 * 16, 290 * 16);
        QPainterPath head;
        head.moveTo(6.5, -0.5);
        head.lineTo(9.6, 1.6);
        head.lineTo(6.8, 3.6);
        p.drawPath(head);
        break;
    }
    case PeqIcon: {
        QPainterPath bell;
        bell.moveTo(0, 8.5);
        bell.cubicTo(4, 8.5, 4, 0.5, 6, 0.5);
        bell.cubicTo(8, 0.5, 8, 8.5, 12, 8.5);
        p.drawPath(bell);
        break;
    }
    case GeqIcon: {
        // Five bars at x = 1, 3.5, 6, 8.5 and 11 rise from the baseline y = 10 by these heights,
        // so the tallest reaches y = 1.
        const qreal heights[5] = {5, 8, 4, 9, 6};
        p.setPen(QPen(color, 1.6, Qt::SolidLine, Qt::FlatCap));
        for (int i = 0; i < 5; ++i)
            p.drawLine(QPointF(1 + i * 2.5, 10), QPointF(1 + i * 2.5, 10 - heights[i]));
        break;
    }
    default:
        break;
    }
    p.restore();
}

// Speaker glyph of the mute buttons: a box and a cone facing right.
void drawSmallSpeaker(QPainter &p, const QPointF &o, const QColor &color)
{
    // The box spans x 0 to 3 and y 3 to 8 from the origin, and the cone widens to the full
    // 11-pixel height at x 7; the shape is filled without an outline.
    QPainterPath path;
    path.moveTo(o.x(), o.y() + 3);
    path.lineTo(o.x() + 3, o.y() + 3);
    path.lineTo(o.x() + 7, o.y());
    path.lineTo(o.x() + 7, o.y() + 11);
    path.lineTo(o.x() + 3, o.y() + 8);
    path.lineTo(o.x(), o.y() + 8);
    path.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawPath(path);
}

// Placement of one slider track in picture coordinates, filled in from the table in trackGeometry.
struct TrackGeometry {
    qreal centre; // across the track
    qreal start;  // along the track
    qreal end;
    int ticks; // tick intervals, 0 for none
};

// An unknown kind gets all zeros, which draws no ticks and a groove of zero length.
TrackGeometry trackGeometry(int kind)
{
    // The tracks follow each slider's margins and handle size, so the handle rides on them.
    switch (kind) {
    case GainTrack:
        return {11, 3, 87, 10};
    case EqTrack:
        return {14, 5, 82, 8};
    case DelayTrack:
        return {10, 6, 78, 4};
    case MasterTrack:
        return {9.5, 6, 155, 0};
    case MixerTrack:
        return {13.5, 12, 179, 10};
    default:
        return {0, 0, 0, 0};
    }
}

} // namespace

void dialogButton(QPainter &p, const Picture &pic)
{
    drawButtonFace(p, area(pic), 3, pic.state);
}

void menuButton(QPainter &p, const Picture &pic)
{
    // The title-bar buttons are quieter than dialog buttons: nearly flat until hovered.
    if (pic.state == State::Focus) {
        // Only the exact Focus state gets the standard hover face; Normal, Sel, SelFocus and
        // Disabled all fall through to the single fixed face below, so these buttons have no
        // selected or disabled look.
        drawButtonFace(p, area(pic), 3, State::Focus);
        return;
    }
    drawFace(p, area(pic), 3,
             {QColor(0x3c, 0x3c, 0x3a), QColor(0x33, 0x33, 0x31), QColor(0x4e, 0x4e, 0x4c),
              Palette::textSoft});
}

void barButton(QPainter &p, const Picture &pic)
{
    drawButtonFace(p, area(pic), 3, pic.state);
}

void usbButton(QPainter &p, const Picture &pic)
{
    drawButtonFace(p, area(pic), 3, pic.state);
    // A status bar along the bottom edge: dim red while disconnected, bright green when connected.
    const QRectF bar(4, pic.height - 4, pic.width - 8, 2);
    // Sel and SelFocus give the connected colour; plain Focus is not a selected state, so the next
    // line replaces only the unselected colour with a hover colour.
    QColor colour = isSelected(pic.state) ? QColor(0xb8, 0xff, 0xa8) : QColor(0xb0, 0x3a, 0x30);
    if (pic.state == State::Focus)
        colour = QColor(0xe0, 0x50, 0x42);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    // The bar is 2 pixels tall, starts 4 pixels above the bottom and is inset 4 pixels at each
    // side, e.g. a 40x20 button gets a 32x2 bar at y = 16.
    p.drawRoundedRect(bar, 1, 1);
}

void letterButton(QPainter &p, const Picture &pic)
{
    drawButtonFace(p, area(pic), 4, pic.state);
    const QColor colour = pic.state == State::Normal ? QColor(0xc4, 0xc4, 0xc2) : Palette::text;
    // The text rect loses one pixel at the bottom, which lifts the centred letter by half a pixel;
    // the other text recipes use the same adjustment.
    drawText(p, area(pic).adjusted(0, 0, 0, -1), textOf(pic), colour, 12, true);
}

void linkButton(QPainter &p, const Picture &pic)
{
    const State state = pic.state;
    drawButtonFace(p, area(pic), 3, state);
    // A chain of two links at the left; the group number is drawn centred by the button.
    const QColor colour = state == State::Disabled ? QColor(0x5c, 0x5c, 0x5a)
                          : isSelected(state)      ? Palette::text
                                                   : QColor(0xb4, 0xb4, 0xb2);
    // The two outlined rounded rectangles overlap, the second shifted 3 right and 2.5 down, so
    // they read as linked rings.
    p.setPen(QPen(colour, 1.3));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(3, 5.5, 5, 3.5), 1.75, 1.75);
    p.drawRoundedRect(QRectF(6, 8, 5, 3.5), 1.75, 1.75);
}

void presetButton(QPainter &p, const Picture &pic)
{
    drawButtonFace(p, area(pic), 4, pic.state);
    const QColor accent = isSelected(pic.state)       ? QColor(0xd8, 0xff, 0xd0)
                          : pic.state == State::Focus ? Palette::accentBright
                                                      : QColor(0x6a, 0x6c, 0x74);
    p.setPen(Qt::NoPen);
    p.setBrush(accent);
    // The strip keeps 9 pixels clear at top and bottom, so its height is pic.height - 18, e.g. a
    // 30-pixel button gets a strip from y 9 to 21.
    p.drawRoundedRect(QRectF(5, 9, 3, pic.height - 18), 1.5, 1.5);
}

void eqModeButton(QPainter &p, const Picture &pic)
{
    drawButtonFace(p, area(pic), 4, pic.state);
    const QString label = textOf(pic);
    const QColor colour = pic.state == State::Normal ? Palette::textSoft : Palette::text;
    // Measures the label in the same 12-pixel font that drawText uses, so icon and text can be
    // centred together as one group.
    const QFontMetricsF metrics(pictureFont(12));
    const qreal iconWidth = 12;
    const qreal gap = 4;
    // The group is the 12-pixel icon, a 4-pixel gap and the label: a 90-pixel button with a
    // 30-pixel label gives total 46 and x = floor(44 / 2) = 22; flooring puts the icon on whole
    // pixels.
    const qreal total = iconWidth + gap + metrics.horizontalAdvance(label);
    const qreal x = qFloor((pic.width - total) / 2);
    // The icon's 10-pixel box is centred vertically, and pic.param picks which icon drawEqIcon
    // draws.
    drawEqIcon(p, QPointF(x, pic.height / 2.0 - 5), pic.param, colour);
    // The label is left-aligned right after the gap, so it follows the measured icon instead of
    // being centred on its own.
    drawText(p, QRectF(x + iconWidth + gap, 0, pic.width, pic.height - 1), label, colour, 12, false,
             Qt::AlignLeft | Qt::AlignVCenter);
}

void channelNameButton(QPainter &p, const Picture &pic)
{
    drawButtonFace(p, area(pic), 3, pic.state);
    const QColor colour = pic.state == State::Normal ? QColor(0xd2, 0xd2, 0xd0) : Palette::text;
    // param is zero-based, so param 0 is labelled CH1.
    drawText(p, area(pic).adjusted(0, 0, 0, -1), QStringLiteral("CH%1").arg(pic.param + 1), colour,
             13, true);
}

void curveToggle(QPainter &p, const Picture &pic)
{
    const bool on = isSelected(pic.state);
    // The modulo wraps the channel onto the sixteen colours, e.g. param 17 takes the colour of
    // param 1.
    const QColor curve = channelColours[pic.param % 16];
    // The 1-pixel inset before crisp leaves a one-pixel margin around the face.
    const QRectF face = crisp(QRectF(1, 1, pic.width - 2, pic.height - 2));
    p.setPen(QPen(on ? curve.darker(115) : QColor(0x4a, 0x4a, 0x48), 1));
    QLinearGradient fill(face.topLeft(), face.bottomLeft());
    fill.setColorAt(0, on ? QColor(0x48, 0x49, 0x46) : QColor(0x32, 0x32, 0x31));
    fill.setColorAt(1, on ? QColor(0x38, 0x39, 0x37) : QColor(0x2a, 0x2a, 0x29));
    p.setBrush(fill);
    p.drawRoundedRect(face, 3, 3);
    // The text rect ends 7 pixels above the bottom, so the label sits above the swatch drawn at
    // pic.height - 7; the label is bold only when on.
    drawText(p, QRectF(0, 1, pic.width, pic.height - 7), QStringLiteral("CH%1").arg(pic.param + 1),
             on ? Palette::text : QColor(0x9c, 0x9c, 0x9a), 11, on);
    // The swatch in the channel's curve colour shows which line on the graph the toggle adds.
    const QRectF swatch(7, pic.height - 7, pic.width - 14, 2);
    p.setPen(Qt::NoPen);
    // Off toggles show the swatch at alpha 90 of 255, so the channel colour is still recognisable
    // but faint.
    p.setBrush(on ? curve : withAlpha(curve, 90));
    p.drawRoundedRect(swatch, 1, 1);
}

void comboPicture(QPainter &p, const Picture &pic)
{
    drawComboFace(p, area(pic), pic.state);
}

void verticalTrack(QPainter &p, const Picture &pic)
{
    // For tracks, pic.param holds the track kind, not a channel index.
    const TrackGeometry g = trackGeometry(pic.param);
    // Sel and SelFocus draw the lit variant; every other state draws the same unlit track.
    const bool lit = isSelected(pic.state);
    // Ticks stand beside the track in both the lit and the unlit picture, so they never flicker
    // where the slider swaps one for the other.
    if (g.ticks > 0) {
        // The loop runs ticks + 1 times so that both ends get a tick.
        for (int i = 0; i <= g.ticks; ++i) {
            // Ticks are spread over the track shortened by one pixel at each end, then rounded to
            // whole pixels plus 0.5 so 1-pixel lines stay sharp; for GainTrack (start 3, end 87,
            // 10 intervals) y = round(4 + 8.2 i) + 0.5, giving 4.5, 12.5, then 45.5 at i = 5 and
            // 86.5 at i = 10.
            const qreal y = qRound(g.start + 1 + (g.end - g.start - 2) * i / g.ticks) + 0.5;
            // The two ends, and the middle tick when the count is even, are major; major ticks
            // reach one pixel further out and use their own colour.
            const bool major = i == 0 || i == g.ticks || 2 * i == g.ticks;
            p.setPen(QPen(major ? QColor(0x80, 0x80, 0x7e) : QColor(0x5a, 0x5a, 0x58), 1));
            // Ticks sit left of the groove, from centre - 9 (or - 8) to centre - 5, leaving 2
            // pixels before the groove's edge at centre - 3.
            p.drawLine(QPointF(g.centre - (major ? 9 : 8), y), QPointF(g.centre - 5, y));
        }
    }
    // The groove is 6 pixels wide around g.centre, e.g. MixerTrack's 13.5 gives x from 10.5 to
    // 16.5.
    const QRectF groove(g.centre - 3, g.start, 6, g.end - g.start);
    p.setPen(QPen(QColor(0x12, 0x12, 0x12), 1));
    p.setBrush(QColor(0x1a, 0x1a, 0x1a));
    p.drawRoundedRect(crisp(groove), 2.5, 2.5);
    // The fill sits 1.5 pixels inside the dark outline, leaving a 3-pixel-wide channel.
    const QRectF inner = groove.adjusted(1.5, 1.5, -1.5, -1.5);
    // A gradient across the groove, lighter in the middle than at both sides, gives the vertical
    // track a rounded look.
    QLinearGradient fill(inner.topLeft(), inner.topRight());
    if (lit) {
        fill.setColorAt(0, QColor(0x14, 0x7a, 0x1e));
        fill.setColorAt(0.5, Palette::accentBright);
        fill.setColorAt(1, QColor(0x14, 0x7a, 0x1e));
    } else {
        fill.setColorAt(0, QColor(0x2a, 0x2a, 0x29));
        fill.setColorAt(0.5, QColor(0x3a, 0x3a, 0x38));
        fill.setColorAt(1, QColor(0x2a, 0x2a, 0x29));
    }
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(inner, 1.5, 1.5);
}

void horizontalTrack(QPainter &p, const Picture &pic)
{
    const TrackGeometry g = trackGeometry(pic.param);
    const bool lit = isSelected(pic.state);
    // The mixer rows are lighter than the panels, so their ticks need more contrast.
    const bool onRow = pic.param == MixerTrack;
    // onRow is true only for MixerTrack, which switches both tick colours.
    const QColor majorTick = onRow ? QColor(0xb4, 0xb4, 0xb2) : QColor(0x80, 0x80, 0x7e);
    const QColor minorTick = onRow ? QColor(0x84, 0x84, 0x82) : QColor(0x5e, 0x5e, 0x5c);
    if (g.ticks > 0) {
        for (int i = 0; i <= g.ticks; ++i) {
            // Same spacing rule as the vertical track, along x: MixerTrack (start 12, end 179, 10
            // intervals) gives x = round(13 + 16.5 i) + 0.5, so 96.5 at i = 5, since round(95.5)
            // is 96, and 178.5 at i = 10.
            const qreal x = qRound(g.start + 1 + (g.end - g.start - 2) * i / g.ticks) + 0.5;
            const bool major = i == 0 || i == g.ticks || 2 * i == g.ticks;
            p.setPen(QPen(major ? majorTick : minorTick, 1));
            // Ticks stand above the groove and end 5 pixels above the centre.
            p.drawLine(QPointF(x, g.centre - (major ? 9 : 8)), QPointF(x, g.centre - 5));
        }
    }
    // Flooring the centre puts the groove on whole pixels: MasterTrack's 9.5 gives a groove from y
    // 7 to 13, so the crisp outline falls on pixel centres.
    const QRectF groove(g.start, qFloor(g.centre) - 2, g.end - g.start, 6);
    p.setPen(QPen(QColor(0x12, 0x12, 0x12), 1));
    p.setBrush(QColor(0x1a, 0x1a, 0x1a));
    p.drawRoundedRect(crisp(groove), 2.5, 2.5);
    const QRectF inner = groove.adjusted(1.5, 1.5, -1.5, -1.5);
    QLinearGradient fill(inner.topLeft(), inner.bottomLeft());
    if (lit) {
        fill.setColorAt(0, Palette::accentBright);
        fill.setColorAt(1, QColor(0x16, 0x84, 0x20));
    } else {
        fill.setColorAt(0, QColor(0x3a, 0x3a, 0x38));
        fill.setColorAt(1, QColor(0x2a, 0x2a, 0x29));
    }
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(inner, 1.5, 1.5);
}

void stepButton(QPainter &p, const Picture &pic)
{
    // The whole picture is the circle, and crisp keeps its 1-pixel border inside the picture.
    const QRectF circle = crisp(area(pic));
    // Uses the standard button colours, so step buttons match the other buttons in each state.
    const Face face = buttonFace(pic.state);
    QLinearGradient fill(circle.topLeft(), circle.bottomLeft());
    fill.setColorAt(0, face.top);
    fill.setColorAt(1, face.bottom);
    p.setPen(QPen(face.border, 1));
    p.setBrush(fill);
    p.drawEllipse(circle);
    const QColor colour = pic.state == State::Normal ? QColor(0xd0, 0xd0, 0xce) : Palette::text;
    const QPointF centre(pic.width / 2.0, pic.height / 2.0);
    // param 0 draws a minus and any other value a plus; pictures 15 pixels wide or less get arms
    // of 3.5 instead of 4.
    drawPlus(p, centre, pic.width <= 15 ? 3.5 : 4, colour, 1.6, pic.param != 0);
}

void barHandle(QPainter &p, const Picture &pic)
{
    const QRectF r = crisp(area(pic));
    // Shaded light at the top and dark at the bottom; the green line at half height runs along the
    // width, 2.5 pixels in from each side.
    QLinearGradient fill(r.topLeft(), r.bottomLeft());
    fill.setColorAt(0, QColor(0xf6, 0xf6, 0xf4));
    fill.setColorAt(0.55, QColor(0xc8, 0xc8, 0xc6));
    fill.setColorAt(1, QColor(0x96, 0x96, 0x94));
    p.setPen(QPen(QColor(0x18, 0x18, 0x18), 1));
    p.setBrush(fill);
    p.drawRoundedRect(r, 2, 2);
    // A green centre line marks the exact value on the track.
    p.setPen(QPen(QColor(0x1a, 0x9a, 0x26), 1.4));
    p.drawLine(QPointF(2.5, pic.height / 2.0), QPointF(pic.width - 2.5, pic.height / 2.0));
}

void knobHandle(QPainter &p, const Picture &pic)
{
    const QRectF r = crisp(area(pic));
    // Same colours and outline as barHandle, but the shading runs left to right and the green line
    // stands vertically at half width.
    QLinearGradient fill(r.topLeft(), r.topRight());
    fill.setColorAt(0, QColor(0xf6, 0xf6, 0xf4));
    fill.setColorAt(0.55, QColor(0xc8, 0xc8, 0xc6));
    fill.setColorAt(1, QColor(0x96, 0x96, 0x94));
    p.setPen(QPen(QColor(0x18, 0x18, 0x18), 1));
    p.setBrush(fill);
    p.drawRoundedRect(r, 2.5, 2.5);
    p.setPen(QPen(QColor(0x1a, 0x9a, 0x26), 1.4));
    p.drawLine(QPointF(pic.width / 2.0, 2.5), QPointF(pic.width / 2.0, pic.height - 2.5));
}

void muteButton(QPainter &p, const Picture &pic)
{
    // Sel and SelFocus both count as muted and take the fixed face; every other state uses the
    // standard face.
    const bool muted = isSelected(pic.state);
    if (muted) {
        drawFace(p, area(pic), 3,
                 {QColor(0xc8, 0x3a, 0x2e), QColor(0x92, 0x22, 0x1a), QColor(0xee, 0x58, 0x48),
                  Palette::text});
    } else {
        drawButtonFace(p, area(pic), 3, pic.state);
    }
    const QColor colour = pic.state == State::Normal ? QColor(0xc8, 0xc8, 0xc6) : Palette::text;
    // The origin centres the speaker and the marks beside it, together about 14 pixels wide and 11
    // tall.
    const QPointF o(pic.width / 2.0 - 7, pic.height / 2.0 - 5.5);
    drawSmallSpeaker(p, o, colour);
    p.setBrush(Qt::NoBrush);
    if (muted) {
        p.setPen(QPen(colour, 1.5, Qt::SolidLine, Qt::RoundCap));
        // Muted draws an X from x 9.5 to 14, right of the cone.
        p.drawLine(o + QPointF(9.5, 3), o + QPointF(14, 8));
        p.drawLine(o + QPointF(14, 3), o + QPointF(9.5, 8));
    } else {
        p.setPen(QPen(colour, 1.2, Qt::SolidLine, Qt::RoundCap));
        // Unmuted draws two sound waves, arcs from -55 to +55 degrees in Qt's sixteenths of a
        // degree, opening to the right with the outer one larger.
        p.drawArc(QRectF(o.x() + 5, o.y() + 2, 6, 7), -55 * 16, 110 * 16);
        p.drawArc(QRectF(o.x() + 5, o.y() - 0.5, 10, 12), -55 * 16, 110 * 16);
    }
}

void polarityButton(QPainter &p, const Picture &pic)
{
    drawButtonFace(p, area(pic), 3, pic.state);
    const QColor colour = pic.state == State::Normal ? QColor(0xd2, 0xd2, 0xd0) : Palette::text;
    const QString label = textOf(pic);
    // Exactly "+" or "-" is drawn as stroked symbols centred in the button instead of font glyphs;
    // the minus is the plus without its vertical stroke.
    if (label == QLatin1String("+") || label == QLatin1String("-")) {
        drawPlus(p, QPointF(pic.width / 2.0, pic.height / 2.0), 4.5, colour, 2, label == "+");
        return;
    }
    // Any other label, an empty one included, is drawn as plain text.
    drawText(p, area(pic).adjusted(0, 0, 0, -1), label, colour, 12);
}

void bandBypassButton(QPainter &p, const Picture &pic)
{
    const bool on = isSelected(pic.state);
    // The 1.5-pixel inset keeps the 1.3-pixel ring inside the picture.
    const QRectF ring = QRectF(1.5, 1.5, pic.width - 3, pic.height - 3);
    p.setPen(QPen(on ? Palette::accentBright : QColor(0x7a, 0x7a, 0x78), 1.3));
    p.setBrush(on ? QColor(0x1a, 0x5a, 0x1e) : QColor(0x24, 0x24, 0x23));
    p.drawEllipse(ring);
    // When on, an accent glow of radius 4 fills the middle; when off, a small dot of radius 1.6
    // marks the centre.
    if (on)
        drawGlow(p, ring.center(), 4, Palette::accentBright);
    else {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x6a, 0x6a, 0x68));
        p.drawEllipse(ring.center(), 1.6, 1.6);
    }
}

void soloIndicator(QPainter &p, const Picture &pic)
{
    const QRectF ring = QRectF(1, 1, pic.width - 2, pic.height - 2);
    const bool on = isSelected(pic.state);
    const bool hover = pic.state == State::Focus;
    p.setPen(QPen(on      ? Palette::accentBright
                  : hover ? QColor(0xc8, 0xca, 0xd2)
                          : QColor(0x80, 0x80, 0x7e),
                  1.2));
    p.setBrush(QColor(0x1e, 0x1e, 0x1d));
    p.drawEllipse(ring);
    // Only the on state draws the centre dot; hover changes only the ring colour.
    if (on) {
        QRadialGradient dot(ring.center(), 4);
        dot.setColorAt(0, QColor(0xb8, 0xff, 0xa8));
        dot.setColorAt(1, Palette::accent);
        p.setPen(Qt::NoPen);
        p.setBrush(dot);
        p.drawEllipse(ring.center(), 3.5, 3.5);
    }
}

void editField(QPainter &p, const Picture &pic)
{
    // Filling with the window colour first gives the corners outside the rounded field an opaque
    // background.
    p.fillRect(area(pic), Palette::window);
    drawInsetField(p, area(pic), 3);
}

void chooseFileButton(QPainter &p, const Picture &pic)
{
    // The same opaque corner fill as editField, under the button face.
    p.fillRect(area(pic), Palette::window);
    drawButtonFace(p, area(pic), 3, pic.state);
    const QColor colour = pic.state == State::Normal ? QColor(0xd0, 0xd0, 0xce) : Palette::text;
    // A folder: tab and body.
    QPainterPath folder;
    // x and y centre the folder, which is 14 pixels wide and about 10 tall.
    const qreal x = pic.width / 2.0 - 7;
    const qreal y = pic.height / 2.0 - 5;
    folder.moveTo(x, y + 1);
    folder.lineTo(x + 5, y + 1);
    folder.lineTo(x + 6.5, y + 2.5);
    folder.lineTo(x + 14, y + 2.5);
    folder.lineTo(x + 14, y + 10.5);
    folder.lineTo(x, y + 10.5);
    folder.closeSubpath();
    p.setPen(QPen(colour, 1.2, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(folder);
    // This line at y + 4.5 separates the flap from the body of the folder.
    p.drawLine(QPointF(x, y + 4.5), QPointF(x + 14, y + 4.5));
}

void valueField(QPainter &p, const Picture &pic)
{
    // The mixer rows paint #585858 behind their fields; the field corners take that colour.
    p.fillRect(area(pic), QColor(0x58, 0x58, 0x58));
    drawInsetField(p, area(pic), 3);
}

void mixSwitch(QPainter &p, const Picture &pic)
{
    const bool on = isSelected(pic.state);
    const bool hover = pic.state == State::Focus;
    // The whole picture is the track, rounded by half its height into a pill.
    const QRectF track = crisp(area(pic));
    const qreal radius = track.height() / 2;
    QLinearGradient fill(track.topLeft(), track.bottomLeft());
    if (on) {
        fill.setColorAt(0, QColor(0x2c, 0xb8, 0x3a));
        fill.setColorAt(1, QColor(0x18, 0x84, 0x22));
    } else {
        fill.setColorAt(0, hover ? QColor(0x2e, 0x2e, 0x2d) : QColor(0x22, 0x22, 0x21));
        fill.setColorAt(1, hover ? QColor(0x3a, 0x3a, 0x38) : QColor(0x2e, 0x2e, 0x2d));
    }
    p.setPen(QPen(on      ? QColor(0x40, 0xe0, 0x36)
                  : hover ? QColor(0x9a, 0x9c, 0xa6)
                          : QColor(0x5e, 0x5e, 0x5c),
                  1));
    p.setBrush(fill);
    p.drawRoundedRect(track, radius, radius);
    // The knob keeps 2 pixels clear at each side, e.g. a 16-pixel-high picture gives a 15-pixel
    // track and an 11-pixel knob.
    const qreal knobSize = track.height() - 4;
    // On places the knob at the right end, off at the left.
    const QPointF knobCentre(on ? track.right() - 2 - knobSize / 2
                                : track.left() + 2 + knobSize / 2,
                             track.center().y());
    // The gradient centre is moved 2 pixels up and left, so the knob looks lit from the top left.
    QRadialGradient knob(knobCentre - QPointF(2, 2), knobSize);
    knob.setColorAt(0, Qt::white);
    knob.setColorAt(1, on || hover ? QColor(0xd0, 0xd0, 0xce) : QColor(0x9a, 0x9a, 0x98));
    p.setPen(QPen(QColor(0, 0, 0, 120), 1));
    p.setBrush(knob);
    p.drawEllipse(knobCentre, knobSize / 2, knobSize / 2);
    // The label fills the side the knob leaves free, 3 pixels from the edge, and is pic.width -
    // knobSize - 6 wide in both states.
    const QRectF label = on ? QRectF(3, 0, pic.width - knobSize - 6, pic.height)
                            : QRectF(knobSize + 3, 0, pic.width - knobSize - 6, pic.height);
    drawText(p, label.adjusted(0, 0, 0, -1), on ? QStringLiteral("ON") : QStringLiteral("OFF"),
             on      ? Palette::text
             : hover ? QColor(0xc0, 0xc0, 0xbe)
                     : QColor(0x86, 0x86, 0x84),
             9, true);
}
