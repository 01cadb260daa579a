#pragma once

// What the EQ graph keeps of the points it draws over its curves at every repaint. Thirty-three
// antialiased discs with their numbers cost more than all the kept curves together, yet all discs
// are one shape and the numbers never change:
// - the disc's fill is kept as a picture of it over a clear image: blended at a whole-pixel
//   offset it gives the bytes the fill itself gives;
// - the outline is drawn as it is: its antialiased segments blend some pixels twice, which a
//   picture cannot repeat;
// - each number is kept laid out (QStaticText) where it is drawn: the glyphs are blended as the
//   painter blends them, without laying the text out again.

#include <QColor>
#include <QFont>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPen>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QStaticText>
#include <QString>

class PointSprites {
public:
    // What the points are drawn with: the painter's font and hints and the device pixels per
    // graph pixel. Whatever was kept for other ones is dropped.
    void setStyle(const QFont &font, QPainter::RenderHints hints, int ratio);

    // A point's disc filled with the brush colour of the outline pen and outlined with it, and its
    // text centred in the text pen, as drawEllipse and drawText draw them; the square must lie on
    // whole pixels.
    void paintPoint(QPainter &painter, const QRectF &square, const QPen &outline,
                    const QString &text, const QPen &textPen);

    // A line of text centred in the box in the pen, as drawText draws it, from a layout kept
    // for the box's size; the box must lie on whole pixels.
    void paintText(QPainter &painter, const QRectF &box, const QString &text, const QPen &pen);

    static bool onWholePixels(const QRectF &rect);

private:
    // A number laid out once, drawn from its top left; where the layout would not place the
    // glyphs exactly as drawText does, the text is drawn with drawText.
    struct Number {
        QStaticText text;
        QPointF topLeft;        // from the square's top left
        bool laidOut = false;
    };

    void keepDisc(const QSizeF &size, QRgb color);
    Number layOut(const QString &text, const QSizeF &box, const QPen &pen) const;
    // The kept layout of the text in a box of that size, laid out now if it is not kept yet.
    const Number &number(const QString &text, const QSizeF &box, const QPen &pen);
    QImage clearImage(const QSize &size) const;

    QFont font;
    QPainter::RenderHints hints;
    int ratio = 0;
    QSizeF discSize;
    QRgb discColor = 0;
    QImage discFill;
    QPoint discOffset;              // of the picture from the square's top left
    QSizeF numberBox;
    QRgb numberColor = 0;
    QHash<QString, Number> numbers;
};
