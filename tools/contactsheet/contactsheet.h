#pragma once

// Lays named pictures out in rows on one dark sheet, each under its name, at their own size.

#include <QImage>
#include <QList>
#include <QPair>
#include <QString>

QImage composeContactSheet(const QString &title, const QList<QPair<QString, QImage>> &shots,
                           int sheetWidth);
