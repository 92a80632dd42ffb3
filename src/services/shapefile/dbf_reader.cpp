#include "services/shapefile/dbf_reader.h"

#include "core/number_format.h"
#include "core/parallel_for.h"
#include "core/text_util.h"
#include "services/shapefile/binary_read.h"
#include "services/shapefile/shapefile_errors.h"

#include <QStringDecoder>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <optional>

namespace formloom {

namespace {

constexpr std::size_t kHeaderSize = 32;
constexpr std::size_t kDescriptorSize = 32;
constexpr std::uint8_t kDescriptorEnd = 0x0D;
constexpr std::uint8_t kDeletedFlag = '*';
// A field spans at most 255 bytes, which decode to at most as many UTF-16 units.
constexpr std::size_t kMaxFieldLength = 255;
// Records read between two looks at the cancel request.
constexpr std::size_t kRecordsPerCheckpoint = 1024;
// Records are decoded in runs of at least this many, a few runs per thread so that threads
// that finish early take more.
constexpr std::size_t kMinRunRecords = 4096;
constexpr std::size_t kRunsPerThread = 4;

[[noreturn]] void failInvalid()
{
    throw ShapefileCompilerException(QStringLiteral("The DBF attribute table is invalid."));
}

std::vector<DbfField> readFields(std::span<const std::uint8_t> bytes, std::size_t headerLength)
{
    std::vector<DbfField> fields;
    fields.reserve(headerLength / kDescriptorSize);
    for (std::size_t at = kHeaderSize; at + kDescriptorSize <= headerLength && bytes[at] != kDescriptorEnd;
         at += kDescriptorSize) {
        const std::uint8_t* descriptor = bytes.data() + at;
        std::size_t nameLength = 0;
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
        field.length = descriptor[16];
        field.decimalCount = descriptor[17];
        fields.push_back(std::move(field));
    }
    return fields;
}

// Decodes one field's bytes into `out` (room for kMaxFieldLength units); returns the end.
class FieldDecoder {
public:
    explicit FieldDecoder(DbfTextEncoding encoding)
        : utf8_(encoding == DbfTextEncoding::Utf8), decoder_(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless)
    {}

