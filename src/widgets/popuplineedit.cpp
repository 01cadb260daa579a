#include "widgets/popuplineedit.h"

#include <QPainter>

PopupLineEdit::PopupLineEdit(QWidget *parent) : QLineEdit(parent) {
    setCursor(Qt::PointingHandCursor);
}

void PopupLineEdit::mouseReleaseEvent(QMouseEvent *) {
    emit clicked();
}

void PopupLineEdit::mouseDoubleClickEvent(QMouseEvent *) {
}

// Only the text: no frame, cursor or selection, so the box's pictures show through.
void PopupLineEdit::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(rect(), Qt::AlignCenter, text());
}
