#pragma once

// The data-loading overlay: a frameless, translucent window laid over the main window while a
// bulk transfer runs. It darkens the window with a veil, shows the progress pie in its centre and
// hides itself when the last request has been answered or when progress stalls for 3 seconds.
// Where the desktop cannot show a translucent window, it paints the veil over a picture of the
// covered window taken as it is shown; the pie stays live.

#include <QDialog>
#include <QPixmap>
#include <QPointer>
#include <QRect>

class QPropertyAnimation;
class QTimer;
class Ui_LoadDisplayDlg;

class LoadDisplayDlg : public QDialog {
    Q_OBJECT

public:
    explicit LoadDisplayDlg(QWidget *parent = nullptr);
    ~LoadDisplayDlg() override;

    void setOverlayGeometry(const QRect &rect);
    // The window the overlay lies over; its picture backs the veil without a compositor.
    void setCoveredWindow(QWidget *window);

public slots:
    void setPersent(int value);
    void setMaxRange(int max);
    void HideWidget();

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void startFadeOut();

    Ui_LoadDisplayDlg *ui;
    int maxRange;
    QRect overlayRect;
    QTimer *hideTimer;
    QPointer<QPropertyAnimation> fadeOut;
    // Decided once: the attribute only takes effect before the native window exists.
    bool translucent;
    QPointer<QWidget> coveredWindow;
    QPixmap backdrop;
};
