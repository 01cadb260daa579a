#pragma once

// The crossover panel: the high-pass and low-pass filter of the current output channel, each with
// a frequency field, a slope box (6..48 dB/oct or off) and a family box. Edits go to record 32 of
// the channel in workingImage and to the channels linked to it; hlpChanged(31 or 32) tells the
// window, which redraws the curve with that handle selected.

#include "widgets/editorpanel.h"

#include <QString>
#include <QWidget>

class ComBoxBtn;
class Ui_HLP_Dlg;

class HLP_Dlg : public QWidget, public EditorPanel {
    Q_OBJECT

public:
    explicit HLP_Dlg(QWidget *parent = nullptr);
    ~HLP_Dlg() override;

    void refreshFromModel() override;
    void retranslate() override;
    QList<NumSpin *> focusFields(bool geqMode) const override;

    void refreshCrossover();
    void showFilterHandleValue(int point);
    void retranslateCrossover();

    // Set for 500 ms after a locked refresh or a language switch: box changes are not written.
    bool isRefreshGuarded() const { return refreshGuard; }

signals:
    void hlpChanged(int point);

private slots:
    void SLOT_HiFreq_SpinChanged(int mHifreq);
    void SLOT_LoFreq_SpinChanged(int mLoFreq);
    void on_QComBox_LoType_currentIndexChanged(int index);
    void on_QComBox_HiType_currentIndexChanged(int index);
    void on_QComBox_HiOct_currentIndexChanged(int index);
    void on_QComBox_LoOct_currentIndexChanged(int index);
    void on_QBtn_Hi_ButterW_clicked();
    void on_QBtn_Hi_Bessel_clicked();
    void on_QBtn_Hi_LinkRil_clicked();
    void on_QBtn_Lo_ButterW_clicked();
    void on_QBtn_Lo_Bessel_clicked();
    void on_QBtn_Lo_LinkRil_clicked();

private:
    enum Filter { HighPass = 31, LowPass = 32 };

    void setupCrossover();
    void holdRefreshGuard();
    void updateTypeCombos();
    void updateTypeCombo(int point);
    void applySlope(Filter filter, int index);
    bool applyType(Filter filter, int index);
    void applyHighPassType(int family);
    void applyLowPassType(int family);
    void checkFamilyButton(Filter filter, int family);
    // A box change that the panel made itself, or one while the guard holds, is not an edit; a
    // choice dropped by the guard is taken back, so the box shows the model's item again.
    bool ignoresBoxChange(int index);
    bool refusedWhileLocked();

    Ui_HLP_Dlg *ui;
    QString hlpPicturePath;
    bool refreshGuard;
    // While the panel sets its own boxes from the model: their index changes are not edits.
    bool showingModel;
};
