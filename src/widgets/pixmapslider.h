/*
 * Declares a slider widget that paints itself from a groove, a fill, a normal handle and an active
 * handle, each set by path, and reports through valueChanged and sliderClicked. Callers give it
 * pictures, margins and a range, then move the value with setSliderValue, stepUp or stepDown. The
 * private helpers convert, by their signatures, between an int value and an int pixel position,
 * and updateRects refreshes the three cached rectangles.
 */
#pragma once

#include <QPixmap>
#include <QPointer>
#include <QRect>
#include <QWidget>

// Slider drawn from a groove, a fill and a handle picture. The groove's shape decides the
// orientation; a vertical slider has its maximum at the top.
class PixmapSlider : public QWidget {
    Q_OBJECT

public:
    explicit PixmapSlider(QWidget *parent = nullptr);

    void setGroovePixmaps(const QString &groove, const QString &fill);
    void setHandlePixmaps(const QString &handle, const QString &activeHandle);
    void setMargins(int left, int top, int right, int bottom);
    void setRange(int min, int max);
    void setSliderValue(int v, bool notify);
    void stepUp();
    void stepDown();
    void setFocusTarget(QWidget *target, bool enable);

    int sliderValue() const { return value; }
    int sliderMinimum() const { return minimum; }
    int sliderMaximum() const { return maximum; }
    bool isVertical() const { return vertical; }

signals:
    void sliderClicked();
    void valueChanged(int value);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    int halfHandle() const;
    double usableLength() const;
    int positionOfValue(int v) const;
    int valueAtPosition(int p) const;
    int handleCentre() const;
    int limitedTrackPosition(int p) const;
    void updateRects();

    bool active = false;
    bool pressed = false;
    bool grabbed = false;
    int grabOffset = 0;
    // Starts true, so a slider whose pictures have not been set yet counts as vertical.
    bool vertical = true;
    int step = 1;
    int value = 0;
    // Minimum and maximum both start at 0, so the range holds a single value until setRange is
    // called.
    int minimum = 0;
    int maximum = 0;
    int handleHeight = 0;
    int handleWidth = 0;
    bool focusTargetEnabled = false;
    // A QPointer reads as null once its widget is destroyed, so a deleted target can be detected
    // instead of reached.
    QPointer<QWidget> focusTarget;
    QPixmap groovePixmap;
    QPixmap fillPixmap;
    QPixmap handlePixmap;
    QPixmap activeHandlePixmap;
    QRect trackRect;
    QRect handleRect;
    QRect fillRect;
    // The margins are stored as float, although setMargins takes ints.
    float marginLeft = 0;
    float marginRight = 0;
    float marginTop = 0;
    float marginBottom = 0;
};
