/*
 * Clears default and auto-default from every push button under the window, so Return presses none.
 */
#include "widgets/defaultbuttons.h"

#include <QPushButton>
#include <QWidget>

void clearDefaultButtons(QWidget *window)
{
    const auto buttons = window->findChildren<QPushButton *>();
    for (QPushButton *button : buttons) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
}
