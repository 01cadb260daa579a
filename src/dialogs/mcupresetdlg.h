#pragma once

// The device-preset panel of the top bar: "调用" opens the preset dialog to recall a preset,
// "存储" to store the scene as one. At most one preset dialog exists; each press replaces it with
// a new one, so that its button texts are read from the model anew.

#include "widgets/editorpanel.h"

#include <QWidget>

class MCUPreset_Load_Save_Dlg;
class Ui_MCUPresetDlg;

class MCUPresetDlg : public QWidget, public EditorPanel {
    Q_OBJECT

public:
    explicit MCUPresetDlg(QWidget *parent = nullptr);
    ~MCUPresetDlg() override;

    void refreshFromModel() override;
    void retranslate() override;

    void RetranslateTexts();
    void CloseLoadSaveDlg();

private slots:
    void on_QB_Read_MCUPreset_clicked();
    void on_QB_Write_MCUPreset_clicked();

private:
    void openInMode(int mode);

    Ui_MCUPresetDlg *ui;
    // Top-level and owned here: the dialog has no parent.
    MCUPreset_Load_Save_Dlg *openDialog;
};
