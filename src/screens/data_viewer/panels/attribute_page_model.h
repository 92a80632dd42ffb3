#pragma once
// The rows of one attribute table page for the table view: a check column that shows the
// selected row, "Feature ID" and one column per field of the layer. Cell texts are made
// when the view asks for them, so showing another page costs only the reset.
#include "models/map_compiler_models.h"

#include <QAbstractTableModel>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace formloom {

class AttributePageModel : public QAbstractTableModel {
public:
    explicit AttributePageModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}

    // Shows the features of `layer` at the layer positions `rows`; `selectedSerial` marks
    // the row of the selected feature (0 for none). The layer's features are shared.
    void setPage(const MapLayerSource* layer, std::vector<std::size_t> rows, std::uint64_t selectedSerial);

    // The feature of a row, or null.
    MapFeaturePointer featureAt(int row) const;
    // The position of the selected row, or -1.
    int selectedRow() const;
    // The text of a cell as shown (before any cut).
    QString cellText(int row, int column) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    MapFeatureList features_;
    QStringList fields_;
    std::vector<std::size_t> rows_;
    std::uint64_t selectedSerial_ = 0;
};

} // namespace formloom
