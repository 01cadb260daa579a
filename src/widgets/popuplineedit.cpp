#include "widgets/popuplineedit.h"

#include "model/devicemodel.h"

#include <QPainter>

namespace {

// Every box picture ends in its drop arrow at the right edge, 9 px wide with the border: the text
// stays this far from the edge, four pixels clear of it.
constexpr int arrowZone = 13;

} // namespace

PopupLineEdit::PopupLineEdit(QWidget *parent) : QLineEdit(parent) {
    setCursor(Qt::PointingHandCursor);
}

void PopupLineEdit::mouseReleaseEvent(QMouseEvent *) {
    emit clicked();
}

void PopupLineEdit::mouseDoubleClickEvent(QMouseEvent *) {
}

// Only the text: no frame, cursor or selection, so the box's pictures show through. The text is
// centred on the whole box as long as that keeps it clear of the drop arrow; a longer one ("12dB/Oct"
// in the crossover's slope boxes) moves left as far as it must.
void PopupLineEdit::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    const int textWidth = fontMetrics().horizontalAdvance(text());
    const int clearRight = width() - int(arrowZone * uiScaleFactor);
    const int left = qMax(0, qMin((width() - textWidth) / 2, clearRight - textWidth));
    painter.drawText(QRect(left, 0, width() - left, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
}
