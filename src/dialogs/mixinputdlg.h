#pragma once

// The input-mixer panel, shown over the EQ area while the mixer button is selected. It holds its
// place and takes the calls the window makes; its eighteen rows come with the mixer.

#include <QDialog>

class MixInputDlg : public QDialog {
    Q_OBJECT

public:
    explicit MixInputDlg(QWidget *parent = nullptr);

    void InitMixData();
    void RetranslateTexts();
};
