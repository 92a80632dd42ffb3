#pragma once
// The attribute table (".dbf") of a shapefile set with its header read and checked, its
// rows decoded one at a time on demand, so rows can be decoded side by side on any
// threads and straight into the features they belong to.
#include "models/map_attributes.h"
#include "services/shapefile/dbf_reader.h"

#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace formloom {

class DbfFieldDecoder;
class MapFeatureArena;

class DbfTable {
public:
    // No fields, no rows.
    DbfTable() = default;
    // Reads the header of a whole ".dbf" file, which must outlive this table. Throws
    // ShapefileCompilerException ("The DBF attribute table is invalid.") for a file shorter
    // than its 32-byte header or whose records are shorter than their fields, and
    // ShapefileDataError for a header that runs past the end of the file or a field name
    // that is not ASCII.
    DbfTable(std::span<const std::uint8_t> bytes, DbfTextEncoding encoding);

    // The field names in column order.
    const QStringList& fieldNames() const { return fieldNames_; }
    // The records the header states that the file holds whole.
    std::size_t rowCount() const { return rowCount_; }
    DbfTextEncoding encoding() const { return encoding_; }

    // The attributes of row `row` (below rowCount): empty for a deleted record, else one
    // value per distinct field name (a repeated name takes the value of its last column).
    MapAttributes row(std::size_t row, DbfFieldDecoder& decoder) const;
    // The same attributes made in `arena`, for a feature of it; `scratch` holds the values
    // meanwhile and serves the next row.
    MapAttributes row(std::size_t row, DbfFieldDecoder& decoder, MapFeatureArena& arena,
                      std::vector<MapAttributeValue>& scratch) const;

private:
    // Decodes row `row` into `values`, one per name; false for a deleted record.
    bool decodeRow(std::size_t row, DbfFieldDecoder& decoder, std::vector<MapAttributeValue>& values) const;

    std::span<const std::uint8_t> bytes_;
    DbfTextEncoding encoding_ = DbfTextEncoding::Latin1;
    std::size_t headerLength_ = 0;
    std::size_t recordLength_ = 0;
    std::size_t rowCount_ = 0;
    std::vector<DbfField> fields_;
    QStringList fieldNames_;
    // The slot of each field in the shared name list.
    std::vector<std::size_t> slotOfField_;
    MapAttributeNames names_;
};

} // namespace formloom
