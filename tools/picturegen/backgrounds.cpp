// Recipes of the window backgrounds and the other large pictures.
#include "palette.h"
#include "recipes.h"

#include <QConicalGradient>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>
#include <QtMath>

namespace {

// The whole picture from (0, 0), for the recipes that take their size from pic rather than from
// fixed coordinates.
QRectF area(const Picture &pic)
{
    return QRectF(0, 0, pic.width, pic.height);
}

// A caption in both languages; the language is chosen by the picture.
struct Caption {
    // Both texts are UTF-8 byte strings; caption decodes whichever one is picked.
    const char *chinese;
    const char *english;
};

QString caption(const Caption &c, int language)
{
    // Only the value Chinese picks the first text; any other language value gives English.
    return QString::fromUtf8(language == Chinese ? c.chinese : c.english);
}

void fillWindow(QPainter &p, const QRectF &rect)
{
    // A vertical gradient, slightly darker at the bottom, as the window ground that the main,
    // delay and mixer recipes paint first.
    QLinearGradient fill(rect.topLeft(), rect.bottomLeft());
    fill.setColorAt(0, QColor(0x38, 0x39, 0x37));
    fill.setColorAt(1, QColor(0x30, 0x31, 0x2f));
    p.fillRect(rect, fill);
}

void drawPanel(QPainter &p, const QRectF &rect, qreal radius = 4)
{
    // The outline, the fill and the highlight all use the rect that crisp returns, so the three
    // line up.
    const QRectF r = crisp(rect);
    QLinearGradient fill(r.topLeft(), r.bottomLeft());
    fill.setColorAt(0, QColor(0x2f, 0x2f, 0x2e));
    fill.setColorAt(1, QColor(0x29, 0x29, 0x28));
    p.setPen(QPen(Palette::line, 1));
    p.setBrush(fill);
    p.drawRoundedRect(r, radius, radius);
    // The highlight lies one pixel inside the top edge and is 2 × radius shorter than the panel,
    // so it stays off the rounded corners.
    p.setPen(QPen(QColor(255, 255, 255, 14), 1));
    p.drawLine(QPointF(r.left() + radius, r.top() + 1), QPointF(r.right() - radius, r.top() + 1));
}

// A recessed rail that groups the controls of the top bar.
void drawRail(QPainter &p, const QRectF &rect)
{
    const QRectF r = crisp(rect);
    p.setPen(QPen(QColor(0x1d, 0x1d, 0x1c), 1));
    p.setBrush(QColor(0x27, 0x27, 0x26));
    p.drawRoundedRect(r, 4, 4);
    // A dark outline and fill with a light line one pixel below the bottom edge, inset 4 px to
    // clear the corner radius, give the sunken look.
    p.setPen(QPen(QColor(255, 255, 255, 16), 1));
    p.drawLine(QPointF(r.left() + 4, r.bottom() + 1), QPointF(r.right() - 4, r.bottom() + 1));
}

void drawPanelTitle(QPainter &p, const QRectF &rect, const QString &text)
{
    p.setPen(Qt::NoPen);
    p.setBrush(Palette::accent);
    // A 3 × 10 accent bar centred on the row: for the 20-high title row at y 67 it spans 72 to 82,
    // and the text starts 8 px right of the bar's left edge.
    p.drawRoundedRect(QRectF(rect.left(), rect.center().y() - 5, 3, 10), 1.5, 1.5);
    drawText(p, rect.adjusted(8, 0, 0, 0), text, Palette::textSoft, 12, false,
             Qt::AlignLeft | Qt::AlignVCenter);
}

void drawLabel(QPainter &p, const QRectF &rect, const QString &text, int flags = Qt::AlignCenter,
               qreal size = 12, const QColor &colour = QColor(0xa8, 0xa8, 0xa6))
{
    // Fixes the non-bold weight and reorders the arguments for drawText, so callers pass only what
    // differs from a centred size-12 label in grey.
    drawText(p, rect, text, colour, size, false, flags);
}

void drawCar(QPainter &p, const QRectF &box)
{
    // A car seen from above, front at the top, drawn in a 161 x 234 frame with its interior
    // open, so that the speaker-position buttons read as places in the cabin.
    p.save();
    p.translate(box.topLeft());
    // Scales the 161 × 234 frame into box; drawSpeakerArea passes exactly 161 × 234, so there the
    // scale is 1 and the coordinates below are pixels.
    p.scale(box.width() / 161.0, box.height() / 234.0);
    p.setRenderHint(QPainter::Antialiasing);

    const qreal w = 161;
    // The centre line, 80.5, about which every left and right pair below is mirrored.
    const qreal cx = w / 2;

    // Tyres first, so that the body covers their inner half.
    for (qreal v : {36.0, 168.0}) {
        // Tyres at u = -3 and 155, 9 wide, reach from -3 to 6 and from 155 to 164, so only the
        // part outside 0 to 161 shows beside the body; each gets seven tread lines, from v + 4 to
        // v + 28.
        for (qreal u : {-3.0, w - 6.0}) {
            const QRectF tyre(u, v, 9, 34);
            QLinearGradient rubber(tyre.topLeft(), tyre.topRight());
            rubber.setColorAt(0, QColor(0x10, 0x10, 0x10));
            rubber.setColorAt(0.5, QColor(0x2a, 0x2a, 0x2a));
            rubber.setColorAt(1, QColor(0x10, 0x10, 0x10));
            p.setPen(QPen(QColor(0x06, 0x06, 0x06), 1));
            p.setBrush(rubber);
            p.drawRoundedRect(tyre, 3, 3);
            p.setPen(QPen(QColor(0x3a, 0x3a, 0x3a), 1));
            for (qreal t = v + 4; t < v + 32; t += 4)
                p.drawLine(QPointF(u + 1.5, t), QPointF(u + 7.5, t));
        }
    }

    // The right half of the outline; the left half is its mirror image.
    QPainterPath half;
    half.moveTo(cx, 0);
    half.cubicTo(cx + 48, 0, w - 12, 4, w - 6, 18);
    half.cubicTo(w - 2, 28, w, 44, w, 62);
    half.cubicTo(w, 92, w - 4, 108, w - 4, 124);
    half.cubicTo(w - 4, 142, w, 158, w, 180);
    half.cubicTo(w, 206, w - 4, 222, w - 16, 229);
    half.cubicTo(w - 34, 234, cx + 30, 234, cx, 234);
    QTransform flip;
    flip.translate(w, 0);
    flip.scale(-1, 1);
    QPainterPath body = half;
    // flip maps x to 161 - x; reversing the mirrored half makes it run from the bottom back up to
    // the top, so connectPath joins it to the end of the right half and the outline goes round
    // once.
    body.connectPath(flip.map(half).toReversed());
    body.closeSubpath();

    // Mirrors.
    p.setPen(QPen(QColor(0x7c, 0x7f, 0x8a), 1));
    p.setBrush(QColor(0x4a, 0x4c, 0x52));
    // The mirrors are drawn before the body so that it covers their inner ends; they reach from -7
    // to 3 and from 158 to 168.
    p.drawRoundedRect(QRectF(-7, 68, 10, 7), 2.5, 2.5);
    p.drawRoundedRect(QRectF(w - 3, 68, 10, 7), 2.5, 2.5);

    // The gradient is symmetric about 0.5 and darker at both flanks, so the roof reads as rounded.
    QLinearGradient paint(0, 0, w, 0);
    paint.setColorAt(0, QColor(0x3c, 0x3e, 0x44));
    paint.setColorAt(0.18, QColor(0x5a, 0x5d, 0x65));
    paint.setColorAt(0.5, QColor(0x66, 0x69, 0x72));
    paint.setColorAt(0.82, QColor(0x5a, 0x5d, 0x65));
    paint.setColorAt(1, QColor(0x3c, 0x3e, 0x44));
    p.setPen(QPen(QColor(0x86, 0x89, 0x94), 1.2));
    p.setBrush(paint);
    p.drawPath(body);

    // Hood creases and bumper line.
    p.setPen(QPen(QColor(0x48, 0x4a, 0x50), 1));
    p.setBrush(Qt::NoBrush);
    QPainterPath creases;
    creases.moveTo(40, 10);
    creases.cubicTo(46, 30, 50, 48, 52, 60);
    creases.moveTo(w - 40, 10);
    creases.cubicTo(w - 46, 30, w - 50, 48, w - 52, 60);
    p.drawPath(creases);
    p.setPen(QPen(QColor(255, 255, 255, 30), 1));
    p.drawLine(QPointF(cx - 30, 4.5), QPointF(cx + 30, 4.5));
    // The sheen runs from transparent to faint white and back across 44 px, and it is painted over
    // the hood (y 8 to 56) and the boot (y 200 to 226).
    QLinearGradient sheen(cx - 22, 0, cx + 22, 0);
    sheen.setColorAt(0, QColor(255, 255, 255, 0));
    sheen.setColorAt(0.5, QColor(255, 255, 255, 26));
    sheen.setColorAt(1, QColor(255, 255, 255, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(sheen);
    p.drawRect(QRectF(cx - 22, 8, 44, 48));
    p.drawRect(QRectF(cx - 22, 200, 44, 26));

    // Head and tail lights.
    p.setPen(Qt::NoPen);
    QLinearGradient head(0, 0, 0, 14);
    head.setColorAt(0, QColor(0xf4, 0xf6, 0xff));
    head.setColorAt(1, QColor(0x9a, 0xa4, 0xb8));
    p.setBrush(head);
    QPainterPath lamps;
    // The outline of the left headlamp; mirror moves it to the right side with the same map, x to
    // 161 - x, as the body.
    lamps.moveTo(12, 9);
    lamps.cubicTo(20, 4, 32, 3, 40, 3);
    lamps.lineTo(36, 9);
    lamps.cubicTo(28, 9, 18, 11, 11, 15);
    lamps.closeSubpath();
    p.drawPath(lamps);
    QTransform mirror;
    mirror.translate(w, 0);
    mirror.scale(-1, 1);
    p.drawPath(mirror.map(lamps));
    p.setBrush(QColor(0xa8, 0x26, 0x20));
    // Tail lights at 10 to 34 and at 127 to 151, symmetric about cx.
    p.drawRoundedRect(QRectF(10, 224, 24, 4), 2, 2);
    p.drawRoundedRect(QRectF(w - 34, 224, 24, 4), 2, 2);

    // Windscreen and rear window.
    QPainterPath screen;
    screen.moveTo(24, 62);
    screen.cubicTo(50, 55, w - 50, 55, w - 24, 62);
    screen.lineTo(w - 14, 86);
    screen.cubicTo(w - 50, 80, 50, 80, 14, 86);
    screen.closeSubpath();
    QLinearGradient glass(0, 55, 0, 86);
    glass.setColorAt(0, QColor(0x2e, 0x3a, 0x44));
    glass.setColorAt(1, QColor(0x16, 0x1c, 0x22));
    p.setPen(QPen(QColor(0x22, 0x24, 0x28), 1));
    p.setBrush(glass);
    p.drawPath(screen);
    QPainterPath rear;
    rear.moveTo(16, 178);
    rear.cubicTo(50, 183, w - 50, 183, w - 16, 178);
    rear.lineTo(w - 26, 196);
    rear.cubicTo(w - 50, 200, 50, 200, 26, 196);
    rear.closeSubpath();
    QLinearGradient rearGlass(0, 178, 0, 200);
    rearGlass.setColorAt(0, QColor(0x16, 0x1c, 0x22));
    rearGlass.setColorAt(1, QColor(0x2a, 0x34, 0x3e));
    p.setBrush(rearGlass);
    p.drawPath(rear);
    p.setPen(QPen(QColor(255, 255, 255, 40), 1.2));
    // Two diagonal streaks of reflection on the left half of the windscreen.
    p.drawLine(QPointF(40, 65), QPointF(58, 76));
    p.drawLine(QPointF(50, 63), QPointF(64, 72));

    // The open cabin: floor, dashboard, seats and console.
    QPainterPath cabin;
    // The cabin's top edge repeats the windscreen's lower curve, and its bottom edge follows the
    // rear window's top curve, so the floor fills the space between the two panes.
    cabin.moveTo(14, 86);
    cabin.cubicTo(50, 80, w - 50, 80, w - 14, 86);
    cabin.lineTo(w - 14, 178);
    cabin.cubicTo(w - 50, 183, 50, 183, 14, 178);
    cabin.closeSubpath();
    QLinearGradient floor(0, 86, 0, 180);
    floor.setColorAt(0, QColor(0x1c, 0x1c, 0x1e));
    floor.setColorAt(1, QColor(0x24, 0x24, 0x27));
    p.setPen(QPen(QColor(0x30, 0x31, 0x35), 1));
    p.setBrush(floor);
    p.drawPath(cabin);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x2e, 0x2f, 0x33));
    QPainterPath dash;
    dash.moveTo(16, 86);
    dash.cubicTo(50, 81, w - 50, 81, w - 16, 86);
    dash.lineTo(w - 16, 93);
    dash.cubicTo(w - 50, 89, 50, 89, 16, 93);
    dash.closeSubpath();
    p.drawPath(dash);

    // The cushion is light in the middle and dark at the sides, with a crease at 62 % of its
    // height: for a 40-high front seat at y 104 the crease lies at y 128.8.
    auto seat = [&p](const QRectF &r) {
        QLinearGradient cushion(r.topLeft(), r.topRight());
        cushion.setColorAt(0, QColor(0x2c, 0x2d, 0x31));
        cushion.setColorAt(0.5, QColor(0x3c, 0x3e, 0x43));
        cushion.setColorAt(1, QColor(0x2c, 0x2d, 0x31));
        p.setPen(QPen(QColor(0x4a, 0x4c, 0x52), 1));
        p.setBrush(cushion);
        p.drawRoundedRect(r, 5, 5);
        p.setPen(QPen(QColor(0x26, 0x27, 0x2a), 1));
        p.drawLine(QPointF(r.left() + 4, r.top() + r.height() * 0.62),
                   QPointF(r.right() - 4, r.top() + r.height() * 0.62));
    };
    seat(QRectF(30, 104, 38, 40));
    seat(QRectF(w - 68, 104, 38, 40));
    p.setPen(QPen(QColor(0x4a, 0x4c, 0x52), 1));
    p.setBrush(QColor(0x34, 0x35, 0x39));
    // The head rests are 20 wide and set 9 px into each 38-wide front seat, so they sit centred
    // over them, at 39 to 59 and at 102 to 122.
    p.drawRoundedRect(QRectF(30 + 9, 98, 20, 7), 3, 3);
    p.drawRoundedRect(QRectF(w - 68 + 9, 98, 20, 7), 3, 3);
    // Steering wheel on the left seat.
    p.setPen(QPen(QColor(0x5a, 0x5c, 0x62), 2));
    p.setBrush(Qt::NoBrush);
    // drawArc takes sixteenths of a degree, counted anticlockwise from three o'clock, so this arc
    // runs from 200° to 340°, the lower part of a 26 × 12 ellipse centred over the left seat at x
    // 49.
    p.drawArc(QRectF(36, 89, 26, 12), 200 * 16, 140 * 16);
    p.setBrush(QColor(0x2a, 0x2b, 0x2f));
    p.setPen(QPen(QColor(0x40, 0x42, 0x47), 1));
    // The console is 14 wide on cx and runs from y 94 to 146, between the front seats.
    p.drawRoundedRect(QRectF(cx - 7, 94, 14, 52), 4, 4);
    seat(QRectF(26, 152, w - 52, 24));
    p.setPen(QPen(QColor(0x26, 0x27, 0x2a), 1));
    // The bench is 109 wide from x 26; lines at a third and two thirds of it, about x 62.3 and
    // 98.7, split it into three places.
    p.drawLine(QPointF(26 + (w - 52) / 3, 154), QPointF(26 + (w - 52) / 3, 174));
    p.drawLine(QPointF(26 + 2 * (w - 52) / 3, 154), QPointF(26 + 2 * (w - 52) / 3, 174));

    // Boot lid.
    p.setPen(QPen(QColor(0x48, 0x4a, 0x50), 1));
    p.setBrush(Qt::NoBrush);
    QPainterPath boot;
    boot.moveTo(24, 206);
    boot.cubicTo(60, 210, w - 60, 210, w - 24, 206);
    p.drawPath(boot);
    // Undoes the transform, the render hint, the pen and the brush set since save, so the caller's
    // painter comes back as it was.
    p.restore();
}

// Each constant pairs the Chinese and the English text of one label; the draw functions pick one
// with caption and the picture's language.
const Caption titlePreset{"预置", "Preset"};
const Caption titleSource{"主音源", "Source"};
const Caption titleMixer{"混音源", "Mix in"};
const Caption titleMaster{"主音量", "Master"};
const Caption titleCrossover{"分频", "Crossover"};
const Caption titleHighPass{"高通", "High-pass"};
const Caption titleLowPass{"低通", "Low-pass"};
const Caption titleSlope{"斜率", "Slope"};
const Caption titleType{"类型", "Type"};
const Caption titleSpeakers{"声场定位", "Speakers"};
const Caption titleEq{"均衡", "Equalizer"};
const Caption titleCurves{"曲线", "Curves"};
const Caption titleBand{"频段", "Band"};
const Caption titleFreq{"频率", "Freq"};
const Caption titleQ{"Q值", "Q"};
const Caption titleGain{"增益", "Gain"};

void drawTopBar(QPainter &p, int language)
{
    // Laid out in fixed 1280-wide coordinates: a 30-high title bar, then a 32-high tool bar from y
    // 30 to 62. The lines at .5 put a 1-px pen on the centre of a pixel row.
    p.fillRect(QRectF(0, 0, 1280, 30), Palette::titleBar);
    p.setPen(QPen(QColor(0x1a, 0x1a, 0x19), 1));
    p.drawLine(QPointF(0, 29.5), QPointF(1280, 29.5));
    QLinearGradient bar(0, 30, 0, 62);
    bar.setColorAt(0, QColor(0x33, 0x34, 0x32));
    bar.setColorAt(1, QColor(0x2c, 0x2d, 0x2b));
    p.fillRect(QRectF(0, 30, 1280, 32), bar);
    p.setPen(QPen(QColor(0x42, 0x43, 0x41), 1));
    p.drawLine(QPointF(0, 30.5), QPointF(1280, 30.5));
    p.setPen(QPen(QColor(0x1c, 0x1c, 0x1b), 1));
    p.drawLine(QPointF(0, 61.5), QPointF(1280, 61.5));

    // The scene name sits in a recessed slot of the title bar.
    drawInsetField(p, QRectF(816, 3, 348, 22), 4);
    // A thin accent ahead of the model label.
    p.setPen(Qt::NoPen);
    p.setBrush(Palette::accent);
    p.drawRoundedRect(QRectF(4, 8, 3, 13), 1.5, 1.5);

    // Four rails: the preset, the source and mix-in pair, one group without a label, and the
    // master label with its value field at x 919.
    drawRail(p, QRectF(4, 33, 146, 26));
    drawLabel(p, QRectF(8, 33, 41, 26), caption(titlePreset, language));
    drawRail(p, QRectF(166, 33, 340, 26));
    // The source and mix-in labels are right-aligned, so their text ends at the right edge of each
    // box, at 241 and at 425.
    drawLabel(p, QRectF(168, 33, 73, 26), caption(titleSource, language),
              Qt::AlignRight | Qt::AlignVCenter);
    drawLabel(p, QRectF(318, 33, 107, 26), caption(titleMixer, language),
              Qt::AlignRight | Qt::AlignVCenter);
    drawRail(p, QRectF(529, 33, 292, 26));
    drawRail(p, QRectF(830, 32, 444, 27));
    drawLabel(p, QRectF(834, 32, 80, 27), caption(titleMaster, language),
              Qt::AlignRight | Qt::AlignVCenter);
    drawInsetField(p, QRectF(919, 35, 44, 19), 3);
}

void drawCrossoverArea(QPainter &p, int language)
{
    // Two 82-wide columns at x 18 and 112, each with a heading, a value field and the slope and
    // type labels; the divider at 106.5 lies between the first column's end at 100 and the second
    // one's start.
    drawPanel(p, QRectF(4, 66, 205, 163));
    drawPanelTitle(p, QRectF(10, 67, 120, 20), caption(titleCrossover, language));
    p.setPen(QPen(QColor(0x3e, 0x3e, 0x3d), 1));
    p.drawLine(QPointF(106.5, 93), QPointF(106.5, 222));
    const qreal columns[2] = {18, 112};
    const Caption *heads[2] = {&titleHighPass, &titleLowPass};
    for (int i = 0; i < 2; ++i) {
        const qreal x = columns[i];
        drawLabel(p, QRectF(x, 93, 82, 20), caption(*heads[i], language), Qt::AlignCenter, 12,
                  Palette::textSoft);
        drawInsetField(p, QRectF(x + 1, 115, 81, 18), 3);
        drawLabel(p, QRectF(x + 2, 136, 80, 20), caption(titleSlope, language),
                  Qt::AlignLeft | Qt::AlignVCenter, 11);
        drawLabel(p, QRectF(x + 2, 181, 80, 20), caption(titleType, language),
                  Qt::AlignLeft | Qt::AlignVCenter, 11);
    }
}

void drawSpeakerArea(QPainter &p, int language)
{
    drawPanel(p, QRectF(4, 232, 205, 268));
    drawLabel(p, QRectF(10, 234, 70, 14), caption(titleSpeakers, language),
              Qt::AlignLeft | Qt::AlignVCenter, 11, QColor(0x8e, 0x8e, 0x8c));
    // A soft floor light under the car lifts it off the panel.
    QRadialGradient light(QPointF(102.5, 383), 120);
    // The light is centred on the middle of the car, x 22 + 161 / 2 = 102.5 and about y 265 + 234
    // / 2 = 382, and it fades from alpha 150 to none at radius 120.
    light.setColorAt(0, QColor(0x48, 0x4a, 0x4e, 150));
    light.setColorAt(1, QColor(0x48, 0x4a, 0x4e, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(light);
    p.drawEllipse(QPointF(102.5, 383), 100, 130);
    drawCar(p, QRectF(22, 265, 161, 234));
}

void drawGraphArea(QPainter &p, int language)
{
    // The graph panel runs from x 212 to 1189 and the curves panel from 1191 to 1278, with a 2-px
    // gap between them; both are 236 high.
    drawPanel(p, QRectF(212, 66, 977, 236));
    drawPanelTitle(p, QRectF(218, 67, 200, 20), caption(titleEq, language));
    // The response graph paints its own frame and grid; the plot gets a deeper ground.
    const QRectF plot(255, 98, 927, 176);
    // The ground is darkest across its middle and the same at its top and bottom.
    QLinearGradient ground(plot.topLeft(), plot.bottomLeft());
    ground.setColorAt(0, QColor(0x1f, 0x20, 0x1f));
    ground.setColorAt(0.5, QColor(0x1b, 0x1c, 0x1b));
    ground.setColorAt(1, QColor(0x1f, 0x20, 0x1f));
    p.fillRect(plot, ground);

    drawPanel(p, QRectF(1191, 66, 87, 236));
    drawLabel(p, QRectF(1191, 285, 87, 16), caption(titleCurves, language), Qt::AlignCenter, 11,
              QColor(0x8e, 0x8e, 0x8c));
}

void drawBandArea(QPainter &p, int language)
{
    drawPanel(p, QRectF(212, 304, 1066, 195));
    const QColor dim(0x9a, 0x9a, 0x98);
    // The captions sit in one 36-wide column at x 213, in rows at y 311, 335, 355 and 375.
    drawLabel(p, QRectF(213, 311, 36, 20), caption(titleBand, language), Qt::AlignCenter, 11, dim);
    drawLabel(p, QRectF(213, 335, 36, 15), caption(titleFreq, language), Qt::AlignCenter, 11, dim);
    drawLabel(p, QRectF(213, 355, 36, 15), caption(titleQ, language), Qt::AlignCenter, 11, dim);
    drawLabel(p, QRectF(213, 375, 36, 15), caption(titleGain, language), Qt::AlignCenter, 11, dim);
    // The gain sliders run from -12 dB at the bottom to +12 dB at the top.
    const struct {
        qreal y;
        const char *text;
    } scale[3] = {{399, "+12"}, {437.5, "0"}, {476, "-12"}};
    for (const auto &mark : scale) {
        drawLabel(p, QRectF(213, mark.y - 7, 30, 14), QString::fromLatin1(mark.text),
                  Qt::AlignRight | Qt::AlignVCenter, 10, QColor(0x80, 0x80, 0x7e));
        p.setPen(QPen(QColor(0x50, 0x50, 0x4e), 1));
        // qFloor plus 0.5 puts each 5-px tick on the centre of the pixel row that holds its mark:
        // 399.5, 437.5 and 476.5.
        p.drawLine(QPointF(244, qFloor(mark.y) + 0.5), QPointF(249, qFloor(mark.y) + 0.5));
    }
    drawLabel(p, QRectF(213, 481, 30, 14), QStringLiteral("dB"), Qt::AlignRight | Qt::AlignVCenter,
              10, QColor(0x80, 0x80, 0x7e));
}

void drawStripArea(QPainter &p)
{
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x2a, 0x2a, 0x29));
    // The ground of the strip row, from y 501 to 730, with a dark line along its top edge.
    p.drawRect(QRectF(0, 501, 1280, 229));
    p.setPen(QPen(QColor(0x1c, 0x1c, 0x1b), 1));
    p.drawLine(QPointF(0, 501.5), QPointF(1280, 501.5));
    for (int i = 0; i < 16; ++i) {
        // Sixteen cards at a pitch of 79.3, cut to whole pixels: i = 0 gives 7, i = 1 gives 86 and
        // i = 15 gives 1196, so the last 77-wide card ends at 1273, inside the 1280 width.
        const qreal x = int(i * 79.3 + 7);
        const qreal y = 505;
        // The card outline is where the current strip draws its green frame.
        const QRectF card(x, y, 77, 219);
        const QRectF r = crisp(card);
        QLinearGradient fill(r.topLeft(), r.bottomLeft());
        fill.setColorAt(0, QColor(0x34, 0x35, 0x33));
        fill.setColorAt(1, QColor(0x2e, 0x2e, 0x2d));
        p.setPen(QPen(QColor(0x46, 0x46, 0x45), 1));
        p.setBrush(fill);
        p.drawRoundedRect(r, 3, 3);
        p.setPen(QPen(QColor(0x40, 0x40, 0x3f), 1));
        // Two rules split each card, at y + 36.5 and at y + 190.5, and three value fields sit at
        // offsets 40, 66 and 145.
        p.drawLine(QPointF(x + 4, y + 36.5), QPointF(x + 73, y + 36.5));
        p.drawLine(QPointF(x + 4, y + 190.5), QPointF(x + 73, y + 190.5));
        drawInsetField(p, QRectF(x + 6, y + 40, 67, 19), 3);
        drawInsetField(p, QRectF(x + 34, y + 66, 41, 18), 3);
        drawInsetField(p, QRectF(x + 32, y + 145, 43, 18), 3);
    }
}

} // namespace