    QStringView decode(const std::uint8_t* bytes, std::size_t length)
    {
        if (!utf8_) {
            for (std::size_t i = 0; i < length; ++i)
                buffer_[i] = QChar(char16_t(bytes[i]));
            return QStringView(buffer_, static_cast<qsizetype>(length));
        }
        const QChar* end = decoder_.appendToBuffer(
            buffer_, QByteArrayView(reinterpret_cast<const char*>(bytes), static_cast<qsizetype>(length)));
        return QStringView(buffer_, end - buffer_);
    }

private:
    bool utf8_;
    QStringDecoder decoder_;
    // UTF-8 never yields more UTF-16 units than bytes; the spare units cover the decoder's
    // own headroom.
    QChar buffer_[kMaxFieldLength + 8];
};

// Where each of the eight characters of a date text ends, in UTF-16 units.
using CodePointEnds = std::array<qsizetype, 8>;

// The ends of the characters of `text` when it has exactly eight, counted as code points: a
// character outside the Basic Multilingual Plane is one character, and cutting it between
// its two units would leave halves that no UTF-8 text can hold.
std::optional<CodePointEnds> dateCodePointEnds(QStringView text)
{
    CodePointEnds ends{};
    qsizetype at = 0;
    for (qsizetype& end : ends) {
        if (at == text.size())
            return std::nullopt;
        at += text[at].isHighSurrogate() && at + 1 < text.size() && text[at + 1].isLowSurrogate() ? 2 : 1;
        end = at;
    }
    if (at != text.size())
        return std::nullopt;
    return ends;
}

} // namespace

MapAttributeValue parseDbfValue(QStringView text, const DbfField& field)
{
    if (text.isEmpty())
        return std::monostate{};
    switch (field.type) {
    case 'N':
    case 'F':
        if (field.decimalCount == 0) {
            if (const std::optional<std::int64_t> integer = parseInteger(text))
                return *integer;
        }
        // NaN and the infinities read as numbers but have no JSON form; they count as no value.
        if (const std::optional<double> number = parseDecimal(text); number && std::isfinite(*number))
            return *number;
        return std::monostate{};
    case 'L': {
        const char16_t c = text.size() == 1 ? text[0].unicode() : u'\0';
        return c == u'Y' || c == u'y' || c == u'T' || c == u't';
    }
    case 'D':
        if (const std::optional<CodePointEnds> ends = dateCodePointEnds(text)) {
            QString date;
            date.reserve(text.size() + 2);
            date.append(text.first((*ends)[3])).append(QLatin1Char('-'));
            date.append(text.sliced((*ends)[3], (*ends)[5] - (*ends)[3])).append(QLatin1Char('-'));
            return date.append(text.sliced((*ends)[5]));
        }
        break;
    default:
        break;
    }
    return text.toString();
}

DbfTextEncoding dbfEncodingFromCpg(QByteArrayView cpg)
{
    const QString name = trimWhiteSpace(QString::fromLatin1(cpg)).toUpper();
    if (name == QLatin1String("UTF-8") || name == QLatin1String("UTF8") || name == QLatin1String("65001"))
        return DbfTextEncoding::Utf8;
    return DbfTextEncoding::Latin1;
}

DbfData readDbf(std::span<const std::uint8_t> bytes, DbfTextEncoding encoding, ProgressRange progress)
{
    if (bytes.size() < kHeaderSize)
        failInvalid();
    const std::size_t recordCount = binary::littleU32(bytes.data() + 4);
    const std::size_t headerLength = binary::littleU16(bytes.data() + 8);
    const std::size_t recordLength = binary::littleU16(bytes.data() + 10);
    if (headerLength > bytes.size()) {
        throw ShapefileDataError(
            QStringLiteral("The DBF attribute table is damaged: its header runs past the end of the file."));
    }

    const std::vector<DbfField> fields = readFields(bytes, headerLength);
    std::size_t valuesLength = 0;
    for (const DbfField& field : fields)
        valuesLength += std::size_t(field.length);
    // Each record is a deletion flag and the fields' values; a shorter record cannot hold
    // them (and a record of no bytes would let the count claim any number of them).
    if (1 + valuesLength > recordLength)
        failInvalid();

    DbfData data;
    data.fieldNames.reserve(static_cast<qsizetype>(fields.size()));
    // Every row shares one list of the distinct names; a repeated name keeps its first place
    // and takes the value of its last column.
    std::vector<QString> distinct;
    std::vector<std::size_t> slotOfField;
    slotOfField.reserve(fields.size());
    for (const DbfField& field : fields) {
        data.fieldNames.push_back(field.name);
        const auto known = std::find(distinct.begin(), distinct.end(), field.name);
        slotOfField.push_back(static_cast<std::size_t>(known - distinct.begin()));
        if (known == distinct.end())
            distinct.push_back(field.name);
    }
    const std::size_t slots = distinct.size();
    const MapAttributeNames names(std::move(distinct));

    const std::size_t count = std::min(recordCount, (bytes.size() - headerLength) / recordLength);
    // Deleted records keep the empty row they start with; the others are read side by side
    // in runs of records, each run with a decoder of its own.
    data.rows.resize(count);
    const std::size_t runs =
        std::max<std::size_t>(1, std::min(count / kMinRunRecords, kRunsPerThread * processorCount()));
    std::atomic<std::size_t> recordsRead{0};
    parallelFor(runs, [&](std::size_t run) {
        const std::size_t begin = count * run / runs;
        const std::size_t end = count * (run + 1) / runs;
        FieldDecoder decoder(encoding);
        for (std::size_t i = begin; i < end; ++i) {
            if (i % kRecordsPerCheckpoint == 0)
                progress.checkpoint(recordsRead.load(std::memory_order_relaxed), count);
            const std::uint8_t* record = bytes.data() + headerLength + i * recordLength;
            if (record[0] == kDeletedFlag)
                continue;
            std::vector<MapAttributeValue> values(slots);
            const std::uint8_t* value = record + 1;
            for (std::size_t f = 0; f < fields.size(); ++f) {
                const QStringView text = trimWhiteSpaceView(decoder.decode(value, std::size_t(fields[f].length)));
                value += fields[f].length;
                values[slotOfField[f]] = parseDbfValue(text, fields[f]);
            }
            data.rows[i] = MapAttributes(names, std::move(values));
        }
        recordsRead += end - begin;
    });
    progress.report(1.0);
    return data;
}

} // namespace formloom
