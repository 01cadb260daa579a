#pragma once

// A section title inside a menu (the "左" and "右" rows of the channel-type menu): a plain label
// that the theme gives its grey title look, shown through a disabled widget action.

#include <QWidget>

class QLabel;

class MyMenuItem : public QWidget {
    Q_OBJECT

public:
    explicit MyMenuItem(const QString &title, QWidget *parent = nullptr);

    QString title() const;

private:
    QLabel *titleLabel;
};
