// The rules of the layer properties dialog: palette names, slider ranges, what the
// controls write, Reset and the snapshot that Cancel puts back.
#include "controllers/layer_style_edit.h"
#include "controllers/native_map_texture_state.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace formloom;

namespace {

// Builds a layer with the given geometry type and attribute field names, no features and a unit
// bounding box; each test then edits its style and labels.
MapLayerSource layerOf(const char* geometryType, QStringList fields = {})
{
    return MapLayerSource(QStringLiteral("l"), QStringLiteral("L"), QString(), QString::fromUtf8(geometryType),
                          MapFeatureList(), std::move(fields), {0, 0, 1, 1}, std::nullopt);
}

} // namespace

TEST(LayerStyleEdit, ColourNamesAndLayerKinds)
{
    // Hex matching ignores case (#dc2626 is Red); an unknown colour, an empty string and an
    // eight-digit value all fall back to Blue, even when the last six digits are Grey's.
    const std::pair<const char*, const char*> names[] = {
        {"#2563EB", "Blue"}, {"#dc2626", "Red"},    {"#EAB308", "Yellow"}, {"#123456", "Blue"},
        {"", "Blue"},        {"#FF6B7280", "Blue"}, {"#6b7280", "Grey"},
    };
    for (const auto& [color, name] : names)
        EXPECT_EQ(colorName(QString::fromUtf8(color)), QString::fromUtf8(name)) << color;
    EXPECT_EQ(layerPalette().size(), 9u);

    // Kinds ignore case; a type containing "point" is a point even when it also contains
    // "polygon", and an empty type is a line.
    const std::pair<const char*, LayerKind> kinds[] = {
        {"multipoint", LayerKind::point},   {"Polygon", LayerKind::polygon},
        {"line", LayerKind::line},          {"", LayerKind::line},
        {"pointpolygon", LayerKind::point},
    };
    for (const auto& [type, kind] : kinds)
        EXPECT_EQ(layerKindOf(QString::fromUtf8(type)), kind) << type;
}

TEST(LayerStyleEdit, SliderRangesStepsAndClamping)
{
    struct Case {
        SliderRange range;
        int divisions;
    };
    const Case cases[] = {
        {sliders::pointSize, 33}, {sliders::lineWidth, 23}, {sliders::fillOpacity, 20}, {sliders::opacity, 9},
        {sliders::fontSize, 20},  {sliders::haloWidth, 10}, {sliders::minimumZoom, 40},
    };
    // Each range goes from position 0 at its minimum to position divisions at its maximum, so
    // divisions counts steps, not stops.
    for (const Case& c : cases) {
        EXPECT_EQ(c.range.divisions(), c.divisions);
        EXPECT_DOUBLE_EQ(c.range.valueAt(0), c.range.minimum);
        EXPECT_DOUBLE_EQ(c.range.valueAt(c.divisions), c.range.maximum);
    }
    // Positions are clamped: a value past the top gives the last position, a negative one gives 0,
    // and NaN also lands on 0.
    EXPECT_EQ(sliders::pointSize.position(50), 33);
    EXPECT_EQ(sliders::pointSize.position(-1), 0);
    EXPECT_EQ(sliders::pointSize.position(NAN), 0);
    EXPECT_EQ(sliders::lineWidth.position(2.0), 3);
    // Position 13 of 20 on fill opacity is 0.65, the value a fill returns to after None.
    EXPECT_DOUBLE_EQ(sliders::fillOpacity.valueAt(13), 0.65);
    EXPECT_DOUBLE_EQ(sliders::opacity.valueAt(4), 0.5);
}

TEST(LayerStyleEdit, Captions)
{
    EXPECT_EQ(pixelsCaption(QStringLiteral("Point size"), 50), QStringLiteral("Point size: 50.0 px"));
    // Pixel captions show one decimal unless a precision is passed; 0 drops the decimals.
    EXPECT_EQ(pixelsCaption(QStringLiteral("Font size"), 12, 0), QStringLiteral("Font size: 12 px"));
    // Percent captions multiply the fraction by 100 and show no decimals.
    EXPECT_EQ(percentCaption(QStringLiteral("Fill opacity"), 0.65), QStringLiteral("Fill opacity: 65%"));
    EXPECT_EQ(percentCaption(QStringLiteral("Opacity"), 1), QStringLiteral("Opacity: 100%"));
    EXPECT_EQ(zoomCaption(2.5), QStringLiteral("Minimum zoom: 2.5"));
    MapLayerLabels labels;
    // Default labels have the halo on at 2 px; turning the halo off shows "Off" in place of the
    // width.
    EXPECT_EQ(haloWidthCaption(labels), QStringLiteral("Halo width: 2.0 px"));
    labels.haloEnabled = false;
    EXPECT_EQ(haloWidthCaption(labels), QStringLiteral("Halo width: Off"));
}

