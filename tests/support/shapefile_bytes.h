/*
 * Builds shapefile test inputs byte by byte. ByteSink packs integers and doubles in either byte
 * order, and the content functions lay out one record body per shape type. ShpBytes wraps those
 * bodies in numbered record headers and keeps a matching index as it goes, while DbfBytes builds
 * the attribute table from declared fields and padded rows. The declared* setters and
 * `declaredWords` let a test write header values that disagree with the data, so readers can be
 * fed damaged files without editing bytes by hand.
 */
#pragma once
// Hand-built ".shp" and ".dbf" bytes for the tests of the shapefile readers: well-formed
// records, and the damaged ones the readers must refuse.
#include <QByteArray>
#include <QString>

#include <bit>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace formloom::test {

using Position = std::pair<double, double>;
using Part = std::vector<Position>;

// Little- and big-endian numbers appended to a byte array.
class ByteSink {
public:
    // Most significant byte first: 1 becomes 00 00 00 01.
    void bigI32(std::int32_t v)
    {
        const auto u = static_cast<std::uint32_t>(v);
        for (int shift = 24; shift >= 0; shift -= 8)
            bytes.append(static_cast<char>((u >> shift) & 0xFF));
    }
    // Least significant byte first: 1 becomes 01 00 00 00.
    void littleI32(std::int32_t v)
    {
        const auto u = static_cast<std::uint32_t>(v);
        for (int shift = 0; shift <= 24; shift += 8)
            bytes.append(static_cast<char>((u >> shift) & 0xFF));
    }
    void littleU16(std::uint16_t v)
    {
        bytes.append(static_cast<char>(v & 0xFF));
        bytes.append(static_cast<char>(v >> 8));
    }
    void littleF64(double v)
    {
        // The double's IEEE bits are written low byte first, as for the integers.
        const auto u = std::bit_cast<std::uint64_t>(v);
        for (int shift = 0; shift <= 56; shift += 8)
            bytes.append(static_cast<char>((u >> shift) & 0xFF));
    }

    QByteArray bytes;
};

// Record contents (from the shape type on).
inline QByteArray pointContent(double x, double y, std::int32_t type = 1)
{
    ByteSink out;
    out.littleI32(type);
    out.littleF64(x);
    out.littleF64(y);
    // Type 11 adds Z and M values and type 21 only M, so a type 1 body is 20 bytes, type 21 is 28
    // and type 11 is 36.
    if (type == 11) {
        out.littleF64(0.0); // z
        out.littleF64(0.0); // m
    } else if (type == 21) {
        out.littleF64(0.0); // m
    }
    return out.bytes;
}

// Lines (3, 13, 23) and polygons (5, 15, 25); the Z and M blocks are appended as zeros.
inline QByteArray partsContent(std::int32_t type, const std::vector<Part>& parts)
{
    ByteSink out;
    out.littleI32(type);
    // The four-double bounding box is written as zeros, whatever the points are.
    for (int i = 0; i < 4; ++i)
        out.littleF64(0.0); // box
    std::int32_t points = 0;
    for (const Part& part : parts)
        points += static_cast<std::int32_t>(part.size());
    out.littleI32(static_cast<std::int32_t>(parts.size()));
    out.littleI32(points);
    // Each part's start index counts the points before it: parts of 2 and 3 points give starts 0
    // and 2.
    std::int32_t start = 0;
    for (const Part& part : parts) {
        out.littleI32(start);
        start += static_cast<std::int32_t>(part.size());
    }
    for (const Part& part : parts) {
        for (const Position& p : part) {
            out.littleF64(p.first);
            out.littleF64(p.second);
        }
    }
    // Types 20 and up carry only an M block, while 10 to 19 carry a Z and an M block; each block
    // is a zero range pair plus one zero per point.
    const int extraBlocks = type >= 20 ? 1 : type >= 10 ? 2 : 0;
    for (int block = 0; block < extraBlocks; ++block) {
        out.littleF64(0.0);
        out.littleF64(0.0);
        for (std::int32_t i = 0; i < points; ++i)
            out.littleF64(0.0);
    }
    // For one part of three points of type 3 this gives 4 + 32 + 4 + 4 + 4 + 48 = 96 bytes.
    return out.bytes;
}

inline QByteArray multiPointContent(const Part& points, std::int32_t type = 8)
{
    ByteSink out;
    out.littleI32(type);
    for (int i = 0; i < 4; ++i)
        out.littleF64(0.0);
    // No Z or M block is appended here, even when `type` names a Z or M multipoint.
    out.littleI32(static_cast<std::int32_t>(points.size()));
    for (const Position& p : points) {
        out.littleF64(p.first);
        out.littleF64(p.second);
    }
    return out.bytes;
}

inline QByteArray nullContent()
{
    ByteSink out;
    // Only a type word of zero, so the body is 4 bytes, declared as 2 words.
    out.littleI32(0);
    return out.bytes;
}

// A ".shp" file: a header of the given shape type and extent, then records.
class ShpBytes {
public:
    explicit ShpBytes(std::int32_t shapeType = 1, std::vector<double> extent = {0.0, 0.0, 1.0, 1.0})
        : shapeType_(shapeType), extent_(std::move(extent))
    {}

