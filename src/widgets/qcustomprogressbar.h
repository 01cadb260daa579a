#pragma once

#include <QWidget>

class QTimer;

// Round progress pie drawn from a back and a front picture, with a caption in its middle.
class QCustomProgressbar : public QWidget {
    Q_OBJECT

public:
    explicit QCustomProgressbar(QWidget *parent = nullptr);

    void setPersent(int v);
    void setMaxRange(int m);

    int persent() const { return value; }
    int maxRange() const { return maximum; }
    QTimer *clearTimer() const { return resetTimer; }

signals:
    void hideShade();

public slots:
    void ResetPersent();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int angle = 0;
    int value = 0;
    int maximum = 100;
    QTimer *resetTimer = nullptr;
};
