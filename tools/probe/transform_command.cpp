// transform W H MINX MINY MAXX MAXY [--zoom Z] [--pan PX PY] [--web-mercator] [--utm ZONE]
// [--point X Y]... [--screen SX SY]...: builds the map view's viewport transform and prints
// what it derived, the screen positions of the points and the display coordinates under
// the screen positions.
#include "probe_command.h"
#include "view_options.h"

#include "core/json_writer.h"
#include "map_view/data_map_transform.h"

#include <QRegularExpression>

namespace formloom::probe {

namespace {

// "33N" or "36S": a zone from 1 to 60 and its hemisphere.
CoordinateConverter utmConverter(const QString& text)
{
    static const QRegularExpression pattern(QStringLiteral("^(\\d{1,2})([NS])$"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = pattern.match(text);
    const int zone = match.hasMatch() ? match.captured(1).toInt() : 0;
    if (zone < 1 || zone > 60)
        throw UsageError("--utm needs a zone such as 33N or 36S");
    return CoordinateConverter::utm(UtmDefinition{zone, match.captured(2).toUpper() == QLatin1String("N")});
}

// Every `--name A B` of the arguments, in order.
std::vector<QPointF> takePairs(QStringList& args, const QString& name)
{
    std::vector<QPointF> pairs;
    for (QStringList pair = takeOptionValues(args, name, 2); !pair.isEmpty(); pair = takeOptionValues(args, name, 2))
        pairs.emplace_back(numberArgument(pair.at(0), "a point"), numberArgument(pair.at(1), "a point"));
    return pairs;
}

void writePoint(JsonWriter& out, QPointF p)
{
    out.beginArray();
    out.number(p.x());
    out.number(p.y());
    out.endArray();
}

int runTransform(const QStringList& arguments)
{
    QStringList args = arguments;
    const std::vector<QPointF> points = takePairs(args, QStringLiteral("--point"));
    const std::vector<QPointF> screens = takePairs(args, QStringLiteral("--screen"));
    const QString utm = takeOption(args, QStringLiteral("--utm"));
    const std::optional<CoordinateConverter> converter =
        utm.isNull() ? std::nullopt : std::optional<CoordinateConverter>(utmConverter(utm));
    const ViewOptions view = takeViewOptions(args);
    if (args.size() != 6)
        throw UsageError("transform needs W H MINX MINY MAXX MAXY");
    const QSizeF size(numberArgument(args.at(0), "W"), numberArgument(args.at(1), "H"));
    const DataMapTransform transform(size, fourNumbers(args, 2, "the extent"), view.pan, view.webMercator, view.zoom,
                                     converter);

    JsonWriter out;
    out.beginObject();
    out.key("effectiveExtent").beginArray();
    for (const double n : transform.effectiveExtent())
        out.number(n);
    out.endArray();
    out.key("width").number(transform.width());
    out.key("height").number(transform.height());
    out.key("scale").number(transform.scale());
    out.key("left").number(transform.left());
    out.key("top").number(transform.top());
    const MapRect visible = visibleProjectedRect(transform, size);
    out.key("visibleRect").beginArray();
    out.number(visible.left).number(visible.top).number(visible.right).number(visible.bottom);
    out.endArray();
    out.key("points").beginArray();
    for (const QPointF p : points)
        writePoint(out, transform.point(p.x(), p.y()));
    out.endArray();
    out.key("screens").beginArray();
    for (const QPointF s : screens)
        writePoint(out, transform.projectedAtScreen(s));
    out.endArray();
    out.endObject();
    printOut(out.toByteArray());
    return kExitOk;
}

} // namespace

extern const ProbeCommand kTransformCommand = {
    "transform",
    "W H MINX MINY MAXX MAXY [--zoom Z] [--pan PX PY] [--web-mercator] [--utm ZONE] [--point X Y]... "
    "[--screen SX SY]...",
    &runTransform};

} // namespace formloom::probe