void mainBackground(QPainter &p, const Picture &pic)
{
    // pic.param carries the language for every caption. The areas are painted in this order over
    // the window ground, and drawStripArea takes no language because it has no text.
    const int language = pic.param;
    fillWindow(p, area(pic));
    drawTopBar(p, language);
    drawCrossoverArea(p, language);
    drawSpeakerArea(p, language);
    drawGraphArea(p, language);
    drawBandArea(p, language);
    drawStripArea(p);
}

void delayBackground(QPainter &p, const Picture &pic)
{
    fillWindow(p, area(pic));
    // A 24-high band across the top, with a dark line at 23.5 below it.
    QLinearGradient band(0, 0, 0, 24);
    band.setColorAt(0, QColor(0x2e, 0x2f, 0x2d));
    band.setColorAt(1, QColor(0x29, 0x2a, 0x28));
    p.fillRect(QRectF(0, 0, pic.width, 24), band);
    p.setPen(QPen(QColor(0x1c, 0x1c, 0x1b), 1));
    p.drawLine(QPointF(0, 23.5), QPointF(pic.width, 23.5));

    const QColor unitColour(0xa8, 0xa8, 0xa6);
    for (int r = 0; r < 16; ++r) {
        // Sixteen panels in two rows of eight: column r % 8 lies at x 20 + int(col × 138.4), so
        // column 7 lands at 988, and the rows lie at y 30 and 281. Each panel spans x - 3 to x +
        // 133.
        const qreal x = 20 + int((r % 8) * 138.4);
        const qreal y = r < 8 ? 30 : 281;
        drawPanel(p, QRectF(x - 3, y - 3, 136, 216));
        // Header behind the channel button.
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x25, 0x25, 0x24));
        p.drawRoundedRect(QRectF(x - 2, y - 2, 134, 28), 3, 3);
        p.setPen(QPen(QColor(0x3e, 0x3e, 0x3d), 1));
        p.drawLine(QPointF(x + 2, y + 55.5), QPointF(x + 128, y + 55.5));
        p.drawLine(QPointF(x + 2, y + 179.5), QPointF(x + 128, y + 179.5));
        // Three fields at y offsets 61, 105 and 146, each starting one pixel higher and 20 high,
        // with the units ms, inch and cm to their right.
        const qreal fields[3] = {61, 105, 146};
        const char *units[3] = {"ms", "inch", "cm"};
        for (int f = 0; f < 3; ++f) {
            drawInsetField(p, QRectF(x + 44, y + fields[f] - 1, 43, 20), 3);
            drawText(p, QRectF(x + 91, y + fields[f] - 1, 38, 20), QString::fromLatin1(units[f]),
                     unitColour, 12, false, Qt::AlignLeft | Qt::AlignVCenter);
        }
        // Guides tie the three readings of one delay together.
        p.setPen(QPen(QColor(0x48, 0x48, 0x47), 1, Qt::DotLine));
        // The guides run at x + 65.5, the middle of the 43-wide fields at x + 44, through the gaps
        // between them: y + 81 to y + 102 and y + 125 to y + 143.
        p.drawLine(QPointF(x + 65.5, y + 81), QPointF(x + 65.5, y + 102));
        p.drawLine(QPointF(x + 65.5, y + 125), QPointF(x + 65.5, y + 143));
    }
    p.setPen(QPen(QColor(0x44, 0x44, 0x43), 1));
    // A rule at 261.5 between the two rows, whose panels end at 243 and start again at 278.
    p.drawLine(QPointF(20, 261.5), QPointF(pic.width - 20, 261.5));
    p.setPen(QPen(QColor(0x1c, 0x1c, 0x1b), 1));
    // A dark line at 514.5 over a light one at 515.5 forms the top edge of the footer, which is
    // filled from 516 to the bottom of the picture.
    p.drawLine(QPointF(0, 514.5), QPointF(pic.width, 514.5));
    p.setPen(QPen(QColor(0x40, 0x41, 0x3f), 1));
    p.drawLine(QPointF(0, 515.5), QPointF(pic.width, 515.5));
    QLinearGradient foot(0, 516, 0, pic.height);
    foot.setColorAt(0, QColor(0x2e, 0x2f, 0x2d));
    foot.setColorAt(1, QColor(0x28, 0x29, 0x27));
    p.fillRect(QRectF(0, 516, pic.width, pic.height - 516), foot);
}

