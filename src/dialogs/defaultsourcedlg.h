#pragma once

// The power-on source dialog of the options menu: the source the processor selects when it is
// switched on. Bluetooth is not offered.

#include <QDialog>
#include <QPoint>

class Ui_DefaultSourceDlg;

class DefaultSourceDlg : public QDialog {
    Q_OBJECT

public:
    explicit DefaultSourceDlg(QWidget *parent = nullptr);
    ~DefaultSourceDlg() override;

    static int bootSourceOfIndex(int index);
    static int indexOfBootSource(int code);

private slots:
    void on_QCombo_DefSource_currentIndexChanged(int index);
    void on_QB_CloseDlg_clicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    Ui_DefaultSourceDlg *ui;
    bool dragging;
    QPoint dragOffset;
};
