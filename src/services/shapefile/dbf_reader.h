#pragma once
// Reading the attribute table (".dbf", dBASE) of a shapefile set.
#include "core/progress_range.h"
#include "models/map_attributes.h"

#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <cstdint>
#include <span>
#include <vector>

namespace formloom {

// One attribute column.
struct DbfField {
    QString name;
    char type = 'C';
    int length = 0;
    int decimalCount = 0;
};

// A table read: the field names in column order and one attribute map per record (empty for
// a deleted record).
struct DbfData {
    QStringList fieldNames;
    std::vector<MapAttributes> rows;
};

// How the table's texts are encoded.
enum class DbfTextEncoding { Latin1, Utf8 };

// Reads a whole ".dbf" file. Throws ShapefileCompilerException ("The DBF attribute table is
// invalid.") for a file shorter than its 32-byte header or whose records are shorter than
// their fields, and ShapefileDataError for a header that runs past the end of the file or a
// field name that is not ASCII. Records cut off by the end of the file are not read.
// Reports its progress through the records to `progress` and stops with
// OperationCancelledError once it is cancelled.
DbfData readDbf(std::span<const std::uint8_t> bytes, DbfTextEncoding encoding, ProgressRange progress = {});

// The value of one trimmed field text: nothing when empty; for "N" and "F" an integer (no
// decimals) or a finite number, else nothing; for "L" whether it is Y or T; for a "D" of eight
// characters (code points) the date as YYYY-MM-DD; otherwise the text itself.
MapAttributeValue parseDbfValue(QStringView text, const DbfField& field);

// The encoding a ".cpg" text names: UTF-8 for "UTF-8", "UTF8" (any case) or its code page
// 65001, else Latin-1.
DbfTextEncoding dbfEncodingFromCpg(QByteArrayView cpg);

} // namespace formloom