void mixerBackground(QPainter &p, const Picture &pic)
{
    fillWindow(p, area(pic));
    // Two 604-wide panels at x 25 and 650; the dark line at 639.5 beside the light one at 640.5
    // makes a groove in the gap between them, from 629 to 650.
    drawPanel(p, QRectF(25, 5, 604, 428), 6);
    drawPanel(p, QRectF(650, 5, 604, 428), 6);
    p.setPen(QPen(QColor(0x26, 0x26, 0x25), 1));
    p.drawLine(QPointF(639.5, 20), QPointF(639.5, pic.height - 20));
    p.setPen(QPen(QColor(0x42, 0x43, 0x41), 1));
    p.drawLine(QPointF(640.5, 20), QPointF(640.5, pic.height - 20));
    // Faint rules between the rows.
    for (int k = 1; k < 9; ++k) {
        // Eight rules at y = 14 + 46k - 3.5: k = 1 gives 56.5 and k = 8 gives 378.5, each drawn
        // across both panels 10 px inside their edges.
        const qreal y = 14 + 46 * k - 3.5;
        p.setPen(QPen(QColor(0x36, 0x36, 0x35), 1));
        p.drawLine(QPointF(35, y), QPointF(619, y));
        p.drawLine(QPointF(660, y), QPointF(1244, y));
    }
}

