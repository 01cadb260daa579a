#pragma once

// The "选项" button of the top bar: language, advanced settings, firmware update and the other
// service entries. It holds its place and takes the calls the window makes; its menu comes with the
// options.

#include <QPushButton>

class OptionsMenuBtn : public QPushButton {
    Q_OBJECT

public:
    explicit OptionsMenuBtn(QWidget *parent = nullptr);

    void retranslateMenu();
};
