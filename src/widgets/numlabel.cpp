#include "widgets/numlabel.h"

#include <QMouseEvent>

NumLabel::NumLabel(QWidget *parent)
    : QLabel(parent)
{
}

void NumLabel::setTextColor(const QString &color)
{
    // A new sheet polishes the label again; an edit step sets the same colour over and over.
    const QString style = QStringLiteral("color:") + color;
    textColor = color;
    if (styleSheet() != style)
        setStyleSheet(style);
}

void NumLabel::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        emit doubleClicked();
}
