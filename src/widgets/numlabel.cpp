#include "widgets/numlabel.h"

#include <QMouseEvent>

NumLabel::NumLabel(QWidget *parent)
    : QLabel(parent)
{
}

void NumLabel::setTextColor(const QString &color)
{
    textColor = color;
    setStyleSheet(QStringLiteral("color:") + color);
}

void NumLabel::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        emit doubleClicked();
}
