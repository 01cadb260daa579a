#include "mainwindow/menus/optionsmenubtn.h"

OptionsMenuBtn::OptionsMenuBtn(QWidget *parent)
    : QPushButton(parent)
{
    setCursor(Qt::PointingHandCursor);
}

void OptionsMenuBtn::retranslateMenu()
{
}

void OptionsMenuBtn::refreshFromModel()
{
}

void OptionsMenuBtn::retranslate()
{
    retranslateMenu();
}
