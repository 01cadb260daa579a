#pragma once

#include <QColor>

// The one palette of the theme; the style sheet uses the same colours, so pictures and
// style-sheet widgets sit together without seams.
namespace Palette {
inline const QColor window{0x34, 0x35, 0x33};
inline const QColor raised{0x3c, 0x3c, 0x3a};
inline const QColor panel{0x2c, 0x2c, 0x2c};
inline const QColor deep{0x22, 0x22, 0x21};
inline const QColor titleBar{0x26, 0x26, 0x25};
inline const QColor line{0x4a, 0x4a, 0x4a};
inline const QColor lineCool{0x68, 0x6a, 0x76};
inline const QColor accent{0x20, 0xa1, 0x2d};
inline const QColor accentBright{0x26, 0xe6, 0x17};
inline const QColor text{0xff, 0xff, 0xff};
inline const QColor textSoft{0xdc, 0xdc, 0xdc};
inline const QColor textDim{0x9a, 0x9a, 0x98};
inline const QColor alarm{0xd8, 0x3a, 0x2e};
inline const QColor amber{0xf0, 0xa8, 0x20};
} // namespace Palette
