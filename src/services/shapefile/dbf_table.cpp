/*
 * The constructor reads the 32-byte header (record count at offset 4, header length at 8, record
 * length at 10), then the field descriptors, and gives each field a slot in one shared list of
 * distinct names. Rows are decoded later, on demand, from the borrowed bytes. Both row overloads
 * go through decodeRow, which reports a deleted record so that they return empty attributes. One
 * overload builds standalone attributes; the other builds them in an arena and reuses a scratch
 * vector from row to row.
 */
#include "services/shapefile/dbf_table.h"

#include "models/map_feature_arena.h"

#include "core/text_util.h"
#include "services/shapefile/binary_read.h"
#include "services/shapefile/dbf_field_decoder.h"
#include "services/shapefile/shapefile_errors.h"

#include <algorithm>

namespace formloom {

namespace {

constexpr std::size_t kHeaderSize = 32;
constexpr std::size_t kDescriptorSize = 32;
constexpr std::uint8_t kDescriptorEnd = 0x0D;
constexpr std::uint8_t kDeletedFlag = '*';

[[noreturn]] void failInvalid()
{
    throw ShapefileCompilerException(QStringLiteral("The DBF attribute table is invalid."));
}

std::vector<DbfField> readFields(std::span<const std::uint8_t> bytes, std::size_t headerLength)
{
    std::vector<DbfField> fields;
    fields.reserve(headerLength / kDescriptorSize);
    // Descriptors follow the header in 32-byte steps. The loop stops at the 0x0D terminator or
    // where a whole descriptor no longer fits inside the header length, so a header with no
    // terminator is not read past its end.
    for (std::size_t at = kHeaderSize; at + kDescriptorSize <= headerLength && bytes[at] != kDescriptorEnd;
         at += kDescriptorSize) {
        const std::uint8_t* descriptor = bytes.data() + at;
        std::size_t nameLength = 0;
        // The name is at most the first 11 bytes and ends at the first zero byte.
        while (nameLength < 11 && descriptor[nameLength] != 0)
            ++nameLength;
        for (std::size_t i = 0; i < nameLength; ++i) {
            if (descriptor[i] >= 0x80) {
                throw ShapefileDataError(
                    QStringLiteral("The DBF attribute table is damaged: field %1 has a name that is not ASCII text.")
                        .arg(fields.size() + 1));
            }
        }
        DbfField field;
        field.name = trimWhiteSpace(
            QString::fromLatin1(reinterpret_cast<const char*>(descriptor), static_cast<qsizetype>(nameLength)));
        field.type = static_cast<char>(descriptor[11]);
        // Length and decimal count are single bytes, so a field spans at most 255 bytes, which
        // matches DbfFieldDecoder's limit.
        field.length = descriptor[16];
        field.decimalCount = descriptor[17];
        fields.push_back(std::move(field));
    }
    return fields;
}

} // namespace

DbfTable::DbfTable(std::span<const std::uint8_t> bytes, DbfTextEncoding encoding) : bytes_(bytes), encoding_(encoding)
{
    if (bytes.size() < kHeaderSize)
        failInvalid();
    const std::size_t recordCount = binary::littleU32(bytes.data() + 4);
    headerLength_ = binary::littleU16(bytes.data() + 8);
    recordLength_ = binary::littleU16(bytes.data() + 10);
    if (headerLength_ > bytes.size()) {
        throw ShapefileDataError(
            QStringLiteral("The DBF attribute table is damaged: its header runs past the end of the file."));
    }

    fields_ = readFields(bytes, headerLength_);
    std::size_t valuesLength = 0;
    for (const DbfField& field : fields_)
        valuesLength += std::size_t(field.length);
    // Each record is a deletion flag and the fields' values; a shorter record cannot hold
    // them (and a record of no bytes would let the count claim any number of them).
    if (1 + valuesLength > recordLength_)
        failInvalid();

    // Every row shares one list of the distinct names; a repeated name keeps its first place
    // and takes the value of its last column.
    fieldNames_.reserve(static_cast<qsizetype>(fields_.size()));
    std::vector<QString> distinct;
    slotOfField_.reserve(fields_.size());
    for (const DbfField& field : fields_) {
        fieldNames_.push_back(field.name);
        const auto known = std::find(distinct.begin(), distinct.end(), field.name);
        // A name not seen before gets the index it is about to take at the end of distinct. For
        // example, fields A, B, A get slots 0, 1, 0.
        slotOfField_.push_back(static_cast<std::size_t>(known - distinct.begin()));
        if (known == distinct.end())
            distinct.push_back(field.name);
    }
    names_ = MapAttributeNames(std::move(distinct));
    // After the check above, recordLength_ is at least 1, so the division is defined. Records that
    // the file cannot hold whole are dropped: with 1000 bytes, a header of 100, records of 50 and
    // a stated count of 20, the table has 18 rows.
    rowCount_ = std::min(recordCount, (bytes.size() - headerLength_) / recordLength_);
}

bool DbfTable::decodeRow(std::size_t row, DbfFieldDecoder& decoder, std::vector<MapAttributeValue>& values) const
{
    const std::uint8_t* record = bytes_.data() + headerLength_ + row * recordLength_;
    if (record[0] == kDeletedFlag)
        return false;
    // Resizing to the name count resets any values left in a reused vector. Each slot is then
    // written by its fields in column order, so the last one wins.
    values.assign(names_.size(), MapAttributeValue());
    const std::uint8_t* value = record + 1;
    for (std::size_t f = 0; f < fields_.size(); ++f) {
        const QStringView text = trimWhiteSpaceView(decoder.decode(value, std::size_t(fields_[f].length)));
        value += fields_[f].length;
        values[slotOfField_[f]] = parseDbfValue(text, fields_[f]);
    }
    return true;
}

MapAttributes DbfTable::row(std::size_t row, DbfFieldDecoder& decoder) const
{
    std::vector<MapAttributeValue> values;
    if (!decodeRow(row, decoder, values))
        return {};
    return MapAttributes(names_, std::move(values));
}

MapAttributes DbfTable::row(std::size_t row, DbfFieldDecoder& decoder, MapFeatureArena& arena,
                            std::vector<MapAttributeValue>& scratch) const
{
    if (!decodeRow(row, decoder, scratch))
        return {};
    MapAttributes attributes = arena.attributes(names_, scratch);
    // Empties scratch so it is ready for the next row.
    scratch.clear();
    return attributes;
}

} // namespace formloom
