#pragma once
// Draws the attribute table's cells over the background their model gives them (the tint
// of the selected row), which the table's style sheet would otherwise paint over.
#include <QStyledItemDelegate>

namespace formloom {

class AttributeRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

} // namespace formloom
