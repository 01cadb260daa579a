#pragma once

#include <QStyledItemDelegate>

// Draws the items of a ComBoxBtn's list centred.
class ComboBoxDelegate : public QStyledItemDelegate {
public:
    explicit ComboBoxDelegate(QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
};