TEST(LayerStyleEdit, ControlWrites)
{
    MapLayerStyle style;
    // A point colour is written to both fill and stroke, with no outline and the circle shape.
    setPointColor(style, QStringLiteral("#DC2626"));
    EXPECT_EQ(style.fillColor, QStringLiteral("#DC2626"));
    EXPECT_EQ(style.strokeColor, QStringLiteral("#DC2626"));
    EXPECT_EQ(style.outlineWidth, 0);
    EXPECT_EQ(style.pointShape, QStringLiteral("circle"));

    // None, then Red: the fill comes back at 0.65.
    MapLayerStyle polygon;
    polygon.fillColor = QStringLiteral("#16A34A");
    // None keeps the fill colour and only zeroes the opacity, which polygonFillShown then reads as
    // no fill.
    setPolygonFill(polygon, std::nullopt);
    EXPECT_EQ(polygon.fillOpacity, 0);
    EXPECT_EQ(polygon.fillColor, QStringLiteral("#16A34A"));
    EXPECT_EQ(polygonFillShown(polygon), std::nullopt);
    // Picking a colour after None brings the opacity back to 0.65.
    setPolygonFill(polygon, QStringLiteral("#DC2626"));
    EXPECT_EQ(polygon.fillColor, QStringLiteral("#DC2626"));
    EXPECT_DOUBLE_EQ(polygon.fillOpacity, 0.65);
    polygon.fillOpacity = 0.3;
    // With an opacity already above zero, a new colour keeps it.
    setPolygonFill(polygon, QStringLiteral("#2563EB"));
    EXPECT_DOUBLE_EQ(polygon.fillOpacity, 0.3);

    for (const LineStyleChoice& choice : lineStyleChoices()) {
        setLineStyle(style, choice.value);
        EXPECT_EQ(style.lineStyle, choice.value);
        // dashed follows the choice: every value except "solid" sets it.
        EXPECT_EQ(style.dashed, choice.value != QLatin1String("solid"));
    }
}

TEST(LayerStyleEdit, ResetGivesNewLayerValuesInPointFormForPoints)
{
    MapLayerSource point = layerOf("multipoint");
    point.style.pointSize = 30;
    point.style.fillColor = QStringLiteral("#000000");
    point.labels.enabled = true;
    point.labels.field = QStringLiteral("name");
    point.labels.maximumZoom = 3;
    // Reset gives the new-layer values and clears the labels too: off, no field, maximum zoom 24
    // and an 8 px point offset.
    resetLayerStyle(point);
    EXPECT_EQ(point.style.fillColor, QStringLiteral("#93C5FD"));
    EXPECT_EQ(point.style.strokeColor, QStringLiteral("#93C5FD"));
    EXPECT_EQ(point.style.outlineWidth, 0);
    EXPECT_EQ(point.style.pointSize, 8);
    EXPECT_FALSE(point.labels.enabled);
    EXPECT_EQ(point.labels.field, std::nullopt);
    EXPECT_EQ(point.labels.maximumZoom, 24);
    EXPECT_EQ(point.labels.pointOffsetPixels, 8);

    MapLayerSource line = layerOf("line");
    line.style.strokeWidth = 9;
    // A line layer resets to its own stroke colour, a 1.5 outline and width 2 instead of the point
    // form.
    resetLayerStyle(line);
    EXPECT_EQ(line.style.strokeColor, QStringLiteral("#2563EB"));
    EXPECT_EQ(line.style.outlineWidth, 1.5);
    EXPECT_EQ(line.style.strokeWidth, 2);
}

TEST(LayerStyleEdit, InitialLabelFieldAndSnapshot)
{
    MapLayerSource layer = layerOf("polygon", {QStringLiteral("NAME"), QStringLiteral("AREA")});
    // With no stored label field, the first field is offered.
    EXPECT_EQ(initialLabelField(layer), QStringLiteral("NAME"));
    layer.labels.field = QStringLiteral("AREA");
    EXPECT_EQ(initialLabelField(layer), QStringLiteral("AREA"));
    layer.labels.field = QStringLiteral("gone");
    // A stored field the layer no longer has falls back to the first field; a layer without fields
    // offers none.
    EXPECT_EQ(initialLabelField(layer), QStringLiteral("NAME"));
    EXPECT_EQ(initialLabelField(layerOf("line")), std::nullopt);

    // The snapshot copies style and labels, so the edits below do not reach it.
    const LayerStyleSnapshot snapshot = LayerStyleSnapshot::of(layer);
    layer.style.strokeColor = QStringLiteral("#FFFFFF");
    layer.style.lineStyle = QStringLiteral("dotted");
    layer.labels.field = QStringLiteral("AREA");
    layer.labels.haloWidth = 4;
    snapshot.restore(layer);
    EXPECT_EQ(layer.style.strokeColor, QStringLiteral("#2563EB"));
    EXPECT_EQ(layer.style.lineStyle, QStringLiteral("solid"));
    // Restore puts back the stored field "gone" as it was, not the field initialLabelField would
    // choose.
    EXPECT_EQ(layer.labels.field, QStringLiteral("gone"));
    EXPECT_EQ(layer.labels.haloWidth, 2);
}

TEST(LayerStyleEdit, OnlyDrawnStyleValuesReachTheNativeTexture)
{
    MapLayerSource layer = layerOf("polygon");
    const auto signature = [&] {
        return NativeMapTextureState::layerSignature(std::span<const MapLayerSource>(&layer, 1));
    };
    const std::uint64_t before = signature();
    setLineStyle(layer.style, QStringLiteral("dashed"));
    layer.labels.enabled = true;
    layer.style.outlineWidth = 4;
    // Dash style, labels and outline width leave the signature unchanged, so the native texture
    // does not reload for them.
    EXPECT_EQ(signature(), before);
    setPolygonFill(layer.style, QStringLiteral("#DC2626"));
    // A new fill colour changes the signature.
    EXPECT_NE(signature(), before);
}
