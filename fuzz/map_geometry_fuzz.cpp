// Geometry and attribute values from outside JSON: reading, writing back, label placement
// and display simplification must neither crash nor change what they write back.
#include "core/json_reader.h"
#include "core/json_writer.h"
#include "core/short_decimal.h"
#include "models/label_placement.h"
#include "models/map_attributes.h"
#include "models/map_geometry.h"
#include "services/display_simplification.h"
#include "services/kvx/coordinate_split.h"

#include <charconv>
#include <cstdint>
#include <cstring>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>

using namespace formloom;

namespace {

std::string written(const MapGeometry& geometry)
{
    JsonWriter out;
    geometry.toJson(out);
    return out.takeText();
}

// Wherever the fast decimal reader takes the text at `text`, it must end where
// std::from_chars ends and give the same bits; read alone and with more text after it, which
// lets it load eight bytes at a time.
void checkShortDecimal(const char* text, std::size_t size)
{
    std::string padded(text, size);
    padded.append(32, ',');
    for (const std::string_view form : {std::string_view(text, size), std::string_view(padded)}) {
        double fast = 0.0;
        const char* end = readShortDecimal(form.data(), form.data() + form.size(), fast);
        if (end == nullptr)
            continue;
        double exact = 0.0;
        const std::from_chars_result general = std::from_chars(form.data(), form.data() + form.size(), exact);
        if (general.ptr != end || std::memcmp(&fast, &exact, sizeof fast) != 0)
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    checkShortDecimal(reinterpret_cast<const char*>(data + 1), size - 1);
    // The first byte picks the tolerance, the rest is the JSON text.
    constexpr double kTolerances[] = {0.0, 1e-5, 0.5, 2.0, -1.0, 1e300};
    const double tolerance = kTolerances[data[0] % std::size(kTolerances)];
    rapidjson::Document document;
    try {
        document = parseJson(QByteArrayView(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1)));
    } catch (const JsonParseError&) {
        return 0;
    }

    const MapGeometry geometry = MapGeometry::fromJson(document);
    std::string first;
    try {
        first = written(geometry);
    } catch (const JsonWriteError&) {
        // A number beyond the double range reads as infinity, which has no JSON form.
        return 0;
    }
    rapidjson::Document again = parseJson(QByteArrayView(first.data(), static_cast<qsizetype>(first.size())));
    if (written(MapGeometry::fromJson(again)) != first)
        std::abort();

    try {
        JsonWriter out;
        if (const auto placement = placeLabel(geometry, 8.0))
            placement->toJson(out);
        MapAttributes::fromJson(document).toJson(out);
        AttributeNamePool pool;
        MapAttributes::fromJson(document, &pool).toJson(out);
    } catch (const JsonWriteError&) {
        // Coordinates near the largest doubles overflow into a centroid that cannot be written.
    }

    const MapGeometry simplified = simplifyGeometryForViewer(MapGeometry::fromJson(document), tolerance);
    if (simplified.positionCount() > geometry.positionCount() + geometry.partCount())
        std::abort();
    std::string shown;
    try {
        shown = written(simplified);
    } catch (const JsonWriteError&) {
    }

    // As the geometry of a feature, its coordinates read apart, in chunks of a few bytes or
    // whole, give the same plain geometry, simplified or not.
    const std::string feature =
        "{\"geometry\":" + std::string(reinterpret_cast<const char*>(data + 1), size - 1) + "}";
    constexpr std::size_t kChunks[] = {1, 3, 8, 64, std::size_t(1) << 20};
    const std::size_t chunk = kChunks[data[0] / std::size(kTolerances) % std::size(kChunks)];
    const LoopRunner inOrder = [](std::size_t count, const std::function<void(std::size_t)>& body) {
        for (std::size_t i = 0; i < count; ++i)
            body(i);
    };
    CoordinateScratch scratch;
    for (const bool simplify : {false, true}) {
        const std::optional<double> with = simplify ? std::optional<double>(tolerance) : std::nullopt;
        const std::optional<SplitCoordinates> split = readCoordinatesInParallel(feature, with, inOrder, chunk);
        const std::optional<SplitCoordinates> whole = readCoordinates(feature, with, scratch);
        if (split.has_value() != whole.has_value())
            std::abort();
        // Read again with chunks cut and read as the text arrives a few bytes at a time.
        ArrivingCoordinates arriving(chunk);
        for (std::size_t arrived = 0; arrived < feature.size();) {
            arrived = std::min(feature.size(), arrived + 5);
            for (const std::function<void()>& read : arriving.arrive(std::string_view(feature).substr(0, arrived)))
                read();
        }
        const std::optional<SplitCoordinates> ahead =
            readCoordinatesInParallel(feature, with, inOrder, chunk, &arriving);
        if (ahead.has_value() != whole.has_value() ||
            (ahead && (ahead->open != whole->open || ahead->close != whole->close)))
            std::abort();
        if (ahead) {
            try {
                if (written(ahead->geometry) != written(whole->geometry))
                    std::abort();
            } catch (const JsonWriteError&) {
            }
        }
        if (!split || geometry.hasPassThrough())
            continue;
        try {
            if (written(split->geometry) != written(whole->geometry) ||
                written(split->geometry) != (simplify ? shown : first))
                std::abort();
        } catch (const JsonWriteError&) {
        }
    }
    return 0;
}