void aboutBackground(QPainter &p, const Picture &pic)
{
    const QRectF top(0, 0, pic.width, 98);
    QLinearGradient dark(top.topLeft(), top.bottomLeft());
    dark.setColorAt(0, QColor(0x26, 0x27, 0x25));
    dark.setColorAt(1, QColor(0x36, 0x37, 0x35));
    p.fillRect(top, dark);
    // A response curve across the header, in the accent green.
    QPainterPath curve;
    curve.moveTo(0, 78);
    curve.cubicTo(60, 78, 80, 56, 118, 62);
    curve.cubicTo(160, 68, 190, 84, 236, 70);
    curve.cubicTo(280, 56, 300, 66, 340, 64);
    // fill closes the curve down to the header's bottom at y 98, between x 0 and 340, so the glow
    // fills the area under the line and fades from alpha 70 at y 56 to none at 98.
    QPainterPath fill = curve;
    fill.lineTo(340, 98);
    fill.lineTo(0, 98);
    fill.closeSubpath();
    QLinearGradient glow(0, 56, 0, 98);
    glow.setColorAt(0, QColor(0x26, 0xe6, 0x17, 70));
    glow.setColorAt(1, QColor(0x26, 0xe6, 0x17, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(glow);
    p.drawPath(fill);
    p.setPen(QPen(Palette::accentBright, 1.6));
    p.setBrush(Qt::NoBrush);
    p.drawPath(curve);
    QFont title = pictureFont(30, true);
    title.setLetterSpacing(QFont::AbsoluteSpacing, 1.5);
    p.setFont(title);
    p.setPen(Palette::text);
    p.drawText(QRectF(0, 12, pic.width, 40), Qt::AlignCenter, QStringLiteral("Tarsel"));
    QFont tag = pictureFont(10);
    tag.setLetterSpacing(QFont::AbsoluteSpacing, 3);
    p.setFont(tag);
    p.setPen(QColor(0xb0, 0xb0, 0xae));
    p.drawText(QRectF(0, 46, pic.width, 14), Qt::AlignCenter, QStringLiteral("CAR AUDIO DSP"));

    // The version rows lie on a light card, where the style sheet prints them in dark type.
    const QRectF card(0, 98, pic.width, pic.height - 98);
    QLinearGradient light(card.topLeft(), card.bottomLeft());
    light.setColorAt(0, QColor(0xf0, 0xf0, 0xee));
    light.setColorAt(1, QColor(0xdc, 0xdc, 0xd9));
    p.fillRect(card, light);
    // A 2-px accent strip marks the seam between the dark header and the light card.
    p.fillRect(QRectF(0, 98, pic.width, 2), Palette::accent);
    p.setPen(QPen(QColor(0xc8, 0xc8, 0xc5), 1));
    p.drawLine(QPointF(70, 130.5), QPointF(330, 130.5));
}

void bandColumnBackground(QPainter &p, const Picture &pic)
{
    QLinearGradient fill(0, 0, 0, pic.height);
    fill.setColorAt(0, QColor(0x31, 0x31, 0x30));
    fill.setColorAt(1, QColor(0x2a, 0x2a, 0x29));
    p.fillRect(area(pic), fill);
    // The separator is on the left edge: neighbouring columns overlap by a pixel now and then,
    // and the later column is drawn on top, so a left edge always stays visible.
    p.setPen(QPen(QColor(0x3e, 0x3e, 0x3d), 1));
    p.drawLine(QPointF(0.5, 4), QPointF(0.5, pic.height - 4));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x3a, 0x3a, 0x38));
    p.drawRoundedRect(QRectF(4, 6, 27, 20), 3, 3);
    // Three inset fields 20 px apart, at y 30, 50 and 70, the same spacing as the Freq, Q and Gain
    // captions in drawBandArea.
    drawInsetField(p, QRectF(3, 30, 29, 15), 2);
    drawInsetField(p, QRectF(3, 50, 29, 15), 2);
    drawInsetField(p, QRectF(3, 70, 29, 15), 2);
}

