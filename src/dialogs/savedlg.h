#pragma once

// The name dialog of a device-preset store: shows the preset's stored name and takes the new one,
// at most 13 GBK bytes, into presetNameEntry when "确定" is pressed. Modal, for one store only.

#include <QDialog>
#include <QPoint>
#include <QString>

class Ui_SaveDlg;

class SaveDlg : public QDialog {
    Q_OBJECT

public:
    explicit SaveDlg(QWidget *parent = nullptr);
    ~SaveDlg() override;

    // Preset 1..6: its number in the label and the title, its stored name in the field.
    void SetPresetNumber(int number);
    // The trimmed name that "确定" accepted.
    QString EnteredName() const { return enteredName; }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private slots:
    void on_QB_next_clicked();
    void on_QB_skip_clicked();
    void SLOT_CheckEditLimit(QString text);

private:
    Ui_SaveDlg *ui;
    QString enteredName;
    QString limitedText;
    bool dragging;
    QPoint dragOffset;
};
