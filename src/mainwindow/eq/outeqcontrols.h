#pragma once

// One column of the EQ band editor under the response graph, one per band of the current output
// channel: the band number, the frequency, Q and gain fields, a gain slider and the band's own
// bypass. Edits go to the band of `channel` in workingImage and to the channels linked to it;
// eqChanged tells the window, which redraws the curve.

#include "widgets/editorpanel.h"

#include <QWidget>

struct EqBandRecord;
class Ui_OutEQControls;

class OutEQControls : public QWidget, public EditorPanel {
    Q_OBJECT

public:
    explicit OutEQControls(QWidget *parent = nullptr);
    ~OutEQControls() override;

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

    // The output channel edited; the window sets it before every refreshBand.
    int channel;

signals:
    void eqChanged(int band);
    void submit_DB_Changed();

private slots:
    void On_Change_EQFreq(int m_Freq);
    void On_Change_EditDB(int m_dB);
    void On_ChangeSliderDB(int m_dB);
    void On_Change_EQBW(int m_BW);
    void on_QB_ByPass_clicked();

private:
    void setupColumn();
    void connectControls();
    void applyGain(int gain);
    void showGain(int gain);
    // Nothing may change while the data are locked; the column shows the defaults again instead.
    bool refusedWhileLocked();
    EqBandRecord &bandOf(int outputChannel) const;

    Ui_OutEQControls *ui;
    int band;
};