void graphLogo(QPainter &p, const Picture &pic)
{
    QFont font = pictureFont(30, true);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 8);
    p.setFont(font);
    // White at alpha 22 of 255, so the name shows only faintly on the graph ground; the letter
    // spacing of 8 spreads it out.
    p.setPen(QColor(255, 255, 255, 22));
    p.drawText(area(pic), Qt::AlignCenter, QStringLiteral("TARSEL"));
}

void progressBack(QPainter &p, const Picture &pic)
{
    const QPointF c(pic.width / 2.0, pic.height / 2.0);
    QRadialGradient disc(c, 104);
    disc.setColorAt(0, QColor(0x2c, 0x2d, 0x2b, 240));
    disc.setColorAt(1, QColor(0x20, 0x20, 0x1f, 240));
    p.setPen(Qt::NoPen);
    p.setBrush(disc);
    p.drawEllipse(c, 104, 104);
    QPainterPath ring;
    // Both circles go into one path, and QPainterPath fills with the odd-even rule by default, so
    // only the band between radius 104 and 127 is painted.
    ring.addEllipse(c, 127, 127);
    ring.addEllipse(c, 104, 104);
    p.setBrush(QColor(0x1a, 0x1a, 0x19, 245));
    p.drawPath(ring);
    p.setPen(QPen(QColor(0x4a, 0x4a, 0x4a), 1));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(c, 127, 127);
    p.drawEllipse(c, 104, 104);
    // Sixty ticks 6° apart, measured clockwise from twelve o'clock by x = sin and y = -cos: i = 15
    // is 90° and points to three o'clock. Every fifth tick starts at 109 rather than 112, which
    // gives twelve longer and lighter marks; all of them end at 122, inside the ring's outer edge.
    for (int i = 0; i < 60; ++i) {
        const qreal a = qDegreesToRadians(i * 6.0);
        const qreal r0 = i % 5 == 0 ? 109 : 112;
        p.setPen(QPen(i % 5 == 0 ? QColor(0x50, 0x50, 0x4e) : QColor(0x36, 0x36, 0x35), 1.2));
        p.drawLine(c + QPointF(qSin(a) * r0, -qCos(a) * r0),
                   c + QPointF(qSin(a) * 122, -qCos(a) * 122));
    }
}

