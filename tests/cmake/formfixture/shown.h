/*
 * A widget that owns a generated form and exposes its label text.
 */
#pragma once

#include <QString>
#include <QWidget>

class Ui_Shown;

class Shown : public QWidget {
    Q_OBJECT

public:
    Shown();
    ~Shown() override;

    QString text() const;

private:
    Ui_Shown *ui;
};
