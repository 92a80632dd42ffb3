/*
 * Picks an icon kind by testing the lower-cased geometry text for "point", then "line", then
 * "polygon", and falls back to layers for anything else.
 */
#include "controllers/geometry_icon_kind.h"

namespace formloom {

GeometryIconKind geometryIconKind(const QString& geometryType)
{
    const QString type = geometryType.toLower();
    if (type.contains(QLatin1String("point")))
        return GeometryIconKind::point;
    if (type.contains(QLatin1String("line")))
        return GeometryIconKind::line;
    if (type.contains(QLatin1String("polygon")))
        return GeometryIconKind::polygon;
    return GeometryIconKind::layers;
}

} // namespace formloom
