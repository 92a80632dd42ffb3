// What the settled pass draws, call by call: colours, widths, caps and joins, line styles
// and dashes, point symbols, feature order and where labels are asked for.
#include "screens/data_viewer/map/map_vector_pass.h"
#include "screens/data_viewer/map_color.h"

#include "screens/data_viewer/map/map_painter_rig.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace formloom;
using namespace formloom::test;

namespace {

// Sums the lengths of a polyline's segments. With fewer than two points it gives 0.
double length(const std::vector<QPointF>& piece)
{
    double total = 0.0;
    for (std::size_t i = 1; i < piece.size(); ++i)
        total += std::hypot(piece[i].x() - piece[i - 1].x(), piece[i].y() - piece[i - 1].y());
    return total;
}

// Records where the painter asks for labels.
class RecordingLabelPass final : public MapLabelPass {
public:
    // The canvas is optional and not owned. Without one, the entries carry no "after" count.
    explicit RecordingLabelPass(RecordingMapCanvas* canvas = nullptr) : canvas_(canvas) {}

    // Every call, in arrival order, as text.
    std::vector<std::string> asked;

    void beginPass(QSizeF) override { asked.push_back("begin"); }
    void placeFeatureLabel(const LayerDrawSource& layer, std::size_t feature, const DataMapTransform&) override
    {
        // Logs the feature's id, not its index, so "feature 2 after 4" names the second feature
        // added.
        asked.push_back("feature " + std::to_string(layer.layer.features[feature]->id()) + after());
    }
    void placePointFeatureLabelAt(const LayerDrawSource& layer, std::size_t feature, QPointF) override
    {
        asked.push_back("point " + std::to_string(layer.layer.features[feature]->id()) + after());
    }
    void drawPlacedLabels(MapCanvas&) override { asked.push_back("draw" + after()); }
    // Records only how many layers the content carries.
    void paintLabelsOnly(MapCanvas&, const MapFrameContent& content) override
    {
        asked.push_back("labels only over " + std::to_string(content.layers.size()) + " layers");
    }

private:
    // How many drawing calls came before, to tell the order of labels and geometry.
    std::string after() const { return canvas_ ? " after " + std::to_string(canvas_->calls.size()) : ""; }
    RecordingMapCanvas* canvas_;
};

} // namespace

// Each colour text with the ARGB it must parse to. Texts that cannot be read fall back to
// 0xFF2563EB, as do the empty text, a lone '#' and 17 digits.
TEST(ParseColor, ColourTexts)
{
    const struct {
        const char* text;
        QRgb argb;
    } cases[] = {
        {"#2563EB", 0xFF2563EB},
        {"#80FF0000", 0x80FF0000},
        {"00FF00", 0xFF00FF00},
        {"#F00", 0x00000F00},
        {"#ffffff", 0xFFFFFFFF},
        {"not a colour", 0xFF2563EB},
        {"", 0xFF2563EB},
        {"#", 0xFF2563EB},
        {"#12345678901234567", 0xFF2563EB},
        {"#1234567890ABCDEF", 0x90ABCDEF},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseColor(QString::fromUtf8(c.text)).rgba(), c.argb) << c.text;
}

TEST(VectorPass, LayerColoursTakeTheLayersOpacity)
{
    MapPainterRig rig;
    MapLayerSource& polygons = rig.addLayer(
        QStringLiteral("polygon"), {R"({"type":"Polygon","coordinates":[[[10,10],[20,10],[20,20],[10,10]]]})"});
    polygons.style.strokeColor = QStringLiteral("#80FF0000");
    polygons.style.fillColor = QStringLiteral("#00FF00");
    polygons.style.opacity = 1.0;
    MapLayerSource& points = rig.addLayer(QStringLiteral("point"), {R"({"type":"Point","coordinates":[50,25]})"});
    points.style.fillColor = QStringLiteral("#00FF00");
    points.style.opacity = 0.5;
    points.style.fillOpacity = 0.65;
    MapLayerSource& unreadable =
        rig.addLayer(QStringLiteral("line"), {R"({"type":"LineString","coordinates":[[0,0],[10,10]]})"});
    // "blue" is not a hex text, so it falls back to 2563EB, and opacity 0.25 becomes its alpha.
    unreadable.style.strokeColor = QStringLiteral("blue");
    unreadable.style.opacity = 0.25;

    const RecordingMapCanvas canvas = rig.settledPass();
    const std::vector<CanvasCall> strokes = canvas.of(CanvasCall::StrokePath);
    // Two strokes: the polygon's outline and the line. The point draws no stroke.
    ASSERT_EQ(strokes.size(), 2u);
    EXPECT_EQ(strokes[0].stroke.color, QColor(255, 0, 0, 255)) << "the text's alpha is replaced, not multiplied";
    EXPECT_EQ(strokes[1].stroke.color.rgb(), QColor(0x25, 0x63, 0xEB).rgb());
    EXPECT_NEAR(strokes[1].stroke.color.alphaF(), 0.25, 1e-4);

    const std::vector<CanvasCall> fills = canvas.of(CanvasCall::FillPath);
    ASSERT_EQ(fills.size(), 1u);
    EXPECT_EQ(fills[0].color.rgb(), QColor(0, 255, 0).rgb());
    // At opacity 1, the polygon fills at 1 × 0.65.
    EXPECT_NEAR(fills[0].color.alphaF(), 0.65, 1e-4);

    // A point is filled at the opacity alone; the fill opacity plays no part.
    const std::vector<CanvasCall> circles = canvas.of(CanvasCall::FillCircle);
    ASSERT_EQ(circles.size(), 1u);
    EXPECT_EQ(circles[0].color.rgb(), QColor(0, 255, 0).rgb());
    EXPECT_NEAR(circles[0].color.alphaF(), 0.5, 1e-4);

    // At opacity 0.5 and fill opacity 0.65 a polygon fills at alpha 0.325.
    polygons.style.opacity = 0.5;
    polygons.style.fillOpacity = 0.65;
    EXPECT_NEAR(rig.settledPass().of(CanvasCall::FillPath)[0].color.alphaF(), 0.325, 1e-4);
}

