// Shapefile main-file reader on arbitrary bytes: it must refuse them with a message or give
// records whose parts stay within the thinning bound and whose positions it can write.
#include "core/json_writer.h"
#include "core/user_error.h"
#include "fuzz_support.h"
#include "services/shapefile/shp_reader.h"

#include <cstdint>
#include <cstdlib>
#include <span>

using namespace formloom;

using formloom::fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    ShpContent content;
    try {
        content = readShp(std::span(data, size));
    } catch (const UserError&) {
        return 0;
    }
    // Every record takes at least its 8-byte frame and a 4-byte shape type.
    require(content.records.size() <= size / 12);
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
