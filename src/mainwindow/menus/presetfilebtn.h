#pragma once

// The "文件" button of the top bar, which opens and saves scene files. It holds its place and takes
// the calls the window makes; its menu comes with the scene files.

#include "widgets/editorpanel.h"

#include <QPushButton>

class PresetFileBtn : public QPushButton, public EditorPanel {
    Q_OBJECT

public:
    explicit PresetFileBtn(QWidget *parent = nullptr);

    void refreshFromModel() override;
    void retranslate() override;

    void setDeviceActionsEnabled(bool enabled);
    void retranslateMenu();

public slots:
    void SaveAllPresetFile();
};
