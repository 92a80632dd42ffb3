/*
 * Holds the fixed palette and line-style choices of the layer style editor, along with the helpers
 * that connect its controls to a layer's style. Sliders map positions to values through a
 * SliderRange of minimum, maximum and step, and the caption helpers format the values shown. The
 * setters keep related style members consistent, such as a point's fill and stroke. The reset and
 * initial-label helpers give a layer its default look and a label field that exists among its
 * fields.
 */
#include "controllers/layer_style_edit.h"

#include <QtGlobal>

#include <algorithm>
#include <cmath>

namespace formloom {

const std::array<PaletteColor, 9>& layerPalette()
{
    static const std::array<PaletteColor, 9> palette = {{
        {QStringLiteral("Blue"), QStringLiteral("#2563EB")},
        {QStringLiteral("Red"), QStringLiteral("#DC2626")},
        {QStringLiteral("Green"), QStringLiteral("#16A34A")},
        {QStringLiteral("Orange"), QStringLiteral("#EA580C")},
        {QStringLiteral("Purple"), QStringLiteral("#7C3AED")},
        {QStringLiteral("Black"), QStringLiteral("#111827")},
        {QStringLiteral("White"), QStringLiteral("#FFFFFF")},
        {QStringLiteral("Grey"), QStringLiteral("#6B7280")},
        {QStringLiteral("Yellow"), QStringLiteral("#EAB308")},
    }};
    return palette;
}

const std::array<LineStyleChoice, 4>& lineStyleChoices()
{
    static const std::array<LineStyleChoice, 4> styles = {{
        {QStringLiteral("Solid"), QStringLiteral("solid")},
        {QStringLiteral("Dashed"), QStringLiteral("dashed")},
        {QStringLiteral("Dotted"), QStringLiteral("dotted")},
        {QStringLiteral("Dash-dot"), QStringLiteral("dashDot")},
    }};
    return styles;
}

QString colorName(QStringView color)
{
    // Matching ignores case, and a colour that is not in the palette reports the first entry's
    // name.
    for (const PaletteColor& entry : layerPalette()) {
        if (color.compare(entry.color, Qt::CaseInsensitive) == 0)
            return entry.name;
    }
    return layerPalette().front().name;
}

LayerKind layerKindOf(const QString& geometryType)
{
    const QString type = geometryType.toLower();
    // There is no fallback kind here: any text that names neither point nor polygon counts as a
    // line.
    if (type.contains(QLatin1String("point")))
        return LayerKind::point;
    if (type.contains(QLatin1String("polygon")))
        return LayerKind::polygon;
    return LayerKind::line;
}

int SliderRange::divisions() const
{
    // Example: a minimum of 0, a maximum of 10 and a step of 0.5 give 20 divisions.
    return int(std::lround((maximum - minimum) / step));
}

int SliderRange::position(double value) const
{
    // NaN maps to position 0. Other values are clamped to the range and rounded to the nearest
    // step, so 3.26 with a minimum of 0 and a step of 0.5 gives 7.
    if (std::isnan(value))
        return 0;
    const double clamped = std::clamp(value, minimum, maximum);
    return std::clamp(int(std::lround((clamped - minimum) / step)), 0, divisions());
}

double SliderRange::valueAt(int position) const
{
    // Positions outside 0 to divisions are clamped, so position 7 with a minimum of 0 and a step
    // of 0.5 gives 3.5.
    return minimum + std::clamp(position, 0, divisions()) * step;
}

QString pixelsCaption(const QString& title, double value, int decimals)
{
    return title + QStringLiteral(": ") + QString::number(value, 'f', decimals) + QStringLiteral(" px");
}

QString percentCaption(const QString& title, double value)
{
    // The value is a fraction: 0.654 becomes 65 after rounding and is shown as "65%".
    return title + QStringLiteral(": ") + QString::number(std::round(value * 100), 'f', 0) + QStringLiteral("%");
}

QString zoomCaption(double value)
{
    return QStringLiteral("Minimum zoom: ") + QString::number(value, 'f', 1);
}

QString haloWidthCaption(const MapLayerLabels& labels)
{
    if (!labels.haloEnabled)
        return QStringLiteral("Halo width: Off");
    return pixelsCaption(QStringLiteral("Halo width"), labels.haloWidth);
}

void setPointColor(MapLayerStyle& style, const QString& color)
{
    style.fillColor = color;
    style.strokeColor = color;
    style.pointShape = QStringLiteral("circle");
    // A point is drawn as a circle of one colour with no outline.
    style.outlineWidth = 0;
}

void setPolygonFill(MapLayerStyle& style, const std::optional<QString>& color)
{
    // Hiding the fill only sets the opacity to zero and keeps the colour; choosing a colour later
    // restores an opacity of 0.65 only if the fill was hidden.
    if (!color) {
        style.fillOpacity = 0;
        return;
    }
    style.fillColor = *color;
    if (style.fillOpacity <= 0)
        style.fillOpacity = 0.65;
}

std::optional<QString> polygonFillShown(const MapLayerStyle& style)
{
    if (style.fillOpacity <= 0)
        return std::nullopt;
    return style.fillColor;
}

void setLineStyle(MapLayerStyle& style, const QString& value)
{
    style.lineStyle = value;
    // Every value other than "solid" counts as dashed.
    style.dashed = value != QLatin1String("solid");
}

void resetLayerStyle(MapLayerSource& layer)
{
    layer.style = MapLayerStyle();
    if (layerKindOf(layer.geometryType) == LayerKind::point) {
        // A reset point layer gets a stroke that matches its default fill, no outline and a circle
        // shape.
        layer.style.strokeColor = layer.style.fillColor;
        layer.style.outlineWidth = 0;
        layer.style.pointShape = QStringLiteral("circle");
    }
    layer.labels = MapLayerLabels();
}

std::optional<QString> initialLabelField(const MapLayerSource& layer)
{
    // The current label field is kept only while the layer still has it; otherwise the first field
    // is used, or none when the layer has no fields.
    if (layer.labels.field && layer.fields.contains(*layer.labels.field))
        return layer.labels.field;
    if (!layer.fields.isEmpty())
        return layer.fields.front();
    return std::nullopt;
}

} // namespace formloom
