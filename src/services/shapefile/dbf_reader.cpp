#include "services/shapefile/dbf_reader.h"

#include "core/number_format.h"
#include "core/parallel_for.h"
#include "core/text_util.h"
#include "services/shapefile/dbf_field_decoder.h"
#include "services/shapefile/dbf_table.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <optional>

namespace formloom {

namespace {

// Records read between two looks at the cancel request.
constexpr std::size_t kRecordsPerCheckpoint = 1024;
// Records are decoded in runs of at least this many, a few runs per thread so that threads
// that finish early take more.
constexpr std::size_t kMinRunRecords = 4096;
constexpr std::size_t kRunsPerThread = 4;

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
    const DbfTable table(bytes, encoding);
    DbfData data;
    data.fieldNames = table.fieldNames();
    // Rows are decoded side by side in runs of records, each run with a decoder of its own.
    const std::size_t count = table.rowCount();
    data.rows.resize(count);
    const std::size_t runs =
        std::max<std::size_t>(1, std::min(count / kMinRunRecords, kRunsPerThread * processorCount()));
    std::atomic<std::size_t> recordsRead{0};
    parallelFor(runs, [&](std::size_t run) {
        const std::size_t begin = count * run / runs;
        const std::size_t end = count * (run + 1) / runs;
        DbfFieldDecoder decoder(encoding);
        for (std::size_t i = begin; i < end; ++i) {
            if (i % kRecordsPerCheckpoint == 0)
                progress.checkpoint(recordsRead.load(std::memory_order_relaxed), count);
            data.rows[i] = table.row(i, decoder);
        }
        recordsRead += end - begin;
    });
    progress.report(1.0);
    return data;
}

} // namespace formloom