// The outline width of 9 is set in every case to show that it never reaches the stroke.
TEST(VectorPass, WidthsCapsAndJoins)
{
    const struct {
        const char* layerType;
        const char* geometry;
        double strokeWidth;
        double drawnWidth;
    } cases[] = {
        {"line", R"({"type":"LineString","coordinates":[[0,0],[10,10]]})", 3.5, 3.5},
        // Polygon outlines take the stroke width; the outline width is not drawn.
        {"polygon", R"({"type":"Polygon","coordinates":[[[10,10],[20,10],[20,20],[10,10]]]})", 5, 5},
        {"line", R"({"type":"MultiLineString","coordinates":[[[0,0],[10,10]],[[20,20],[30,20]]]})", 0.5, 0.5},
        // A width that is not a positive number draws hairlines.
        {"line", R"({"type":"LineString","coordinates":[[0,0],[10,10]]})", -2, 0},
        {"line", R"({"type":"LineString","coordinates":[[0,0],[10,10]]})", NAN, 0},
    };
    for (const auto& c : cases) {
        MapPainterRig rig;
        MapLayerSource& layer = rig.addLayer(QString::fromUtf8(c.layerType), {c.geometry});
        layer.style.strokeWidth = c.strokeWidth;
        layer.style.outlineWidth = 9;
        const std::vector<CanvasCall> strokes = rig.settledPass().of(CanvasCall::StrokePath);
        ASSERT_EQ(strokes.size(), 1u) << c.geometry;
        EXPECT_EQ(strokes[0].stroke.width, c.drawnWidth) << c.geometry;
        EXPECT_EQ(strokes[0].stroke.cap, Qt::RoundCap);
        EXPECT_EQ(strokes[0].stroke.join, Qt::RoundJoin);
        EXPECT_TRUE(strokes[0].stroke.antialias);
    }
}

