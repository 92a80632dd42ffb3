#pragma once
// The rules of the layer properties dialog, without the dialog: the palette and line
// styles, the kind of layer that decides the controls, each control's range, what each
// control writes into the layer's style and labels, Reset, and the snapshot that Cancel
// puts back. They edit the style and label objects only, never the features.
#include "models/map_compiler_models.h"

#include <QString>
#include <QStringView>

#include <array>
#include <optional>

namespace formloom {

// One colour of the palette: its name and colour text.
struct PaletteColor {
    QString name;
    QString color;
};

// One line style: the text shown and the value stored.
struct LineStyleChoice {
    QString label;
    QString value;
};

// The nine palette colours in order, Blue first.
const std::array<PaletteColor, 9>& layerPalette();
// Solid, Dashed, Dotted, Dash-dot.
const std::array<LineStyleChoice, 4>& lineStyleChoices();

// The name of the first palette colour whose text equals `color` ignoring letter case,
// else "Blue".
QString colorName(QStringView color);

// Which symbology controls a layer gets: by its geometry type text in lower case,
// containing "point", else "polygon", else a line layer.
enum class LayerKind { point, polygon, line };
LayerKind layerKindOf(const QString& geometryType);

// A slider's range: from `minimum` to `maximum` in steps of `step`.
struct SliderRange {
    double minimum;
    double maximum;
    double step;

    // The number of steps from end to end.
    int divisions() const;
    // The step nearest `value` clamped into the range (the minimum for NaN).
    int position(double value) const;
    // The value at step `position`.
    double valueAt(int position) const;
};

namespace sliders {
inline constexpr SliderRange pointSize{3, 36, 1};
inline constexpr SliderRange lineWidth{0.5, 12, 0.5};
inline constexpr SliderRange fillOpacity{0, 1, 0.05};
inline constexpr SliderRange opacity{0.1, 1, 0.1};
inline constexpr SliderRange fontSize{8, 28, 1};
inline constexpr SliderRange haloWidth{0, 5, 0.5};
inline constexpr SliderRange minimumZoom{0, 20, 0.5};
} // namespace sliders

// The captions: "<title>: <value with `decimals` decimals> px", "<title>: <round(value × 100)>%",
// "Minimum zoom: <value with 1 decimal>".
QString pixelsCaption(const QString& title, double value, int decimals = 1);
QString percentCaption(const QString& title, double value);
QString zoomCaption(double value);
// "Halo width: Off" while the halo is off, else the width in pixels.
QString haloWidthCaption(const MapLayerLabels& labels);

// The point colour: fill and stroke, a circle without an outline.
void setPointColor(MapLayerStyle& style, const QString& color);
// A polygon fill: nothing sets the fill opacity to 0 and keeps the colour; a colour sets it
// and brings an invisible fill back to 0.65.
void setPolygonFill(MapLayerStyle& style, const std::optional<QString>& color);
// What the polygon fill drop-down shows: nothing while the fill opacity is 0 or below, else
// the fill colour.
std::optional<QString> polygonFillShown(const MapLayerStyle& style);
// A line or outline style, with the dashed flag that goes with it.
void setLineStyle(MapLayerStyle& style, const QString& value);

// The style and labels of a new layer, the style in its point form for a point layer.
void resetLayerStyle(MapLayerSource& layer);

// The label field the dialog starts with: the layer's when it is one of its fields, else
// the first field, else nothing.
std::optional<QString> initialLabelField(const MapLayerSource& layer);

// The ten style and ten label values of a layer, to put back after a cancelled edit.
struct LayerStyleSnapshot {
    MapLayerStyle style;
    MapLayerLabels labels;

    static LayerStyleSnapshot of(const MapLayerSource& layer) { return {layer.style, layer.labels}; }
    void restore(MapLayerSource& layer) const
    {
        layer.style = style;
        layer.labels = labels;
    }
};

} // namespace formloom
