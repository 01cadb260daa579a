#pragma once

// The walk through the editor's windows that the contact sheets show: the main window in its
// states, the menus and lists, every dialog and message kind, in the language of the moment,
// then the same in English.

#include "windowshooter.h"

#include <QString>

class Korrin;
class QWidget;

class Scenario {
public:
    explicit Scenario(Korrin &window) : window(window) {}

    // Starts in Chinese against a processor that is not connected yet; writes the pictures and
    // the sheets below the folder.
    void run(const QString &folder);

private:
    void shootLanguage();
    void shootMainWindow();
    void shootMenus();
    void shootDialogs();
    void shootMessageBoxes();
    void shootLockedWindow();
    void shootEditedWindow();
    void linkFirstStrips(int group);
    void switchEqMode(const QString &name);
    void shootMenu(const QString &name, QWidget *button);
    void shootTypeSubMenu();
    void shootComboPopup(const QString &name, const char *comboName);
    void save(const QString &folder, const QString &tag, const QString &title);

    Korrin &window;
    WindowShooter shooter;
};
