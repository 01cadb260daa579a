#pragma once

#include <QComboBox>
#include <QPixmap>

class PopupLineEdit;

// Drop-down list that looks like a picture button with a centred text. It opens only when
// there is something to choose.
class ComBoxBtn : public QComboBox {
    Q_OBJECT

public:
    explicit ComBoxBtn(QWidget *parent = nullptr);

    void setStatePixmaps(const QString &normal, const QString &hover);
    void setTextColor(const QString &color);

public slots:
    void popupTop();

    // Every way of opening (press, Space, F4, Alt+Down) comes here: a single item offers no choice.
    void showPopup() override;

protected:
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fitLineEdit();

    bool hovered = false;
    QPixmap normalPixmap;
    QPixmap hoverPixmap;
    PopupLineEdit *popupEdit = nullptr;
};
