#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

class QTimer;

// Round marker with a number and an expanding, fading ripple, laid over the selected point of
// the EQ graph.
class Circlewidget : public QWidget {
    Q_OBJECT

public:
    explicit Circlewidget(QWidget *parent = nullptr);

    void setAnimating(bool on);
    void setText(const QString &text);
    void setFillColor(const QColor &color);

    int currentRippleRadius() const { return rippleRadius; }
    int currentRippleOpacity() const { return rippleOpacity; }
    QTimer *frameTimer() const { return animationTimer; }

signals:
    void clicked();

public slots:
    void nextAnimationFrame();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int rippleRadius = 5;
    int rippleOpacity = 7;
    QString text;
    QColor fillColor{QStringLiteral("#22e5d2")};
    QColor textColor{QStringLiteral("#031a17")};
    QTimer *animationTimer = nullptr;
};
