#pragma once

// The control strip of one output channel, sixteen of them in a row along the bottom of the main
// window: the channel's number button, polarity, mute, gain, channel type, bass phase, link group
// and solo. Edits go into the channel's working record (gain and bass phase also into the other
// members of its link group); the change detection sends what changed.

#include "widgets/editorpanel.h"

#include <QVector>
#include <QWidget>

class Ui_CH_OutRoute;

class CH_OutRoute : public QWidget, public EditorPanel {
    Q_OBJECT

public:
    explicit CH_OutRoute(QWidget *parent = nullptr);
    ~CH_OutRoute() override;

    void refreshFromModel() override;
    void retranslate() override;
    QList<NumSpin *> focusFields(bool geqMode) const override;

    void setChannel(int channel);
    int outputChannel() const { return channel; }
    // The strips of all sixteen channels, by channel: a solo mutes the others and shows it there.
    void setStripRow(const QVector<CH_OutRoute *> &row);
    void refreshStrip();
    void refreshPhaseSpin();
    void refreshChannelType();
    void setSelected(bool selected);
    void setTypeLocked(bool locked);
    void repaintLinkButton();
    void applyDelayUnit();
    void retranslateStrip();

signals:
    void update_LinkCHGain(int channel);
    void update_linkPhase(int channel);

private slots:
    void on_QButton_CH_clicked();
    void on_QCH_B_Pharse_clicked();
    void on_QCH_B_Mute_clicked();
    void On_Change_GainToSlider(int m_Gain);
    void On_Change_GainToSpin(int m_Gain);
    void On_CHType_Changed();
    void SLOT_PhaseSpinvalueChanged(int mphase);
    void Slot_LinkClicked();
    void on_QRbtn_Solo_clicked();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void setUpFields();
    void setUpSlider();
    void setPolarityPixmaps();
    void setNumberPixmaps();
    void changeGain(int value, bool fromField);
    void soloOff();
    void soloOn();
    void showSoloReleased(int other);
    bool isCurrent() const;

    Ui_CH_OutRoute *ui;
    int channel;
    int gainDelta;
    int phaseDelta;
    QVector<CH_OutRoute *> stripRow;
};
