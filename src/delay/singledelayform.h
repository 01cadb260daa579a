#pragma once

// One row of the delay dialog: the delay of one output channel, shown at once in milliseconds,
// inches and centimetres and on a vertical slider, with the channel's number and mute buttons and
// its delay-group buttons A to D. Rows of one group move together: a change of one member's delay
// moves every other member by the same amount, held within 0..960.

#include <QList>
#include <QString>
#include <QWidget>

class NewDelayDlg;
class NumSpin;
class Ui_SingleDelayForm;
class myPushButton;

class SingleDelayForm : public QWidget {
    Q_OBJECT

public:
    explicit SingleDelayForm(QWidget *parent = nullptr);
    ~SingleDelayForm() override;

    void SetChannel(int ch);
    // Shows the channel's delay and mute state from the model; emits nothing.
    void ShowDelay();
    // ShowDelay, the group buttons and the channel button; the last row ends a pass over all rows
    // with the group highlight.
    void UpdateRow();
    void HighlightGroupRows();
    // After this row changed its group: the channel buttons that no longer share the current
    // channel's group let go of their highlight.
    void UpdateGroupHighlight();
    void ApplyDeltaToGroup(int ch);

    int channelNumber() const { return channel; }
    // The row's three value fields in the dialog's key order: milliseconds, inches, centimetres.
    QList<NumSpin *> delayFields() const;
    myPushButton *channelButton() const;

public slots:
    void Click_CH_DelayBTN();
    void SLOT_SpinMSDelayChanged(int nDelay);
    void SLOT_SpinINCHDelayChanged(int nDelay);
    void SLOT_SpinCMDelayChanged(int nDelay);
    void SLOT_SliderDelayChanged(int nDelay);
    void SLOT_DelayAdd();
    void SLOT_DelayRedu();

private slots:
    void on_QBtn_GroudA_clicked();
    void on_QBtn_GroudB_clicked();
    void on_QBtn_GroudC_clicked();
    void on_QBtn_GroudD_clicked();
    void on_QCH_B_Mute_clicked();

private:
    // Which control a new delay came from; the others follow it.
    enum class Source { Milliseconds, Inches, Centimetres, Slider };

    void InitControls();
    void loadChannelPictures();
    void takeNewDelay(int nDelay, Source source);
    void followNewDelay(int nDelay, Source source);
    void groupButtonClicked(int group);
    myPushButton *groupButton(int group) const;
    NewDelayDlg *dialog() const;
    SingleDelayForm *sibling(int r) const;
    void showField(NumSpin *field, int raw);
    bool refusedWhileLocked() const;

    Ui_SingleDelayForm *ui;
    QString delayUintPath;
    int channel;
    int lastDelta;
};
