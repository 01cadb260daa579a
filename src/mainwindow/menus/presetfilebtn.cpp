#include "mainwindow/menus/presetfilebtn.h"

PresetFileBtn::PresetFileBtn(QWidget *parent)
    : QPushButton(parent)
{
    setCursor(Qt::PointingHandCursor);
}

void PresetFileBtn::setDeviceActionsEnabled(bool)
{
}

void PresetFileBtn::retranslateMenu()
{
}

void PresetFileBtn::SaveAllPresetFile()
{
}

void PresetFileBtn::refreshFromModel()
{
}

void PresetFileBtn::retranslate()
{
    retranslateMenu();
}
