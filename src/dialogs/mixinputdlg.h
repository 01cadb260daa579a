#pragma once

// The input-mixer panel, shown over the EQ area while the mixer button is selected. It holds its
// place and takes the calls the window makes; its eighteen rows come with the mixer.

#include "widgets/editorpanel.h"

#include <QDialog>

class MixInputDlg : public QDialog, public EditorPanel {
    Q_OBJECT

public:
    explicit MixInputDlg(QWidget *parent = nullptr);

    void refreshFromModel() override;
    void retranslate() override;

    void InitMixData();
    void RetranslateTexts();
};
