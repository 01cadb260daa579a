#pragma once

// The master-volume panel of the top bar: the volume of the current main source (each source
// keeps its own) with value field, slider, one-step buttons, and the master mute. Usable while
// the data are locked.

#include "widgets/editorpanel.h"

#include <QWidget>

class myPushButton;
class NumSpin;
class PixmapSlider;

class MainGain_Dlg : public QWidget, public EditorPanel {
    Q_OBJECT

public:
    explicit MainGain_Dlg(QWidget *parent = nullptr);

    void refreshFromModel() override;
    void retranslate() override;
    QList<NumSpin *> focusFields(bool geqMode) const override;

    void RefreshFromModel();
    void RetranslateTexts();
    void StoreMasterVolume(int value);

private slots:
    void SLOT_UpdateGainToEdit(int mGain);
    void SLOT_UpdateGainToSlider(int mGain);
    void on_QButton_GainMute_clicked();
    void on_QBtn_Redu_clicked();
    void on_QBtn_Add_clicked();

private:
    void BuildForm();
    void InitControls();

    NumSpin *QSP_Gain;
    myPushButton *QBtn_Redu;
    PixmapSlider *QSlider_Gain;
    myPushButton *QBtn_Add;
    myPushButton *QButton_GainMute;
};
