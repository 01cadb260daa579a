#pragma once

// The steps of start-up between the application object and the main window, shared by the program
// and its start-up benchmark.

#include <QLocale>
#include <QVariant>

class QSettings;

// Codec, application identity, theme, and the application's filter for hiding modal windows.
void prepareApplication();

// The language to start in (1 English, 2 Chinese) from the stored "Lang" value: a stored 1 or 2
// holds; anything else, absent included, follows the system locale.
int startupLanguage(const QVariant &stored, QLocale::Language systemLanguage);

// Sets `language` from the settings and the system locale and installs the English translation
// when it is chosen. Writes nothing back.
void applyStartupLanguage(const QSettings &settings);

// The folder and name of the last firmware file; an unknown folder is the working directory.
void readFirmwareFileSettings();
