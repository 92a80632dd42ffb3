/*
 * Lists a geometry's positions as a flat x, y sequence. Typed geometries give their stored
 * coordinates; only an untyped one with kept JSON is walked into scratch.
 */
#include "map_view/geometry_positions.h"

#include "core/json_reader.h"

namespace formloom {

namespace {

void walkPositions(const rapidjson::Value& value, std::vector<double>& out)
{
    if (!value.IsArray())
        return;
    // An array whose first two entries are numbers is one position, and any further entries are
    // dropped. Non-array values are skipped.
    if (value.Size() >= 2 && value[0].IsNumber() && value[1].IsNumber()) {
        out.push_back(value[0].GetDouble());
        out.push_back(value[1].GetDouble());
        return;
    }
    for (const rapidjson::Value& element : value.GetArray())
        walkPositions(element, out);
}

} // namespace

std::span<const double> geometryPositions(const MapGeometry& geometry, std::vector<double>& scratch)
{
    if (geometry.type() != MapGeometry::Type::Other || geometry.passThroughJson() == nullptr)
        return geometry.coordinates();
    scratch.clear();
    if (const rapidjson::Value* coordinates = jsonMember(*geometry.passThroughJson(), "coordinates"))
        walkPositions(*coordinates, scratch);
    return scratch;
}

} // namespace formloom
