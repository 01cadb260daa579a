#pragma once

// One column of the EQ band editor under the response graph, one per band of the current output
// channel. It holds its place and takes the calls the window makes; its fields and slider come with
// the band editor.

#include "widgets/editorpanel.h"

#include <QWidget>

class OutEQControls : public QWidget, public EditorPanel {
    Q_OBJECT

public:
    explicit OutEQControls(QWidget *parent = nullptr);

    void refreshFromModel() override;
    void retranslate() override;
    QList<NumSpin *> focusFields(bool geqMode) const override;

    void setBand(int band);
    int shownBand() const { return band; }
    void refreshBand();
    void setFreqQEditable(bool editable);
    void setHighlighted(bool on);
    void focusGainSpin();
    void updateBypassButton();

    int channel;

signals:
    void eqChanged(int band);

private:
    int band;
};
