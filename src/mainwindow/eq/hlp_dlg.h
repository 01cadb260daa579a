#pragma once

// The crossover panel: high-pass and low-pass filter of the current output channel. It holds its
// place and takes the calls the window makes; its fields and boxes come with the crossover editor.

#include "widgets/editorpanel.h"

#include <QWidget>

class HLP_Dlg : public QWidget, public EditorPanel {
    Q_OBJECT

public:
    explicit HLP_Dlg(QWidget *parent = nullptr);

    void refreshFromModel() override;
    void retranslate() override;
    QList<NumSpin *> focusFields(bool geqMode) const override;

    void refreshCrossover();
    void showFilterHandleValue(int point);
    void retranslateCrossover();

signals:
    void hlpChanged(int point);
};
