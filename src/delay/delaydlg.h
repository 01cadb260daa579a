#pragma once

// The speaker-position panel at the left edge of the main window, over the car of the background
// picture: one picture button per speaker position that some output channel uses, and the unit in
// which the program shows delays. A position button makes its channel the current one.

#include "widgets/editorpanel.h"

#include <QDialog>
#include <QList>
#include <QTimer>

class NumSpin;
class Ui_DelayDlg;
class myPushButton;

class DelayDlg : public QDialog, public EditorPanel {
    Q_OBJECT

public:
    static constexpr int positionCount = 31;

    explicit DelayDlg(QWidget *parent = nullptr);
    ~DelayDlg() override;

    void refreshFromModel() override;
    void retranslate() override;

    void BindPositionButtons();
    void SelectLinkedPositions();
    void RetranslateDelayDlg();

    // Entry t - 1 is the button of channel type t.
    const QList<myPushButton *> &positionButtonList() const { return positionButtons; }
    // Keeps the unit choice quiet for a while after a language switch; exposed for running it in
    // virtual time.
    QTimer *retranslateGuardTimer() { return &guardTimer; }

signals:
    void updateUint();
    void openDelayDlg();

public slots:
    void DelayBtnClicked();
    void On_DelayUint_CurChanged(int index);

private:
    void InitDelayDlg();
    void setUpHiddenControls();
    void loadPolarityPictures();
    void loadPositionPictures();
    void fillUnitCombo();
    void selectUnitInCombo();

    Ui_DelayDlg *ui;
    bool retranslateGuard;
    QTimer guardTimer;
    QList<myPushButton *> positionButtons;
    // The per-position delay fields of the form, never shown while the buttons are bound.
    QList<NumSpin *> positionFields;
};
