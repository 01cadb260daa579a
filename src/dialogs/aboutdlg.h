#pragma once

// The about box: the software version and the version text the connected processor gave.

#include <QDialog>
#include <QPoint>

class Ui_AboutDlg;

class AboutDlg : public QDialog {
    Q_OBJECT

public:
    explicit AboutDlg(QWidget *parent = nullptr);
    ~AboutDlg() override;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    void initLabels();

    Ui_AboutDlg *ui;
    bool dragging;
    QPoint dragOffset;
};
