#pragma once

#include "drawing.h"

#include <QList>

class QPainter;
struct Picture;

using Recipe = void (*)(QPainter &p, const Picture &picture);

enum Language { English = 0, Chinese = 1 };

// One row of the picture table: where the picture goes, its exact size and how it is drawn.
struct Picture {
    const char *file;  // below Theme/Default/; ".png" is added unless the name carries it
    int width;
    int height;
    Recipe recipe;
    State state;
    const char *text;  // UTF-8 text printed on the picture, or nullptr
    int param;         // recipe-specific: channel index, language, variant
};

const QList<Picture> &pictureTable();
