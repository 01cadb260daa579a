#pragma once

// The main window's panels in one table: each row says where the panel (or group of panels, the
// sixteen strips say) stands in the full refresh, in the language switch and in the keyboard's
// focus order. The window walks the table; adding a panel is one row.

#include "widgets/editorpanel.h"

#include <QList>
#include <QVector>

class NumSpin;

class PanelTable {
public:
    // Position 0 leaves the row out of that walk; rows are walked by ascending position.
    struct Row {
        QVector<EditorPanel *> panels;
        int refreshStep = 0;
        bool refreshedWithStrips = false;   // left out of a refresh that keeps the strips
        int retranslateStep = 0;
        int focusStep = 0;
    };

    void add(const Row &row);

    void refreshFromModel(bool keepStrips) const;
    void retranslate() const;
    QList<NumSpin *> focusFields(bool geqMode) const;

    template <typename Panel, int N>
    static QVector<EditorPanel *> group(Panel *const (&panels)[N])
    {
        QVector<EditorPanel *> all;
        all.reserve(N);
        for (Panel *panel : panels)
            all.append(panel);
        return all;
    }

private:
    QVector<const Row *> walk(int Row::*step) const;

    QVector<Row> rows;
};
