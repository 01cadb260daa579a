#pragma once

// Whether the desktop shows translucent windows as such. On an X server without a compositing
// manager a translucent window comes out opaque black, so the windows that veil the main window
// paint the veil over a picture of it instead.

bool translucentWindowsShown();

// For tests: 1 or 0 forces the answer, -1 asks the desktop again.
void forceTranslucentWindows(int shown);
