#pragma once

// The "选项" button of the top bar: language, advanced settings, firmware update and the other
// service entries. It holds its place and takes the calls the window makes; its menu comes with the
// options.

#include "widgets/editorpanel.h"

#include <QPushButton>

class OptionsMenuBtn : public QPushButton, public EditorPanel {
    Q_OBJECT

public:
    explicit OptionsMenuBtn(QWidget *parent = nullptr);

    void refreshFromModel() override;
    void retranslate() override;

    void retranslateMenu();
};
