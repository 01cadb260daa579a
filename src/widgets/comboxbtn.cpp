#include "widgets/comboxbtn.h"

#include "model/conversions.h"
#include "widgets/comboboxdelegate.h"
#include "widgets/popuplineedit.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

ComBoxBtn::ComBoxBtn(QWidget *parent) : QComboBox(parent) {
    setCursor(Qt::PointingHandCursor);
    popupEdit = new PopupLineEdit(this);
    popupEdit->setReadOnly(true);
    popupEdit->setAlignment(Qt::AlignCenter);
    setLineEdit(popupEdit);
    popupEdit->installEventFilter(this);
    connect(popupEdit, &PopupLineEdit::clicked, this, &ComBoxBtn::popupTop);
    setItemDelegate(new ComboBoxDelegate(this));
    setMaxVisibleItems(20);
    fitLineEdit();
}

void ComBoxBtn::setStatePixmaps(const QString &normal, const QString &hover) {
    normalPixmap = scaledPixmap(normal);
    hoverPixmap = scaledPixmap(hover);
    setFixedSize(normalPixmap.size());
    setStyleSheet(QStringLiteral("QComboBox{background:transparent;padding:0px;}"));
    fitLineEdit();
    update();
}

void ComBoxBtn::setTextColor(const QString &color) {
    popupEdit->setStyleSheet(QStringLiteral("background:transparent;padding:0px;color:") + color);
}

void ComBoxBtn::popupTop() {
    showPopup();
}

void ComBoxBtn::showPopup() {
    if (count() >= 2)
        QComboBox::showPopup();
}

void ComBoxBtn::enterEvent(QEvent *event) {
    if (isEnabled()) {
        hovered = true;
        update();
    }
    QComboBox::enterEvent(event);
}

void ComBoxBtn::leaveEvent(QEvent *event) {
    hovered = false;
    update();
    QComboBox::leaveEvent(event);
}

void ComBoxBtn::paintEvent(QPaintEvent *event) {
    QComboBox::paintEvent(event);
    if (normalPixmap.isNull())
        return;
    QPainter painter(this);
    if (!isEnabled())
        painter.setOpacity(0.3);
    painter.drawPixmap(0, 0, hovered ? hoverPixmap : normalPixmap);
}

// The toolkit would open the list on any press in its arrow area, even with a single item.
void ComBoxBtn::mousePressEvent(QMouseEvent *event) {
    if (event->button() == Qt::LeftButton)
        popupTop();
    event->accept();
}

// The toolkit opens a combo box's list on Space only when the box has no line edit; this one's is
// read-only and takes no text.
void ComBoxBtn::keyPressEvent(QKeyEvent *event) {
    if (event->key() == Qt::Key_Space) {
        popupTop();
        event->accept();
        return;
    }
    QComboBox::keyPressEvent(event);
}

// A stray wheel turn must not change a crossover slope or a source; the windows' own wheel
// routing decides what the wheel steps, so the event travels on to the parent.
void ComBoxBtn::wheelEvent(QWheelEvent *event) {
    event->ignore();
}

void ComBoxBtn::resizeEvent(QResizeEvent *event) {
    QComboBox::resizeEvent(event);
    fitLineEdit();
}

void ComBoxBtn::changeEvent(QEvent *event) {
    QComboBox::changeEvent(event);
    if (event->type() == QEvent::EnabledChange && !isEnabled())
        hovered = false;
}

// The toolkit lays the line edit out again on many occasions (index, style, resize).
bool ComBoxBtn::eventFilter(QObject *watched, QEvent *event) {
    if (watched == popupEdit && (event->type() == QEvent::Move || event->type() == QEvent::Resize))
        fitLineEdit();
    return QComboBox::eventFilter(watched, event);
}

// The toolkit keeps the line edit clear of the arrow area; the text belongs centred on the
// whole box, and a press anywhere on it must take the same path.
void ComBoxBtn::fitLineEdit() {
    if (popupEdit && popupEdit->geometry() != rect())
        popupEdit->setGeometry(rect());
}
