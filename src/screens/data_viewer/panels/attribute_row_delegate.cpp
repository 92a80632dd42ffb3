/*
 * Paints the model's BackgroundRole colour into each cell's rect before the standard item
 * painting, so the tint sits under the text.
 */
#include "screens/data_viewer/panels/attribute_row_delegate.h"

#include <QPainter>

namespace formloom {

void AttributeRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QVariant background = index.data(Qt::BackgroundRole);
    if (background.canConvert<QColor>())
        painter->fillRect(option.rect, background.value<QColor>());
    QStyledItemDelegate::paint(painter, option, index);
}

} // namespace formloom
