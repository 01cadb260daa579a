#pragma once

// The input- and mixer-source panel of the top bar: the main source the processor plays and the
// source it mixes in, with a hint when the two cannot play together. Usable while the data are
// locked.

#include "widgets/editorpanel.h"

#include <QList>
#include <QWidget>

class Ui_InputSourceDlg;

class InputSourceDlg : public QWidget, public EditorPanel {
    Q_OBJECT

public:
    explicit InputSourceDlg(QWidget *parent = nullptr);
    ~InputSourceDlg() override;

    void refreshFromModel() override;
    void retranslate() override;

    void RefreshFromModel();
    void RetranslateTexts();
    void UpdateConflictHint();

    // The tables between the items of the two boxes and the source codes.
    static int mainSourceOfIndex(int index);
    static int mixerSourceOfIndex(int index);
    static int indexOfMainSource(int code);
    static int indexOfMixerSource(int code);

private slots:
    void on_Qcom_InputSource_currentIndexChanged(int index);
    void on_Qcom_MixerSource_currentIndexChanged(int index);

private:
    void InitControls();
    // Index changes for the next `ms` milliseconds come from the panel itself, not the user.
    void holdOffChoices(int ms);

    Ui_InputSourceDlg *ui;
    bool refreshGuard;
    QList<int> digitalSources;
};
