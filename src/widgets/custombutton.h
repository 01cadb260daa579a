#pragma once

#include <QPoint>
#include <QPushButton>
#include <QTimer>

// Push button that steps while it is held: mouseClicked() 100 ms after a left press, then
// every 200 ms after the press until the release. Space steps once a press, held or not, as a
// short click does.
class CustomButton : public QPushButton {
    Q_OBJECT

public:
    explicit CustomButton(QWidget *parent = nullptr);

    // The two timers, for running them in virtual time.
    QTimer *firstClickTimer() { return &clickTimer; }
    QTimer *holdRepeatTimer() { return &repeatTimer; }

signals:
    void mouseClicked();
    void doubleClicked();
    void rightButtonClicked(QPoint globalPos);

public slots:
    void slotTimerTimeOut();
    void SLOT_PressTimeOut();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    bool heldUnderModalWindow() const;

    QTimer clickTimer;
    QTimer repeatTimer;
};
