#pragma once

// The master-volume panel of the top bar. It holds its place and takes the calls the window makes;
// its field, slider and mute button come with the source and volume panels.

#include <QWidget>

class MainGain_Dlg : public QWidget {
    Q_OBJECT

public:
    explicit MainGain_Dlg(QWidget *parent = nullptr);

    void RefreshFromModel();
    void RetranslateTexts();
};