void progressFront(QPainter &p, const Picture &pic)
{
    const QPointF c(pic.width / 2.0, pic.height / 2.0);
    QPainterPath ring;
    // The ring runs from radius 105 to 126, one pixel inside each edge of the back's 104 to 127
    // band, so the back's outlines stay visible around it.
    ring.addEllipse(c, 126, 126);
    ring.addEllipse(c, 105, 105);
    // The sweep has the same colour at both ends, so a full ring shows no seam at 12 o'clock.
    QConicalGradient sweep(c, 90);
    // The sweep starts at 90°, which is twelve o'clock, so the brightest stop at 0.5 falls half a
    // turn later, at six o'clock.
    sweep.setColorAt(0, QColor(0x1c, 0xa8, 0x26));
    sweep.setColorAt(0.5, QColor(0x5c, 0xff, 0x4a));
    sweep.setColorAt(1, QColor(0x1c, 0xa8, 0x26));
    p.setPen(Qt::NoPen);
    p.setBrush(sweep);
    p.drawPath(ring);
    QRadialGradient sheen(c, 126);
    // For the 126-radius sheen, the stops 0.83, 0.9 and 1 fall at about 104.6, 113.4 and 126 px: a
    // white highlight that peaks at alpha 60 near 113 and is painted only inside the ring path.
    sheen.setColorAt(0.83, QColor(255, 255, 255, 0));
    sheen.setColorAt(0.9, QColor(255, 255, 255, 60));
    sheen.setColorAt(1, QColor(255, 255, 255, 0));
    p.setBrush(sheen);
    p.drawPath(ring);
}
