#pragma once

// The master-volume panel of the top bar. It holds its place and takes the calls the window makes;
// its field, slider and mute button come with the source and volume panels.

#include "widgets/editorpanel.h"

#include <QWidget>

class MainGain_Dlg : public QWidget, public EditorPanel {
    Q_OBJECT

public:
    explicit MainGain_Dlg(QWidget *parent = nullptr);

    void refreshFromModel() override;
    void retranslate() override;
    QList<NumSpin *> focusFields(bool geqMode) const override;

    void RefreshFromModel();
    void RetranslateTexts();
};
