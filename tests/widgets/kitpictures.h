#pragma once

#include <QColor>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QSize>
#include <QString>
#include <QWidget>

#include <cstdlib>

// Writes a solid picture as PNG and returns its path without extension, as the widgets name
// their pictures.
inline QString writePicture(const QString &dir, const QString &name, QSize size, QColor color) {
    const QString base = dir + QLatin1Char('/') + name;
    QDir().mkpath(QFileInfo(base).absolutePath());
    QImage image(size, QImage::Format_ARGB32);
    image.fill(color);
    image.save(base + QStringLiteral(".png"));
    return base;
}

inline bool colourNear(QRgb actual, QColor expected, int tolerance = 3) {
    return std::abs(qRed(actual) - expected.red()) <= tolerance
        && std::abs(qGreen(actual) - expected.green()) <= tolerance
        && std::abs(qBlue(actual) - expected.blue()) <= tolerance;
}

// What the widget paints over a transparent background.
inline QImage renderWidget(QWidget &widget) {
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// Saves a look at the widget for the developer, under the test output folder.
inline void keepLook(const QImage &image, const QString &name) {
    const QString dir = qEnvironmentVariable("TARSEL_TEST_OUTPUT");
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    image.save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}
