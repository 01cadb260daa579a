#pragma once

// One row of the input mixer: the level of one of the eighteen mixer inputs in the current output
// channel, with its on/off button, value field, slider and name. A grey veil covers the row while
// the main source cannot feed its input.

#include <QWidget>

class NumSpin;
class QLabel;
class QPaintEvent;
class Ui_MixControl;

class MixControl : public QWidget {
    Q_OBJECT

public:
    explicit MixControl(QWidget *parent = nullptr);
    ~MixControl() override;

    void SetInputIndex(int input);
    void RetranslateTexts();
    void ReloadMixValue();
    void UpdateAvailability();
    void SetUnavailable(bool unavailable);

    int input() const { return inputIndex; }
    NumSpin *valueField() const;

public slots:
    void On_SPMIXEdit_Changed(int nPos);
    void On_SliderMix_Changed(int nPos);
    void on_QBtn_switchOnOff_clicked(bool checked);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void InitControls();
    void showLevel(int level);
    static QString nameOfInput(int input);

    Ui_MixControl *ui;
    int inputIndex;
    // The level the row had when it was last switched off; switching on restores it, in whatever
    // channel is current by then.
    int savedLevel;
    QLabel *overlay;
};
