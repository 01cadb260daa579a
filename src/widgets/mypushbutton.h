#pragma once

#include <QColor>
#include <QPixmap>
#include <QPoint>
#include <QPushButton>
#include <QRect>
#include <QString>

class QEvent;
class QMouseEvent;
class QPainter;
class QPaintEvent;

// The picture button of every window: draws one of its state pictures (normal, hover, selected,
// selected while hovered, and the disabled ones) and a text whose colour follows the same states,
// and takes its fixed size from the normal picture. "Selected" is the button's own on/off state,
// set by the windows, independent of the toolkit's checkable state.
class myPushButton : public QPushButton {
    Q_OBJECT

public:
    explicit myPushButton(QWidget *parent = nullptr);

    // Picture paths without file extension; an empty path leaves that picture out.
    void setStatePixmaps(const QString &normal, const QString &hover, const QString &selected,
                         const QString &selectedHover, const QString &disabled = QString(),
                         const QString &disabledSelected = QString());
    // An invalid selectedHover colour takes the hover colour.
    void setTextColors(const QColor &normal, const QColor &hover, const QColor &selected,
                       const QColor &selectedHover);
    // An empty selectedText takes text; with both empty the toolkit's text is drawn.
    void setButtonTexts(const QString &text, const QString &selectedText);
    // Moves the top of the text area down by 2 * n pixels.
    void setTextTopOffset(int n);
    void setSelectState(bool selected, bool notify);
    bool selectState() const;

    // Free for the window's use: the speaker-position panel keeps the output channel here.
    int routeNumber = -1;

signals:
    void mouseEntered();
    void mouseLeaved();
    void rightButtonClicked(QPoint globalPos);
    void doubleClicked();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QPixmap loadMatching(const QString &path) const;
    void paintBase();
    void drawLabel(QPainter &painter, const QColor &color, const QString &label) const;

    bool hovered = false;
    bool selected = false;
    // Named apart from QAbstractButton::text(), which it must not hide.
    QString buttonText;
    QString selectedText;
    QPixmap normalPixmap;
    QPixmap hoverPixmap;
    QPixmap selectedPixmap;
    QPixmap selectedHoverPixmap;
    QPixmap disabledPixmap;
    QPixmap disabledSelectedPixmap;
    QColor normalColor = QColor(QStringLiteral("#000"));
    QColor hoverColor = QColor(QStringLiteral("#F00"));
    QColor selectedColor = QColor(QStringLiteral("#FFF"));
    QColor selectedHoverColor;
    QColor disabledColor = QColor(QStringLiteral("#434d57"));
    QRect textRect;
    QPoint pixmapPos;
    int textTopOffset = 0;
    int fontPixelSize = 12;
};
