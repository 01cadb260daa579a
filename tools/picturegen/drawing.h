#pragma once

#include <QColor>
#include <QFont>
#include <QPainterPath>
#include <QRectF>
#include <QString>

class QPainter;

// Visual state of a picture; hover pictures are called "Focus" in the bundle.
enum class State { Normal, Focus, Sel, SelFocus, Disabled };

// Colours of a raised control face in one state.
struct Face {
    QColor top;
    QColor bottom;
    QColor border;
    QColor text;
};

Face buttonFace(State state);
bool isSelected(State state);

// The picture font is loaded from one file, so every machine renders the same glyphs.
void setPictureFontFamily(const QString &family);
QFont pictureFont(qreal pixelSize, bool bold = false);

QPainterPath roundedRect(const QRectF &rect, qreal radius);
// A 1-pixel crisp outline needs the rectangle on half-pixel coordinates.
QRectF crisp(const QRectF &rect);

void drawFace(QPainter &p, const QRectF &rect, qreal radius, const Face &face);
void drawButtonFace(QPainter &p, const QRectF &rect, qreal radius, State state);
void drawInsetField(QPainter &p, const QRectF &rect, qreal radius);
void drawText(QPainter &p, const QRectF &rect, const QString &text, const QColor &color,
              qreal pixelSize, bool bold = false, int flags = 0x84 /* Qt::AlignCenter */);
void drawComboFace(QPainter &p, const QRectF &rect, State state);
void drawChevronDown(QPainter &p, const QPointF &centre, qreal size, const QColor &color);
void drawGlow(QPainter &p, const QPointF &centre, qreal radius, const QColor &color);
