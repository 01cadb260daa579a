#pragma once

#include "link/hidrawnode.h"

#include <QVector>

// The hidraw devices present, as udev knows them. Empty when udev cannot be reached.
QVector<HidrawNode> udevHidrawNodes();
