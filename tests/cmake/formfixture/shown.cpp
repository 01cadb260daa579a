/*
 * Wraps a generated form; text() returns its label's text.
 */
#include "shown.h"
#include "ui_shown.h"

Shown::Shown() : ui(new Ui_Shown)
{
    ui->setupUi(this);
}

Shown::~Shown()
{
    delete ui;
}

QString Shown::text() const
{
    return ui->label->text();
}
