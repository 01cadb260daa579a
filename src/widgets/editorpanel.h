#pragma once

// What every panel of the main window offers it: the window walks its panels in one table for
// the full refresh, the language switch and the keyboard's focus order, instead of naming each.

#include <QList>

class NumSpin;

class EditorPanel {
public:
    virtual ~EditorPanel() = default;

    // Shows the model's values (the defaults while the data are locked).
    virtual void refreshFromModel() = 0;
    // Sets every text again after a language switch.
    virtual void retranslate() = 0;
    // The value fields the arrow keys walk, in their order; geqMode leaves out the fields a
    // graphic EQ does not edit.
    virtual QList<NumSpin *> focusFields(bool geqMode) const
    {
        Q_UNUSED(geqMode)
        return {};
    }
};
