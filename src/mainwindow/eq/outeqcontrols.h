#pragma once

// One column of the EQ band editor under the response graph, one per band of the current output
// channel. It holds its place and takes the calls the window makes; its fields and slider come with
// the band editor.

#include <QWidget>

class OutEQControls : public QWidget {
    Q_OBJECT

public:
    explicit OutEQControls(QWidget *parent = nullptr);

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
