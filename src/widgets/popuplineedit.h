#pragma once

#include <QLineEdit>

// Read-only text of a ComBoxBtn: shows the current item centred and reports a click.
class PopupLineEdit : public QLineEdit {
    Q_OBJECT

public:
    explicit PopupLineEdit(QWidget *parent = nullptr);

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
};
