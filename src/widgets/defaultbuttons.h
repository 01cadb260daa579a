#pragma once

// No window of the editor has a default button: in a dialog the toolkit makes its first push
// button the default one and presses it on Return, so that one key would recall or store a
// preset, or open a file browser, without the user having chosen that button. Call it once the
// window's buttons exist.

class QWidget;

void clearDefaultButtons(QWidget *window);
