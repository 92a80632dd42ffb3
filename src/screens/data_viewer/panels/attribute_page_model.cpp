/*
 * Backs the attribute table's view with one page of a layer's features. setPage copies the layer's
 * feature list and field names and keeps the page's layer positions, so view row i shows
 * features_[rows_[i]]. Column 0 carries only a check state, column 1 the feature id, and each
 * later column one field, looked up by name when the view asks. The selected feature is matched by
 * serial, with 0 meaning none, and it drives the check mark, the row tint and the bold id.
 */
#include "screens/data_viewer/panels/attribute_page_model.h"

#include "controllers/attribute_table_text.h"

#include <QColor>
#include <QFont>

namespace formloom {

namespace {

// A field's column is kFirstField plus its index in fields_; e.g. the field at index 2 is column
// 4.
constexpr int kCheckColumn = 0;
constexpr int kIdColumn = 1;
constexpr int kFirstField = 2;

} // namespace

void AttributePageModel::setPage(const MapLayerSource* layer, std::vector<std::size_t> rows,
                                 std::uint64_t selectedSerial)
{
    // The reset tells the view that row and column counts may both change, so it drops its old
    // indexes.
    beginResetModel();
    // A null layer leaves no features and no fields, so only the check and id columns remain.
    features_ = layer != nullptr ? layer->features : MapFeatureList();
    fields_ = layer != nullptr ? layer->fields : QStringList();
    rows_ = std::move(rows);
    selectedSerial_ = selectedSerial;
    endResetModel();
}

MapFeaturePointer AttributePageModel::featureAt(int row) const
{
    // Rows outside the page give null, which cellText and data turn into an empty cell.
    if (row < 0 || std::size_t(row) >= rows_.size())
        return nullptr;
    return features_[rows_[std::size_t(row)]];
}

int AttributePageModel::selectedRow() const
{
    // A linear scan of this page only; serial 0 never matches, so no selection, or a selected
    // feature on another page, gives -1.
    for (std::size_t i = 0; i < rows_.size(); ++i)
        if (selectedSerial_ != 0 && features_[rows_[i]]->serial() == selectedSerial_)
            return int(i);
    return -1;
}

QString AttributePageModel::cellText(int row, int column) const
{
    const MapFeaturePointer feature = featureAt(row);
    if (!feature || column == kCheckColumn)
        return QString();
    if (column == kIdColumn)
        return QString::number(feature->id());
    const int field = column - kFirstField;
    // A column past the last field, or a field the feature lacks, yields empty text rather than an
    // error.
    if (field < 0 || field >= fields_.size())
        return QString();
    const std::optional<MapAttributeValue> value = feature->attributes().find(fields_[field]);
    return value ? attributeValueText(*value) : QString();
}

int AttributePageModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(rows_.size());
}

int AttributePageModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kFirstField + int(fields_.size());
}

QVariant AttributePageModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const MapFeaturePointer feature = featureAt(index.row());
    if (!feature)
        return {};
    const bool selected = selectedSerial_ != 0 && feature->serial() == selectedSerial_;
    switch (role) {
    case Qt::DisplayRole:
        return cellText(index.row(), index.column());
    case Qt::CheckStateRole:
        if (index.column() == kCheckColumn)
            return selected ? Qt::Checked : Qt::Unchecked;
        return {};
    case Qt::BackgroundRole:
        if (selected)
            return QColor::fromRgba(qRgba(0x2E, 0x7D, 0x32, int(0.12 * 255 + 0.5)));
        return {};
    case Qt::FontRole:
        if (selected && index.column() == kIdColumn) {
            QFont bold;
            bold.setBold(true);
            return bold;
        }
        return {};
    case Qt::ForegroundRole:
        return QColor(Qt::white);
    default:
        return {};
    }
}

QVariant AttributePageModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (section == kCheckColumn)
        return QString();
    if (section == kIdColumn)
        return QStringLiteral("Feature ID");
    const int field = section - kFirstField;
    return field >= 0 && field < fields_.size() ? fields_[field] : QString();
}

} // namespace formloom
