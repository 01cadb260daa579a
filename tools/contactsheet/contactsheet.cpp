/*
 * Builds one image from captioned pictures in two passes. The first pass places each picture in
 * left-to-right rows and works out the sheet's width and height. The second pass paints the title
 * strip, then each caption and picture at its saved position.
 */
#include "contactsheet.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

namespace {

constexpr int gap = 16;
constexpr int captionHeight = 22;
constexpr int titleHeight = 40;

struct Placed {
    QPoint at;
    // Index into shots, so the painting pass can find the picture's name and image again.
    int index;
};

} // namespace

QImage composeContactSheet(const QString &title, const QList<QPair<QString, QImage>> &shots,
                           int sheetWidth)
{
    // Rows filled from left to right; a picture wider than the sheet gets a row of its own.
    QList<Placed> placed;
    int x = gap;
    int y = titleHeight;
    int rowHeight = 0;
    int width = sheetWidth;
    for (int i = 0; i < shots.size(); ++i) {
        const QSize size = shots.at(i).second.size();
        // A row only wraps when it already holds a picture (x > gap). So in a 100-wide sheet, a
        // 90-wide picture at x = 16 needs 122 but stays on its row and widens the sheet through
        // width instead.
        if (x > gap && x + size.width() + gap > sheetWidth) {
            x = gap;
            y += rowHeight + gap;
            rowHeight = 0;
        }
        placed.append({QPoint(x, y), i});
        x += size.width() + gap;
        width = std::max(width, x);
        rowHeight = std::max(rowHeight, size.height() + captionHeight);
    }
    // The sheet ends one gap below the last row's tallest caption plus picture.
    const int height = y + rowHeight + gap;

    QImage sheet(width, height, QImage::Format_RGB32);
    // Neither black nor the windows' dark grey, so every window's edge shows.
    sheet.fill(QColor(0x5a, 0x6e, 0x7a));
    QPainter painter(&sheet);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(14);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRect(gap, 0, width - 2 * gap, titleHeight), Qt::AlignVCenter, title);
    for (const Placed &p : placed) {
        const auto &shot = shots.at(p.index);
        painter.drawText(QRect(p.at, QSize(shot.second.width(), captionHeight)),
                         Qt::AlignLeft | Qt::AlignVCenter, shot.first);
        painter.drawImage(p.at + QPoint(0, captionHeight), shot.second);
    }
    return sheet;
}
