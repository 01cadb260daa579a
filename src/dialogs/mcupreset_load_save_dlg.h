#pragma once

// The six device presets of the processor as buttons, each labelled with the preset's stored
// name. A left click recalls the preset into the working scene (recall mode) or stores the scene
// as that preset under a name asked for (store mode); a right press on a preset deletes it after a
// confirmation. The dialog only changes the model and raises the request flags; the change
// detection sends the commands. Modeless, owned by the preset panel.

#include <QDialog>
#include <QList>
#include <QString>

class myPushButton;
class Ui_MCUPreset_Load_Save_Dlg;

class MCUPreset_Load_Save_Dlg : public QDialog {
    Q_OBJECT

public:
    enum : int { StoreMode = 0, RecallMode = 1 };

    explicit MCUPreset_Load_Save_Dlg(QWidget *parent = nullptr);
    ~MCUPreset_Load_Save_Dlg() override;

    void SetMode(int m);
    void RefreshPresetButtons();
    // Selects the button of list index 0..5 alone; any other index selects none.
    void SelectPresetButton(int index);
    void RetranslateTexts();

    void LoadDevicePreset(int index);
    void SaveDevicePreset(int number);
    void DeleteDevicePreset(int number);

protected:
    void mousePressEvent(QMouseEvent *event) override;

private slots:
    void OnClickPresetBtn();

private:
    void InitControls();
    void applyModeTitle();
    void showPresetText(int index, const QString &text);
    QString numberedName(int index) const;
    int buttonUnder(const QPoint &pos) const;

    Ui_MCUPreset_Load_Save_Dlg *ui;
    int mode;
    QList<myPushButton *> presetButtons;
    QString buttonPrefix;
};
