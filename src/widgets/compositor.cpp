#include "widgets/compositor.h"

#include <QGuiApplication>
#include <QX11Info>

namespace {

int forced = -1;

} // namespace

bool translucentWindowsShown()
{
    if (forced >= 0)
        return forced != 0;
    // Wayland always composites; the other platforms (offscreen among them) draw translucency
    // themselves or have no screen to show it on.
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return true;
    return QX11Info::isCompositingManagerRunning();
}

void forceTranslucentWindows(int shown)
{
    forced = shown;
}