    // Appends a record; `declaredWords` overrides the content length written in its header.
    ShpBytes& record(const QByteArray& content, std::optional<std::int32_t> declaredWords = std::nullopt)
    {
        ByteSink out;
        // Record numbers start at 1 and rise with each call.
        out.bigI32(++number_);
        // Lengths are counted in 16-bit words, so an odd-sized content is rounded down.
        out.bigI32(declaredWords.value_or(static_cast<std::int32_t>(content.size() / 2)));
        // The offset is taken before this record is appended, so it points at the record's own
        // header. The first record sits at word 50; after a 20-byte point body plus its 8-byte
        // header, the next sits at (100 + 28) / 2 = 64. Bytes added with raw() shift later offsets
        // too.
        index_.bigI32(static_cast<std::int32_t>((100 + records_.size()) / 2));
        // The index always holds the true content length, never `declaredWords`.
        index_.bigI32(static_cast<std::int32_t>(content.size() / 2));
        records_ += out.bytes + content;
        return *this;
    }
    // Appends bytes after the records as they are.
    ShpBytes& raw(const QByteArray& bytes)
    {
        records_ += bytes;
        return *this;
    }

    QByteArray bytes() const { return header(100 + records_.size()) + records_; }
    // The matching ".shx" index of the records' offsets and lengths.
    QByteArray indexBytes() const { return header(100 + index_.bytes.size()) + index_.bytes; }

private:
    // The header is 100 bytes only with a four-value extent; any other size shifts everything
    // after it. The .shp and .shx files share this header and differ only in the length written.
    QByteArray header(qsizetype fileBytes) const
    {
        ByteSink out;
        out.bigI32(9994);
        for (int i = 0; i < 5; ++i)
            out.bigI32(0);
        out.bigI32(static_cast<std::int32_t>(fileBytes / 2));
        out.littleI32(1000);
        out.littleI32(shapeType_);
        for (double v : extent_)
            out.littleF64(v);
        for (int i = 0; i < 4; ++i)
            out.littleF64(0.0);
        return out.bytes;
    }

    std::int32_t shapeType_;
    std::vector<double> extent_;
    std::int32_t number_ = 0;
    QByteArray records_;
    ByteSink index_;
};

// A ".dbf" file of dBASE III form.
class DbfBytes {
public:
    struct Field {
        std::string name;
        char type;
        int length;
        int decimals;
    };

    DbfBytes& field(std::string name, char type, int length, int decimals = 0)
    {
        fields_.push_back({std::move(name), type, length, decimals});
        return *this;
    }
    // Appends a record of values (Latin-1 or UTF-8 bytes), each padded or cut to its field.
    DbfBytes& record(const std::vector<std::string>& values, bool deleted = false)
    {
        // The first byte of each row is the deletion flag, with '*' marking a deleted record.
        std::string row(1, deleted ? '*' : ' ');
        for (std::size_t i = 0; i < fields_.size(); ++i) {
            // Missing values become blanks, and values beyond the field count are dropped.
            std::string value = i < values.size() ? values[i] : std::string();
            value.resize(static_cast<std::size_t>(fields_[i].length), ' ');
            row += value;
        }
        rows_.push_back(std::move(row));
        return *this;
    }
    // Values written in the header in place of the true ones.
    DbfBytes& declaredRecordCount(std::uint32_t count)
    {
        recordCount_ = count;
        return *this;
    }
    DbfBytes& declaredRecordLength(std::uint16_t length)
    {
        recordLength_ = length;
        return *this;
    }
    DbfBytes& declaredHeaderLength(std::uint16_t length)
    {
        headerLength_ = length;
        return *this;
    }

    int recordLength() const
    {
        // One byte for the deletion flag plus each field's width.
        int length = 1;
        for (const Field& f : fields_)
            length += f.length;
        return length;
    }

    QByteArray bytes() const
    {
        ByteSink out;
        out.bytes.append(char(0x03));
        // Three fixed bytes fill the header's date slots.
        out.bytes.append(char(124));
        out.bytes.append(char(1));
        out.bytes.append(char(1));
        out.littleI32(static_cast<std::int32_t>(recordCount_ >= 0 ? std::uint32_t(recordCount_) : rows_.size()));
        out.littleU16(headerLength_ >= 0 ? std::uint16_t(headerLength_)
                                         : static_cast<std::uint16_t>(32 + 32 * fields_.size() + 1));
        out.littleU16(recordLength_ >= 0 ? std::uint16_t(recordLength_) : static_cast<std::uint16_t>(recordLength()));
        // Twenty reserved zero bytes complete the 32-byte file header.
        out.bytes.append(20, '\0');
        for (const Field& f : fields_) {
            std::string name = f.name;
            // Names are cut or NUL-padded to 11 bytes.
            name.resize(11, '\0');
            out.bytes.append(name.data(), 11);
            out.bytes.append(f.type);
            out.bytes.append(4, '\0');
            // Length and decimals each take a single byte of the 32-byte field descriptor.
            out.bytes.append(static_cast<char>(f.length));
            out.bytes.append(static_cast<char>(f.decimals));
            out.bytes.append(14, '\0');
        }
        out.bytes.append(char(0x0D));
        for (const std::string& row : rows_)
            out.bytes.append(row.data(), static_cast<qsizetype>(row.size()));
        // 0x1A closes the file after the last row.
        out.bytes.append(char(0x1A));
        return out.bytes;
    }

private:
    std::vector<Field> fields_;
    std::vector<std::string> rows_;
    // A value of -1 means the true value is written. The wider signed types let every value of the
    // written width be declared while -1 stays distinct.
    std::int64_t recordCount_ = -1;
    std::int32_t recordLength_ = -1;
    std::int32_t headerLength_ = -1;
};

} // namespace formloom::test
