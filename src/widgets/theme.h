#pragma once

// The theme loader: the application style sheet and the picture folders every widget builds its
// picture paths from (themeRootPath and the other prefixes live with the device model).

#include <QList>
#include <QString>
#include <QStringList>

class QWidget;

// Each row: the theme id as decimal text, then the folder below ":/Theme/".
extern QList<QStringList> themeTable;
extern int currentThemeId;

// Installs the theme's style sheet and sets the picture prefixes. An id without a row changes
// nothing; a theme without a style sheet still gets its prefixes.
void applyTheme(int themeId);

// Multiplies every "<n>px" of a style sheet by the factor, rounding halves up.
QString scaleStyleSheet(const QString &styleSheet, float factor);

// Multiplies the size and position of every widget below the window, then the window's own
// size, by the factor, truncating to whole pixels. A window with the fixed-size dialog hint then
// keeps that size on every platform.
void scaleWindowGeometry(QWidget *window, float factor);