// rigPoint(0, 25) is (20, 320), so the line runs from x = 20 to x = 120.
TEST(VectorPass, LineStylesAndDashPatterns)
{
    // A horizontal line 100 logical pixels long on the screen (12.5 units at scale 8).
    const char* line = R"({"type":"LineString","coordinates":[[0,25],[12.5,25]]})";
    const struct {
        const char* style;
        std::vector<double> dashes;
        double gap;
    } cases[] = {
        {"dashed", {10, 10, 10, 10, 10, 10, 4}, 6},
        {"something else", {10, 10, 10, 10, 10, 10, 4}, 6},
        {"dotted", {1.5, 1.5, 1.5}, 4},
        {"dashDot", {10, 2, 10, 2, 10, 2, 10, 2}, 4},
    };
    for (const auto& c : cases) {
        MapPainterRig rig;
        MapLayerSource& layer = rig.addLayer(QStringLiteral("line"), {line});
        layer.style.lineStyle = QString::fromUtf8(c.style);
        // The dashed flag is cleared, so lineStyle alone chooses the dashes.
        layer.style.dashed = false;
        const std::vector<CanvasCall> strokes = rig.settledPass().of(CanvasCall::StrokePath);
        // At least as many pieces as listed. Dots of 1.5 every 5.5 px make many more than the
        // three checked.
        ASSERT_GE(strokes.size(), c.dashes.size()) << c.style;
        for (std::size_t i = 0; i < c.dashes.size(); ++i) {
            ASSERT_EQ(strokes[i].contours.size(), 1u);
            EXPECT_NEAR(length(strokes[i].contours[0]), c.dashes[i], 1e-9) << c.style << " dash " << i;
            EXPECT_FALSE(strokes[i].closed);
        }
        // The line is horizontal, so the x difference between the first piece's end and the
        // second's start is the gap.
        EXPECT_NEAR(strokes[1].contours[0].front().x() - strokes[0].contours[0].back().x(), c.gap, 1e-9) << c.style;
        EXPECT_EQ(strokes[0].contours[0].front(), rigPoint(0, 25)) << "every contour starts with a dash";
    }
    // Solid strokes the path unchanged, whatever the dashed flag says.
    MapPainterRig rig;
    MapLayerSource& layer = rig.addLayer(QStringLiteral("line"), {line});
    // lineStyle is left at its default, and the flag set to true still draws one solid stroke.
    layer.style.dashed = true;
    const std::vector<CanvasCall> solid = rig.settledPass().of(CanvasCall::StrokePath);
    ASSERT_EQ(solid.size(), 1u);
    EXPECT_EQ(solid[0].contours, (std::vector<std::vector<QPointF>>{{rigPoint(0, 25), rigPoint(12.5, 25)}}));

    // A polygon's outline follows the style too, along its closed ring: a square of side 40
    // px in dashes of 10 and gaps of 6, the last dash ending at the ring's end.
    MapPainterRig polygonRig;
    MapLayerSource& polygon = polygonRig.addLayer(
        QStringLiteral("polygon"), {R"({"type":"Polygon","coordinates":[[[10,10],[15,10],[15,15],[10,15],[10,10]]]})"});
    polygon.style.lineStyle = QStringLiteral("dashed");
    const RecordingMapCanvas canvas = polygonRig.settledPass();
    // The fill is drawn once, whatever dashes the outline gets.
    EXPECT_EQ(canvas.of(CanvasCall::FillPath).size(), 1u);
    const std::vector<CanvasCall> outline = canvas.of(CanvasCall::StrokePath);
    ASSERT_EQ(outline.size(), 10u); // 160 px: ten dashes, the tenth from 144 to 154
    EXPECT_NEAR(length(outline[9].contours[0]), 10, 1e-9);
}

// The radius is half the point size, with 1.5 as the least, so both size 1 and NaN give 1.5. The
// shape does not change the FillCircle call. The point (50, 25) lands at (420, 320).
TEST(VectorPass, PointSymbols)
{
    const struct {
        double pointSize;
        const char* shape;
        double radius;
    } sizes[] = {{8, "circle", 4}, {20, "square", 10}, {1, "triangle", 1.5}, {NAN, "circle", 1.5}};
    for (const auto& c : sizes) {
        MapPainterRig rig;
        MapLayerSource& layer = rig.addLayer(QStringLiteral("point"), {R"({"type":"Point","coordinates":[50,25]})"});
        layer.style.pointSize = c.pointSize;
        layer.style.pointShape = QString::fromUtf8(c.shape);
        const std::vector<CanvasCall> circles = rig.settledPass().of(CanvasCall::FillCircle);
        ASSERT_EQ(circles.size(), 1u);
        EXPECT_EQ(circles[0].radius, c.radius) << c.pointSize;
        EXPECT_EQ(circles[0].centre, QPointF(420, 320));
    }
    // In a layer whose type says "point", only points are drawn, and only within 24 px of
    // the view: 20 px left of it yes, 30 px no. x = -40 / 8 - 2.5 units puts a point at -20.
    MapPainterRig rig;
    // The first MultiPoint point lands at -20 and is drawn. The second lands at 20 - 50 = -30 and
    // is dropped. The third lands at (100, 440).
    rig.addLayer(QStringLiteral("MultiPoint"),
                 {R"({"type":"LineString","coordinates":[[0,0],[10,10]]})",
                  R"({"type":"Polygon","coordinates":[[[10,10],[20,10],[20,20],[10,10]]]})",
                  R"({"type":"MultiPoint","coordinates":[[-5,25],[-6.25,25],[10,10]]})"});
    const RecordingMapCanvas canvas = rig.settledPass();
    EXPECT_TRUE(canvas.of(CanvasCall::StrokePath).empty());
    EXPECT_TRUE(canvas.of(CanvasCall::FillPath).empty());
    const std::vector<CanvasCall> circles = canvas.of(CanvasCall::FillCircle);
    ASSERT_EQ(circles.size(), 2u);
    EXPECT_EQ(circles[0].centre, QPointF(-20, 320));
    EXPECT_EQ(circles[1].centre, rigPoint(10, 10));
    // Points of a layer of another type are drawn as symbols too.
    MapPainterRig mixed;
    mixed.addLayer(QStringLiteral("line"), {R"({"type":"MultiPoint","coordinates":[[1,1],[2,2]]})"});
    EXPECT_EQ(mixed.settledPass().of(CanvasCall::FillCircle).size(), 2u);
}

