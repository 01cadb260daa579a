#pragma once

#include <QLabel>
#include <QString>

class QMouseEvent;

// A plain text label whose colour a window sets; until then it shows the theme's colour.
class NumLabel : public QLabel {
    Q_OBJECT

public:
    explicit NumLabel(QWidget *parent = nullptr);

    void setTextColor(const QString &color);

signals:
    void doubleClicked();

protected:
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    QString textColor = QStringLiteral("#666");
};
