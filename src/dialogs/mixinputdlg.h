#pragma once

// The input-mixer panel, shown over the EQ area while the mixer button is selected: the levels of
// the eighteen mixer inputs in the current output channel, one row each, in two columns. Only the
// inputs of the main source can be edited; a level edit changes the current channel alone.

#include "widgets/editorpanel.h"

#include <QDialog>
#include <QList>

class MixControl;
class NumSpin;
class QKeyEvent;
class Ui_MixInputDlg;

class MixInputDlg : public QDialog, public EditorPanel {
    Q_OBJECT

public:
    static constexpr int rowCount = 18;

    explicit MixInputDlg(QWidget *parent = nullptr);
    ~MixInputDlg() override;

    void refreshFromModel() override;
    void retranslate() override;
    QList<NumSpin *> focusFields(bool geqMode) const override;

    void RefreshAvailability();
    void RetranslateTexts();
    void RebuildFocusList();
    // The keys of the panel's value fields; true when the key was used.
    bool HandleKeyPress(QKeyEvent *event);

    MixControl *row(int input) const { return rows[input]; }

public slots:
    void InitMixData();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void BuildRows();
    QList<NumSpin *> enabledFields() const;
    void focusField(int index);

    Ui_MixInputDlg *ui;
    MixControl *rows[rowCount];
    QList<NumSpin *> focusList;
};
