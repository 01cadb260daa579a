#include "mainwindow/menus/optionsmenubtn.h"

OptionsMenuBtn::OptionsMenuBtn(QWidget *parent)
    : QPushButton(parent)
{
    setCursor(Qt::PointingHandCursor);
}

void OptionsMenuBtn::retranslateMenu()
{
}
