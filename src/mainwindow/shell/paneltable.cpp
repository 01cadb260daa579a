/*
 * Keeps the panel rows in the order they were added and runs three walks over them: refresh,
 * retranslate and focus order. Each walk takes the rows whose chosen position is positive and
 * visits them in ascending position.
 */
#include "mainwindow/shell/paneltable.h"

#include <algorithm>

void PanelTable::add(const Row &row)
{
    rows.append(row);
}

// step picks which position to sort by. For example, rows added with refreshStep 2, 0, 1 are
// refreshed third row first, then the first row; the second row is skipped. The stable sort keeps
// rows with equal positions in the order they were added. The pointers point into rows and stay
// usable only until the next add.
QVector<const PanelTable::Row *> PanelTable::walk(int Row::*step) const
{
    QVector<const Row *> order;
    for (const Row &row : rows) {
        if (row.*step > 0)
            order.append(&row);
    }
    std::stable_sort(order.begin(), order.end(),
                     [step](const Row *a, const Row *b) { return a->*step < b->*step; });
    return order;
}

void PanelTable::refreshFromModel(bool keepStrips) const
{
    for (const Row *row : walk(&Row::refreshStep)) {
        // A refresh that keeps the strips skips every row marked refreshedWithStrips.
        if (keepStrips && row->refreshedWithStrips)
            continue;
        for (EditorPanel *panel : row->panels)
            panel->refreshFromModel();
    }
}

void PanelTable::retranslate() const
{
    for (const Row *row : walk(&Row::retranslateStep)) {
        for (EditorPanel *panel : row->panels)
            panel->retranslate();
    }
}

QList<NumSpin *> PanelTable::focusFields(bool geqMode) const
{
    QList<NumSpin *> fields;
    for (const Row *row : walk(&Row::focusStep)) {
        for (const EditorPanel *panel : row->panels)
            fields.append(panel->focusFields(geqMode));
    }
    return fields;
}
