// Shapefile main-file reader on arbitrary bytes: it must refuse them with a message or give
// records whose parts stay within the thinning bound and whose positions it can write. Read
// through a ".shx" index of any kind (the one its records make, that one cut short or with
// one entry changed as the input picks, the input itself), it must give exactly what the
// walk alone gives: the same records or the same message.
#include "core/json_writer.h"
#include "core/user_error.h"
#include "fuzz_support.h"
#include "services/shapefile/shp_reader.h"
#include "services/shapefile/shp_records.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>
#include <vector>

using namespace formloom;

using formloom::fuzz::require;

namespace {

void appendBits(std::string& out, const void* data, std::size_t size)
{
    out.append(static_cast<const char*>(data), size);
}

// Everything a read gives, byte for byte: the records' types, coordinates and part ends, or
// the failure's message.
std::string outcomeOf(std::span<const std::uint8_t> shp, std::span<const std::uint8_t> index)
{
    std::string out;
    try {
        const ShpContent content = readShp(shp, index);
        for (const std::optional<MapGeometry>& record : content.records) {
            if (!record) {
                out += "none;";
                continue;
            }
            out += std::to_string(int(record->type())) + ":";
            appendBits(out, record->coordinates().data(), record->coordinates().size_bytes());
            for (std::size_t part = 0; part < record->partCount(); ++part) {
                const std::size_t end = record->partEnd(part);
                appendBits(out, &end, sizeof end);
            }
            out += ";";
        }
    } catch (const UserError& error) {
        out = "failure: " + error.message().toStdString();
    }
    return out;
}

void putBigWord(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + std::size_t(i)] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
}

// The index that the records of `shp` make, after a 100-byte header.
std::vector<std::uint8_t> indexOf(std::span<const std::uint8_t> shp)
{
    const ShpRecords records(shp, {});
    std::vector<std::uint8_t> index(100 + 8 * records.size(), 0);
    for (std::size_t i = 0; i < records.size(); ++i) {
        const std::span<const std::uint8_t> content = records.content(i);
        putBigWord(index, 100 + 8 * i, static_cast<std::uint32_t>((content.data() - shp.data() - 8) / 2));
        putBigWord(index, 104 + 8 * i, static_cast<std::uint32_t>(content.size() / 2));
    }
    return index;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> shp(data, size);
    const std::string walked = outcomeOf(shp, {});

    std::vector<std::uint8_t> index = indexOf(shp);
    require(outcomeOf(shp, index) == walked);
    require(outcomeOf(shp, shp) == walked);
    const std::size_t entries = (index.size() - 100) / 8;
    if (entries > 0 && size >= 4) {
        // The last bytes of the input pick an entry and what to do to it.
        std::uint32_t pick;
        std::memcpy(&pick, data + size - 4, sizeof pick);
        const std::size_t entry = pick % entries;
        const std::size_t at = 100 + 8 * entry;
        std::vector<std::uint8_t> changed = index;
        switch ((pick >> 24) % 5) {
        case 0:
            changed.resize(at + (pick >> 8) % 8);
            break;
        case 1:
            putBigWord(changed, at, (pick >> 8) & 0xFFFF);
            break;
        case 2:
            putBigWord(changed, at + 4, (pick >> 8) & 0xFFFF);
            break;
        case 3:
            if (entry + 1 < entries)
                std::swap_ranges(changed.begin() + std::ptrdiff_t(at), changed.begin() + std::ptrdiff_t(at + 8),
                                 changed.begin() + std::ptrdiff_t(at + 8));
            break;
        default:
            changed[at + (pick >> 8) % 8] ^= static_cast<std::uint8_t>(pick >> 16) | 1;
            break;
        }
        require(outcomeOf(shp, changed) == walked);
    }

    ShpContent content;
    try {
        content = readShp(shp, index);
    } catch (const UserError&) {
        return 0;
    }
    // Every record takes at least its 8-byte frame and a 4-byte shape type.
    require(content.records.size() <= size / 12);
    require(content.indexedRecords == content.records.size());
    for (const std::optional<MapGeometry>& record : content.records) {
        if (!record)
            continue;
        for (std::size_t part = 0; part < record->partCount(); ++part) {
            // A thinned ring may gain its closing position.
            require(record->part(part).size() / 2 <= kMaxPartPositions + 2);
        }
        try {
            JsonWriter out;
            record->toJson(out);
        } catch (const JsonWriteError&) {
            // Coordinates that are NaN or infinite have no JSON form.
        }
    }
    return 0;
}