TEST(VectorPass, DrawsInFeatureOrderPlacesLabelsAfterEachFeatureAndDrawsThemOverAll)
{
    MapPainterRig rig;
    // Feature 1 spans the whole extent (an oversize grid entry), so the index yields it last.
    MapLayerSource& lines =
        rig.addLayer(QStringLiteral("line"), {R"({"type":"LineString","coordinates":[[0,0],[100,50]]})",
                                              R"({"type":"LineString","coordinates":[[1,1],[2,2]]})",
                                              R"({"type":"LineString","coordinates":[[3,3],[4,4]]})"});
    lines.labels.enabled = true;
    lines.labels.field = QStringLiteral("name");
    MapLayerSource& points = rig.addLayer(QStringLiteral("point"), {R"({"type":"Point","coordinates":[5,5]})",
                                                                    R"({"type":"Point","coordinates":[6,6]})"});
    points.labels.enabled = true;
    points.labels.field = QStringLiteral("name");
    RecordingMapCanvas canvas;
    RecordingLabelPass labels(&canvas);
    VectorPassOptions options;
    options.labels = true;
    options.labelPass = &labels;
    paintVectorContent(canvas, rig.painter(rig.inputs()).frameContent(rig.size), options);
    // Clip and save come first; each line's label is placed right after its stroke, the
    // points' labels after all the points; all are drawn after the last feature.
    EXPECT_EQ(labels.asked,
              (std::vector<std::string>{"begin", "feature 1 after 3", "feature 2 after 4", "feature 3 after 5",
                                        "point 1 after 7", "point 2 after 7", "draw after 7"}));
    const std::vector<CanvasCall> strokes = canvas.of(CanvasCall::StrokePath);
    ASSERT_EQ(strokes.size(), 3u);
    // The first stroke is feature 1, although the index yields it last, so drawing follows feature
    // order.
    EXPECT_EQ(strokes[0].contours[0].front(), rigPoint(0, 0));

    // Labels out of their zoom range, or a fast pass, place none.
    lines.labels.minimumZoom = 2;
    points.labels.enabled = false;
    // No canvas is given, so its entries have no "after" count.
    RecordingLabelPass none;
    options.labelPass = &none;
    RecordingMapCanvas again;
    paintVectorContent(again, rig.painter(rig.inputs()).frameContent(rig.size), options);
    EXPECT_EQ(none.asked, (std::vector<std::string>{"begin", "draw"}));
}

TEST(DataMapPainter, LabelsOnlyModeDrawsNoGeometry)
{
    MapPainterRig rig;
    rig.addLayer(QStringLiteral("line"), {R"({"type":"LineString","coordinates":[[0,0],[100,50]]})"});
    MapLayerSource& hidden = rig.addLayer(QStringLiteral("point"), {R"({"type":"Point","coordinates":[5,5]})"});
    hidden.visible = false;
    auto passes = std::make_shared<std::vector<std::string>>();
    // The factory returns a fresh pass each time. All of them share one log through the
    // shared_ptr, so entries outlive the pass.
    rig.labels = [passes] {
        struct Pass final : MapLabelPass {
            std::shared_ptr<std::vector<std::string>> log;
            void beginPass(QSizeF) override { log->push_back("begin"); }
            void placeFeatureLabel(const LayerDrawSource&, std::size_t, const DataMapTransform&) override {}
            void placePointFeatureLabelAt(const LayerDrawSource&, std::size_t, QPointF) override {}
            void drawPlacedLabels(MapCanvas&) override {}
            void paintLabelsOnly(MapCanvas&, const MapFrameContent& content) override
            {
                log->push_back("labels only over " + std::to_string(content.layers.size()));
            }
        };
        auto pass = std::make_unique<Pass>();
        pass->log = passes;
        return pass;
    };
    DataMapPainter::Inputs in = rig.inputs();
    // A selected feature is set as well; no geometry may be drawn even with it.
    in.labelsOnly = true;
    in.selectedLayer = &rig.layers[0];
    in.selectedFeature = rig.layers[0].features[0];
    const RecordingMapCanvas canvas = rig.paint(in);
    EXPECT_FALSE(canvas.drewGeometry());
    EXPECT_TRUE(canvas.of(CanvasCall::DrawImage).empty());
    // Labels-only mode leaves no frame image cached.
    EXPECT_FALSE(rig.frames.hasImage());
    // The hidden point layer is left out, so the content handed to the pass has one layer.
    EXPECT_EQ(*passes, (std::vector<std::string>{"begin", "labels only over 1"}));
}
