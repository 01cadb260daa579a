#pragma once

// The advanced settings: how far the main source is lowered while a second source is mixed in,
// and the system noise gate. Both go into workingSystem as the fields commit; the change detection
// sends them. Opened from the options menu through the main window, run modally; while it is open
// the main window hands it the keys it does not use itself.

#include <QDialog>
#include <QList>

class NumSpin;
class QKeyEvent;
class Ui_AdvDlg;

class AdvDlg : public QDialog {
    Q_OBJECT

public:
    explicit AdvDlg(QWidget *parent = nullptr);
    ~AdvDlg() override;

    // Walks and steps the dialog's two fields; true when the key was used. Escape is always
    // used, so that it never closes the dialog.
    bool HandleKeyPress(QKeyEvent *event);

private slots:
    void SLOT_MainSourceDec(int v);
    void SLOT_InputNoiseFunc(int v);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void InitControls();
    int focusedField() const;
    void focusField(int index);

    Ui_AdvDlg *ui;
    QList<NumSpin *> focusList;
};
