#pragma once
// Geometry from and to JSON text, for the map tests.
#include "core/json_reader.h"
#include "core/json_writer.h"
#include "models/map_geometry.h"

#include <QByteArrayView>

#include <string>
#include <string_view>

namespace formloom::test {

// Reads a geometry from its JSON text.
inline MapGeometry geometryFromText(std::string_view json)
{
    const rapidjson::Document document = parseJson(QByteArrayView(json.data(), static_cast<qsizetype>(json.size())));
    return MapGeometry::fromJson(document);
}

// The compact JSON text of a geometry.
inline std::string geometryText(const MapGeometry& geometry)
{
    JsonWriter out;
    geometry.toJson(out);
    return out.takeText();
}

// The compact JSON text of anything with a toJson(JsonWriter&) method.
template <typename T>
std::string jsonText(const T& value)
{
    JsonWriter out;
    value.toJson(out);
    return out.takeText();
}

} // namespace formloom::test
