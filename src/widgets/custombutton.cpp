#include "widgets/custombutton.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>

CustomButton::CustomButton(QWidget *parent) : QPushButton(parent) {
    connect(&clickTimer, &QTimer::timeout, this, &CustomButton::slotTimerTimeOut);
    connect(&repeatTimer, &QTimer::timeout, this, &CustomButton::SLOT_PressTimeOut);
}

// The toolkit's press handling stays out: the button neither looks pressed nor emits clicked().
void CustomButton::mousePressEvent(QMouseEvent *event) {
    if (event->button() == Qt::LeftButton) {
        clickTimer.start(100);
        repeatTimer.start(200);
    }
}

void CustomButton::slotTimerTimeOut() {
    clickTimer.stop();
    emit mouseClicked();
}

void CustomButton::SLOT_PressTimeOut() {
    // A modal box opened while the button was held takes the release with it.
    if (heldUnderModalWindow()) {
        repeatTimer.stop();
        return;
    }
    emit mouseClicked();
}

// A short click keeps its pending first step: only the repetition ends here.
void CustomButton::mouseReleaseEvent(QMouseEvent *event) {
    QPushButton::mouseReleaseEvent(event);
    if (event->button() == Qt::RightButton)
        emit rightButtonClicked(mapToGlobal(event->pos()));
    repeatTimer.stop();
}

// Tab reaches the button and frames it, so Space must do what a click does: one step, at once.
// The step comes with the press, which is the key a window may take for itself; a held key
// steps no further (the delay field's Up and Down step on), and the release clicks nothing.
// Stepping once rather than at the held mouse's pace keeps the key what it is everywhere else,
// a click, and needs no timer to guess from a train of repeats when the key came up. A repeat
// the toolkit marks is passed over as the toolkit's own buttons pass it over; the windows' key
// filter keeps the unmarked ones from every button.
void CustomButton::keyPressEvent(QKeyEvent *event) {
    if (event->key() != Qt::Key_Space) {
        QPushButton::keyPressEvent(event);
        return;
    }
    event->accept();
    if (!event->isAutoRepeat())
        emit mouseClicked();
}

void CustomButton::keyReleaseEvent(QKeyEvent *event) {
    if (event->key() != Qt::Key_Space) {
        QPushButton::keyReleaseEvent(event);
        return;
    }
    event->accept();
}

// A hidden or disabled button never sees its release.
void CustomButton::hideEvent(QHideEvent *event) {
    repeatTimer.stop();
    QPushButton::hideEvent(event);
}

void CustomButton::changeEvent(QEvent *event) {
    if (event->type() == QEvent::EnabledChange && !isEnabled())
        repeatTimer.stop();
    QPushButton::changeEvent(event);
}

bool CustomButton::heldUnderModalWindow() const {
    QWidget *modal = QApplication::activeModalWidget();
    return modal && modal != window() && !modal->isAncestorOf(this);
}
