#pragma once

// The firmware progress window: frameless and translucent, run modally by the main window for one
// firmware connection. It shows the count of answered frames against the transfer's total and the
// transfer's texts, and closes itself at the total. While the firmware connection is prepared or
// runs it refuses to be closed by the user.

#include <QDialog>
#include <QPoint>

class Ui_UpgradeProcessDlg;

class UpgradeProcessDlg : public QDialog {
    Q_OBJECT

public:
    explicit UpgradeProcessDlg(QWidget *parent = nullptr);
    ~UpgradeProcessDlg() override;

    // `n` frames have been answered.
    void setHexPersent(int n);
    void setHexProcess(const QString &text);

public slots:
    void reject() override;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private slots:
    void on_QB_CloseDlg_clicked();

private:
    void initControls();
    bool refuseClose();

    Ui_UpgradeProcessDlg *ui;
    bool dragging = false;
    bool closing = false;
    QPoint dragOffset;
    int totalSteps = 0;
    double percentFactor = 0;
};
