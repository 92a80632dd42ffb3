// The map's labels drawn by the Data Viewer's label pass: which features get one, their
// text, font, colours and halo, where each kind goes, the budget, labels-only mode, texts
// laid out once per pass, scripts beyond Latin, and frames drawn in strips.
#include "models/shared_text_blocks.h"
#include "screens/data_viewer/map/data_map_label_pass.h"
#include "screens/data_viewer/map/painter_map_canvas.h"
#include "screens/data_viewer/map/settled_frame_renderer.h"

#include "screens/data_viewer/map/map_painter_rig.h"

#include <QGuiApplication>
#include <QRawFont>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>

using namespace formloom;
using namespace formloom::test;

namespace {

struct Named {
    const char* geometry;
    QString name;
};

// A layer whose features carry a "name" attribute, labelled by it with the default settings.
MapLayerSource& addNamedLayer(MapPainterRig& rig, QString geometryType, std::vector<Named> features)
{
    std::vector<MapFeaturePointer> list;
    const MapAttributeNames names(std::vector<QString>{QStringLiteral("name")});
    for (const Named& f : features)
        list.push_back(makeMapFeature(static_cast<std::int64_t>(list.size() + 1), geometryFromText(f.geometry),
                                      MapAttributes(names, {f.name})));
    rig.layers.push_back(layerOf(std::move(geometryType), std::move(list), {0, 0, 100, 50}));
    MapLayerSource& layer = rig.layers.back();
    layer.labels.enabled = true;
    layer.labels.field = QStringLiteral("name");
    return layer;
}

std::unique_ptr<DataMapLabelPass> realPass()
{
    return std::make_unique<DataMapLabelPass>(QGuiApplication::font().family());
}

std::vector<CanvasCall> labelsOf(const RecordingMapCanvas& canvas)
{
    return canvas.of(CanvasCall::DrawLabel);
}

// The index of the first call of `kind` at or after `from`, or the number of calls.
std::size_t nextCall(const RecordingMapCanvas& canvas, CanvasCall::Kind kind, std::size_t from = 0)
{
    while (from < canvas.calls.size() && canvas.calls[from].kind != kind)
        ++from;
    return from;
}

} // namespace

TEST(DataMapLabelPass, PointSymbolLabelsFollowAllPointsTrimmed)
{
    MapPainterRig rig;
    addNamedLayer(rig, QStringLiteral("point"),
                  {{R"({"type":"Point","coordinates":[10,10]})", QStringLiteral("  Alpha  ")},
                   {R"({"type":"Point","coordinates":[50,40]})", QStringLiteral("Beta")},
                   {R"({"type":"Point","coordinates":[80,20]})", QStringLiteral(" \u3000 ")}});
    auto pass = realPass();
    const RecordingMapCanvas canvas = rig.settledPass(pass.get());
    const std::vector<CanvasCall> labels = labelsOf(canvas);
    ASSERT_EQ(labels.size(), 2u);
    EXPECT_EQ(labels[0].text, QStringLiteral("Alpha"));
    EXPECT_EQ(labels[1].text, QStringLiteral("Beta"));
    // Every point comes before the first label.
    EXPECT_EQ(canvas.of(CanvasCall::FillCircle).size(), 3u);
    EXPECT_GT(nextCall(canvas, CanvasCall::DrawLabel), nextCall(canvas, CanvasCall::FillCircle, 0));
    for (std::size_t i = nextCall(canvas, CanvasCall::DrawLabel); i < canvas.calls.size(); ++i)
        EXPECT_NE(canvas.calls[i].kind, CanvasCall::FillCircle);
    // Text 6 px right of the symbol's edge (radius 4), centred on the point vertically.
    const QPointF p = rigPoint(10, 10);
    EXPECT_DOUBLE_EQ(labels[0].centre.x(), p.x() + 4 + 6 + labels[0].textSize.width() / 2);
    EXPECT_DOUBLE_EQ(labels[0].centre.y(), p.y());
    EXPECT_EQ(labels[0].angle, 0.0);
    // The default look: #111827 text, a white halo of 2 stroked 4 wide.
    EXPECT_EQ(labels[0].color, QColor(0x11, 0x18, 0x27));
    EXPECT_EQ(labels[0].haloColor, QColor(Qt::white));
    EXPECT_EQ(labels[0].haloWidth, 4.0);
    EXPECT_GT(labels[0].textSize.width(), 20);
    EXPECT_GT(labels[0].textSize.height(), 10);
    EXPECT_EQ(pass->labelCount(), 2);
}

TEST(DataMapLabelPass, FeatureLabelsGoOverEveryFeatureUntrimmed)
{
    MapPainterRig rig;
    addNamedLayer(rig, QStringLiteral("polygon"),
                  {{R"({"type":"Polygon","coordinates":[[[10,10],[30,10],[30,30],[10,30],[10,10]]]})",
                    QStringLiteral(" Square ")},
                   {R"({"type":"Polygon","coordinates":[[[60,10],[90,10],[90,40],[60,10]]]})", QStringLiteral("12.5")}});
    auto pass = realPass();
    const RecordingMapCanvas canvas = rig.settledPass(pass.get());
    const std::vector<CanvasCall> labels = labelsOf(canvas);
    ASSERT_EQ(labels.size(), 2u);
    EXPECT_EQ(labels[0].text, QStringLiteral(" Square "));
    EXPECT_EQ(labels[1].text, QStringLiteral("12.5"));
    // Centred on the ring's centroid.
    EXPECT_NEAR(labels[0].centre.x(), rigPoint(20, 20).x(), 1e-9);
    EXPECT_NEAR(labels[0].centre.y(), rigPoint(20, 20).y(), 1e-9);
    EXPECT_NEAR(labels[1].centre.x(), rigPoint(80, 20).x(), 1e-9);
    EXPECT_NEAR(labels[1].centre.y(), rigPoint(80, 20).y(), 1e-9);
    // Both features' fills and outlines, then both labels.
    const std::size_t firstLabel = nextCall(canvas, CanvasCall::DrawLabel);
    EXPECT_EQ(canvas.of(CanvasCall::FillPath).size(), 2u);
    EXPECT_EQ(canvas.of(CanvasCall::StrokePath).size(), 2u);
    for (std::size_t i = firstLabel; i < canvas.calls.size(); ++i)
        EXPECT_TRUE(canvas.calls[i].kind == CanvasCall::DrawLabel || canvas.calls[i].kind == CanvasCall::Restore) << i;
}

TEST(DataMapLabelPass, LinesAndPointsOfOtherLayers)
{
    MapPainterRig rig;
    MapLayerSource& layer = addNamedLayer(
        rig, QStringLiteral("line"),
        {{R"({"type":"LineString","coordinates":[[10,25],[90,25]]})", QStringLiteral("Flat")},
         {R"({"type":"LineString","coordinates":[[50,48],[50,30]]})", QStringLiteral("Down")},
         {R"({"type":"MultiLineString","coordinates":[[[1,1],[2,1]],[[10,5],[90,5]]]})", QStringLiteral("Parts")},
         {R"({"type":"LineString","coordinates":[[5,45],[6,45]]})", QStringLiteral("Too short")},
         {R"({"type":"Point","coordinates":[80,40]})", QStringLiteral("Beside")}});
    layer.labels.haloEnabled = false;
    auto pass = realPass();
    const std::vector<CanvasCall> labels = labelsOf(rig.settledPass(pass.get()));
    ASSERT_EQ(labels.size(), 4u);
    const double pi = std::numbers::pi;

    EXPECT_EQ(labels[0].text, QStringLiteral("Flat"));
    // Centred over the middle, lifted by half the text height and 2 (no halo).
    EXPECT_NEAR(labels[0].centre.x(), rigPoint(50, 25).x(), 1e-9);
    EXPECT_NEAR(labels[0].centre.y(), rigPoint(50, 25).y() - labels[0].textSize.height() / 2 - 2, 1e-9);
    EXPECT_EQ(labels[0].angle, 0.0);
    EXPECT_EQ(labels[0].haloWidth, 0.0);

    EXPECT_EQ(labels[1].text, QStringLiteral("Down"));
    EXPECT_NEAR(labels[1].angle, pi / 2, 1e-12);
    EXPECT_LT(labels[1].centre.x(), rigPoint(50, 0).x());

    EXPECT_EQ(labels[2].text, QStringLiteral("Parts"));
    EXPECT_NEAR(labels[2].centre.x(), rigPoint(50, 5).x(), 1e-9);

    // A point in a line layer: beside its anchor, right of it first, 8 px away.
    EXPECT_EQ(labels[3].text, QStringLiteral("Beside"));
    EXPECT_NEAR(labels[3].centre.x(), rigPoint(80, 40).x() + 8 + labels[3].textSize.width() / 2, 1e-9);
    EXPECT_NEAR(labels[3].centre.y(), rigPoint(80, 40).y(), 1e-9);
}

TEST(DataMapLabelPass, BudgetRefusesPolygonsButNotLinesOrPointSymbols)
{
    MapPainterRig rig;
    rig.size = QSizeF(600, 400);
    // 61 point symbols with labels (drawn where the test says): 60 use up the budget of a
    // 600 × 400 view.
    std::vector<Named> points;
    for (int i = 0; i < 61; ++i)
        points.push_back({R"({"type":"Point","coordinates":[0,0]})", QStringLiteral("P%1").arg(i)});
    addNamedLayer(rig, QStringLiteral("point"), points);
    addNamedLayer(rig, QStringLiteral("polygon"),
                  {{R"({"type":"Polygon","coordinates":[[[60,40],[70,40],[70,45],[60,40]]]})", QStringLiteral("Poly")}});
    addNamedLayer(rig, QStringLiteral("line"),
                  {{R"({"type":"LineString","coordinates":[[40,45],[90,45]]})", QStringLiteral("Line")}});
    const std::vector<LayerDrawSource> sources = rig.painter(rig.inputs()).frameContent(rig.size).layers;
    const DataMapTransform transform(rig.size, *rig.extent, QPointF(), false, 1.0);

    auto pass = realPass();
    RecordingMapCanvas canvas;
    pass->beginPass(rig.size);
    for (int i = 0; i < 60; ++i)
        pass->placePointFeatureLabelAt(sources[0], i, QPointF(10 + 70 * (i % 6), 10 + 30 * (i / 6)));
    ASSERT_EQ(pass->labelCount(), 60);
    pass->placeFeatureLabel(sources[1], 0, transform);
    EXPECT_EQ(pass->labelCount(), 60) << "the polygon's label is refused";
    pass->placeFeatureLabel(sources[2], 0, transform);
    EXPECT_EQ(pass->labelCount(), 61) << "the line's label is placed";
    pass->placePointFeatureLabelAt(sources[0], 60, QPointF(500, 380));
    EXPECT_EQ(pass->labelCount(), 62) << "a point symbol's label is placed";
    EXPECT_TRUE(canvas.calls.empty()) << "nothing is drawn before the placed labels are";
    pass->drawPlacedLabels(canvas);
    EXPECT_EQ(labelsOf(canvas).size(), 62u);
    // A refused label costs no text layout: 62 texts laid out for 63 labels asked for.
    EXPECT_EQ(pass->textsLaidOut(), 62u);
}

TEST(DataMapLabelPass, LabelsOnlyModeLabelsThePositionsTheZoomKeeps)
{
    // A multi-point of 100 positions 10 apart across and 5 apart down, far enough for none
    // of their labels to collide at zoom 1 or 10.
    std::string json = R"({"type":"MultiPoint","coordinates":[)";
    for (int i = 0; i < 100; ++i)
        json += (i ? "," : "") + std::string("[") + std::to_string(10 * (i % 10)) + "," +
                std::to_string(5 * (i / 10)) + "]";
    json += "]}";
    const struct {
        double zoom;
        std::size_t attempts;
    } cases[] = {{1, 34}, {10, 100}};
    for (const auto& c : cases) {
        MapPainterRig rig;
        addNamedLayer(rig, QStringLiteral("line"), {{json.c_str(), QStringLiteral("M")}});
        DataMapPainter::Inputs in = rig.inputs();
        in.zoom = c.zoom;
        in.labelsOnly = true;
        // Keeps the multi-point's middle in view at zoom 10.
        in.pan = QPointF(-8 * 45 * (c.zoom - 1), 0);
        rig.labels = [] { return realPass(); };
        const RecordingMapCanvas canvas = rig.paint(in);
        EXPECT_EQ(labelsOf(canvas).size(), c.attempts) << "zoom " << c.zoom;
        EXPECT_FALSE(canvas.drewGeometry());
        ASSERT_FALSE(canvas.calls.empty());
        EXPECT_EQ(canvas.calls.front().kind, CanvasCall::Save);
        EXPECT_EQ(canvas.calls[1].kind, CanvasCall::Clip);
        EXPECT_EQ(canvas.calls[1].rect, QRectF(0, 0, 840, 640));
        EXPECT_EQ(canvas.calls.back().kind, CanvasCall::Restore);
    }
}

TEST(DataMapLabelPass, LabelsOnlyModeHonoursTheZoomRangeAndVisibility)
{
    const struct {
        double minimum, maximum, zoom;
        bool visible;
        bool shows;
    } cases[] = {
        {0, 24, 1, true, true},   {0, 24, 500, true, true}, {0, 5, 5, true, true}, {0, 5, 6, true, false},
        {2, 24, 1.9, true, false}, {0, 24, 1, false, false},
    };
    for (const auto& c : cases) {
        MapPainterRig rig;
        MapLayerSource& layer = addNamedLayer(
            rig, QStringLiteral("polygon"),
            {{R"({"type":"Polygon","coordinates":[[[0,0],[100,0],[100,50],[0,50],[0,0]]]})", QStringLiteral("All")}});
        layer.labels.minimumZoom = c.minimum;
        layer.labels.maximumZoom = c.maximum;
        layer.visible = c.visible;
        DataMapPainter::Inputs in = rig.inputs();
        in.zoom = c.zoom;
        in.labelsOnly = true;
        rig.labels = [] { return realPass(); };
        EXPECT_EQ(labelsOf(rig.paint(in)).size(), c.shows ? 1u : 0u)
            << c.minimum << " " << c.maximum << " " << c.zoom << " " << c.visible;
    }
}

TEST(DataMapLabelPass, ColoursFromTheirTextsWithTheirOwnAlpha)
{
    const struct {
        const char* text;
        const char* halo;
        bool haloEnabled;
        double haloWidth;
        QRgb textRgba;
        QRgb haloRgba;
        double haloStroke;
    } cases[] = {
        {"#80FF0000", "#000000", true, 1.5, 0x80FF0000, 0xFF000000, 3.0},
        {"#00FF00", "#4000FF00", true, 2, 0xFF00FF00, 0x4000FF00, 4.0},
        {"nonsense", "#FFFFFF", false, 2, 0xFF2563EB, 0xFFFFFFFF, 0.0},
        {"#111827", "#FFFFFF", true, 0, 0xFF111827, 0xFFFFFFFF, 0.0},
    };
    for (const auto& c : cases) {
        MapPainterRig rig;
        MapLayerSource& layer = addNamedLayer(
            rig, QStringLiteral("point"), {{R"({"type":"Point","coordinates":[50,25]})", QStringLiteral("X")}});
        layer.labels.textColor = QString::fromUtf8(c.text);
        layer.labels.haloColor = QString::fromUtf8(c.halo);
        layer.labels.haloEnabled = c.haloEnabled;
        layer.labels.haloWidth = c.haloWidth;
        auto pass = realPass();
        const std::vector<CanvasCall> labels = labelsOf(rig.settledPass(pass.get()));
        ASSERT_EQ(labels.size(), 1u) << c.text;
        EXPECT_EQ(labels[0].color.rgba(), c.textRgba) << c.text;
        EXPECT_EQ(labels[0].haloColor.rgba(), c.haloRgba) << c.text;
        EXPECT_EQ(labels[0].haloWidth, c.haloStroke) << c.text;
    }
}

TEST(DataMapLabelPass, EachTextIsLaidOutOncePerPass)
{
    MapPainterRig rig;
    addNamedLayer(rig, QStringLiteral("point"),
                  {{R"({"type":"Point","coordinates":[10,10]})", QStringLiteral("Same")},
                   {R"({"type":"Point","coordinates":[10,30]})", QStringLiteral("Same")},
                   {R"({"type":"Point","coordinates":[60,10]})", QStringLiteral("Same")},
                   {R"({"type":"Point","coordinates":[60,30]})", QStringLiteral("Other")}});
    MapLayerSource& bigger = addNamedLayer(
        rig, QStringLiteral("point"), {{R"({"type":"Point","coordinates":[80,45]})", QStringLiteral("Same")}});
    bigger.labels.fontSize = 20;
    auto pass = realPass();
    EXPECT_EQ(labelsOf(rig.settledPass(pass.get())).size(), 5u);
    EXPECT_EQ(pass->textsLaidOut(), 3u);
    // A new pass starts with nothing placed and lays out again.
    auto next = realPass();
    EXPECT_EQ(labelsOf(rig.settledPass(next.get())).size(), 5u);
}

namespace {

// The default label font at 12 logical pixels, resolved for the frames' 96 dots per inch.
QFont labelFont()
{
    QImage device(1, 1, QImage::Format_ARGB32_Premultiplied);
    QFont font(QGuiApplication::font().family());
    font.setPointSizeF(9);
    font.setWeight(QFont::DemiBold);
    return QFont(font, &device);
}

} // namespace

TEST(MapLabelText, ShowsLatinCyrillicAndCjkWithTheMachinesFonts)
{
    const QFont font = labelFont();
    const QRawFont glyphs = QRawFont::fromFont(font);
    const QString texts[] = {QStringLiteral("Río Grande"), QStringLiteral("Москва"), QStringLiteral("北京市"),
                             QStringLiteral("東京都"), QStringLiteral("서울"), QStringLiteral("Line\nbreak"),
                             QStringLiteral("Ελλάδα, Zürich & Łódź")};
    for (const QString& text : texts) {
        SCOPED_TRACE(text.toStdString());
        const MapLabelText label(text, font, glyphs, 4);
        EXPECT_EQ(label.text(), text);
        EXPECT_GT(label.size().width(), 10);
        // All on one line, never lower than the label font's own line.
        EXPECT_GE(label.size().height(), MapLabelText::lineHeight(glyphs));
        EXPECT_LT(label.size().height(), 2 * MapLabelText::lineHeight(glyphs));
        ASSERT_FALSE(label.glyphs().isEmpty());
        // Every character has a glyph of some font: none is the missing-glyph box.
        for (const QGlyphRun& run : label.glyphs()) {
            for (const quint32 glyph : run.glyphIndexes())
                EXPECT_NE(glyph, 0u) << run.rawFont().familyName().toStdString();
        }
        // The halo covers the glyphs and reaches past the text box by about its half width.
        const QRectF halo = label.haloOutline().boundingRect();
        EXPECT_GT(halo.width(), label.size().width() * 0.8);
        EXPECT_LT(halo.left(), 2.0);
        EXPECT_GT(halo.bottom(), label.size().height() / 2);
    }
}

TEST(MapLabelText, SimplySetTextsMeasureAsTheTextLayoutDoes)
{
    // Latin, Greek and Cyrillic in the label font's own glyphs are set glyph by glyph; the
    // full text layout (asked for with no glyphs of the font) gives the same line, up to
    // kerning.
    const QFont font = labelFont();
    const QRawFont glyphs = QRawFont::fromFont(font);
    const QString texts[] = {QStringLiteral("Main Street 12"), QStringLiteral("Москва"),
                             QStringLiteral("Ελλάδα"), QStringLiteral("Łódź, Zürich"), QStringLiteral("  padded  ")};
    for (const QString& text : texts) {
        SCOPED_TRACE(text.toStdString());
        const MapLabelText simple(text, font, glyphs, 0);
        const MapLabelText laidOut(text, font, QRawFont(), 0);
        EXPECT_EQ(simple.size().height(), laidOut.size().height());
        EXPECT_NEAR(simple.size().width(), laidOut.size().width(), 0.05 * laidOut.size().width() + 1);
        ASSERT_EQ(simple.glyphs().size(), 1);
        EXPECT_EQ(simple.glyphs()[0].glyphIndexes().size(), text.size());
        EXPECT_TRUE(simple.haloOutline().isEmpty());
    }
}

TEST(MapLabelTextCache, MeasuresEveryTextAsItsLaidOutTextIsSized)
{
    // Texts measured character by character from the font's advances must come out at the
    // very size their laid-out texts have, which placement and drawing both go by: random
    // texts of simply set characters (and a few that are not, or that the font lacks), in
    // two sizes, measured before and after being laid out.
    std::mt19937 random(3);
    const char16_t ranges[][2] = {{0x20, 0x7E}, {0xA0, 0x24F}, {0x386, 0x3FF}, {0x400, 0x4FF}, {0x4E00, 0x4E20},
                                  {0x0300, 0x0310}};
    std::uniform_int_distribution<int> range(0, 5);
    std::uniform_int_distribution<int> length(1, 24);
    std::uniform_int_distribution<int> rare(0, 30);
    MapLabelTextCache measuring(QGuiApplication::font().family());
    MapLabelTextCache laying(QGuiApplication::font().family());
    int simple = 0;
    for (int i = 0; i < 600; ++i) {
        QString text;
        const int count = length(random);
        for (int j = 0; j < count; ++j) {
            const auto& r = ranges[rare(random) == 0 ? range(random) : range(random) % 4];
            text.append(QChar(char16_t(std::uniform_int_distribution<int>(r[0], r[1])(random))));
        }
        const double fontSize = i % 3 == 0 ? 20.0 : 12.0;
        const QSizeF measured = measuring.size(text, fontSize, 0);
        const QSizeF laidOut = laying.text(text, fontSize, 0).size();
        ASSERT_EQ(measured.width(), laidOut.width()) << text.toStdString();
        ASSERT_EQ(measured.height(), laidOut.height()) << text.toStdString();
        ASSERT_EQ(laying.size(text, fontSize, 0).width(), laidOut.width()) << text.toStdString();
        if (const auto direct = MapLabelText::simpleSize(text, QRawFont::fromFont(labelFont())); direct && fontSize == 12)
            ++simple;
    }
    EXPECT_GT(simple, 300);
}

TEST(DataMapLabelPass, DrawnHaloThenTextOnAnImage)
{
    MapPainterRig rig;
    MapLayerSource& layer = addNamedLayer(
        rig, QStringLiteral("polygon"),
        {{R"({"type":"Polygon","coordinates":[[[40,20],[60,20],[60,30],[40,30],[40,20]]]})", QStringLiteral("北京 Москва")}});
    layer.labels.textColor = QStringLiteral("#FF0000");
    layer.labels.haloColor = QStringLiteral("#0000FF");
    layer.labels.haloWidth = 3;
    // The polygon itself is not seen.
    layer.style.opacity = 0;
    QImage image(rig.size.toSize(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        PainterMapCanvas canvas(painter);
        auto pass = realPass();
        VectorPassOptions options;
        options.labels = true;
        options.labelPass = pass.get();
        paintVectorContent(canvas, rig.painter(rig.inputs()).frameContent(rig.size), options);
    }
    // Around the centre: red text surrounded by blue halo; nothing far from it.
    int red = 0, blue = 0, far = 0;
    const QPoint centre = rigPoint(50, 25).toPoint();
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c == QColor(Qt::white))
                continue;
            if (std::abs(x - centre.x()) > 120 || std::abs(y - centre.y()) > 20)
                ++far;
            if (c.red() > 200 && c.green() < 60 && c.blue() < 60)
                ++red;
            if (c.blue() > 200 && c.red() < 60 && c.green() < 60)
                ++blue;
        }
    }
    EXPECT_GT(red, 50);
    EXPECT_GT(blue, red);
    EXPECT_EQ(far, 0);
}

TEST(DataMapLabelPass, StripsOfASettledFrameShowTheLabelsOfOnePass)
{
    MapPainterRig rig;
    // 300 points strewn over the view, many of whose labels collide.
    std::vector<std::string> geometries;
    for (int i = 0; i < 300; ++i)
        geometries.push_back(R"({"type":"Point","coordinates":[)" + std::to_string((i * 37) % 100 + 0.3) + "," +
                             std::to_string((i * 53) % 50 + 0.7) + "]}");
    std::vector<Named> points;
    for (int i = 0; i < 300; ++i)
        points.push_back({geometries[i].c_str(), QStringLiteral("Label %1").arg(i)});
    addNamedLayer(rig, QStringLiteral("point"), points);
    addNamedLayer(rig, QStringLiteral("line"),
                  {{R"({"type":"LineString","coordinates":[[0,0],[33.3,49.7],[66.1,0.3],[99.9,49.9]]})",
                    QStringLiteral("Zig zag")}});
    const MapFrameContent content = rig.painter(rig.inputs()).frameContent(rig.size);
    const MapLabelPassFactory labels = makeMapLabelPassFactory();
    const QImage whole = SettledFrameRenderer::render(content, labels, 1);
    EXPECT_EQ(SettledFrameRenderer::render(content, labels, 7), whole);
    EXPECT_EQ(SettledFrameRenderer::render(content, labels, 64), whole);
    EXPECT_NE(SettledFrameRenderer::render(content, MapLabelPassFactory(), 1), whole);
}

TEST(DataMapLabelPass, TurnedLabelsShowTheSamePixelsInEveryStrip)
{
    MapPainterRig rig;
    // Short straight lines at 48 angles, in rows over the view, each with a label turned its way.
    std::vector<std::string> geometries;
    for (int i = 0; i < 48; ++i) {
        const double angle = (i - 24) * std::numbers::pi / 50.0;
        const double cx = 8 + (i % 8) * 12.0;
        const double cy = 5 + (i / 8) * 8.0;
        const double dx = 5 * std::cos(angle), dy = 5 * std::sin(angle);
        geometries.push_back(R"({"type":"LineString","coordinates":[[)" + std::to_string(cx - dx) + "," +
                             std::to_string(cy - dy) + "],[" + std::to_string(cx + dx) + "," +
                             std::to_string(cy + dy) + "]]}");
    }
    std::vector<Named> lines;
    for (int i = 0; i < 48; ++i)
        lines.push_back({geometries[i].c_str(), QStringLiteral("Way %1").arg(i)});
    addNamedLayer(rig, QStringLiteral("line"), lines);
    const MapFrameContent content = rig.painter(rig.inputs()).frameContent(rig.size);
    const MapLabelPassFactory labels = makeMapLabelPassFactory();
    const QImage whole = SettledFrameRenderer::render(content, labels, 1);
    for (const std::size_t strips : {5u, 13u, 64u})
        EXPECT_EQ(SettledFrameRenderer::render(content, labels, strips), whole) << strips;
    EXPECT_NE(SettledFrameRenderer::render(content, MapLabelPassFactory(), 1), whole);
}

TEST(DataMapLabelPass, TurnedLabelsShowTheirHaloThenTextAtEveryPixelRatio)
{
    // A label turned by half a radian on an image of logical pixels and on one of twice as
    // many device pixels: red text inside a blue halo, around its centre only.
    MapLabelTextCache texts(QGuiApplication::font().family());
    const MapLabelText& label = texts.text(QStringLiteral("Turned label"), 16, 4);
    for (const double ratio : {1.0, 2.0}) {
        QImage image(QSize(300, 200) * ratio, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::white);
        {
            QPainter painter(&image);
            PainterMapCanvas canvas(painter);
            canvas.drawLabel(label, QPointF(150, 100), 0.5, QColor(Qt::red), QColor(Qt::blue));
        }
        int red = 0, blue = 0, far = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                if (c == QColor(Qt::white))
                    continue;
                if (std::hypot(x / ratio - 150, y / ratio - 100) > label.size().width() / 2 + 12)
                    ++far;
                red += c.red() > 200 && c.green() < 60 && c.blue() < 60;
                blue += c.blue() > 200 && c.red() < 60 && c.green() < 60;
            }
        }
        EXPECT_GT(red, 50 * ratio * ratio) << ratio;
        EXPECT_GT(blue, red) << ratio;
        EXPECT_EQ(far, 0) << ratio;
    }
}

TEST(DataMapLabelPass, TurnedLabelsDrawnAgainShowTheirNewColoursWithinThePaintersClip)
{
    // A text keeps the image it was set upright on from draw to draw: drawn again in other
    // colours it shows those; and a clip set on the painter behind the canvas's back holds.
    MapLabelTextCache texts(QGuiApplication::font().family());
    const MapLabelText& label = texts.text(QStringLiteral("Turned twice"), 16, 3);
    struct Count {
        int red = 0, green = 0, blue = 0, rightOfCentre = 0;
    };
    auto draw = [&](const QColor& text, const QColor& halo, bool clipLeftHalf) {
        QImage image(300, 200, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        {
            QPainter painter(&image);
            PainterMapCanvas canvas(painter);
            if (clipLeftHalf)
                painter.setClipRect(QRect(0, 0, 150, 200));
            canvas.drawLabel(label, QPointF(150, 100), -0.4, text, halo);
        }
        Count count;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                if (c == QColor(Qt::white))
                    continue;
                count.rightOfCentre += x >= 150;
                count.red += c.red() > 200 && c.green() < 60 && c.blue() < 60;
                count.green += c.green() > 100 && c.red() < 60 && c.blue() < 60;
                count.blue += c.blue() > 200 && c.red() < 60 && c.green() < 60;
            }
        return count;
    };
    const Count first = draw(Qt::red, Qt::blue, false);
    EXPECT_GT(first.red, 50);
    EXPECT_GT(first.blue, 50);
    const Count again = draw(QColor(0, 128, 0), Qt::blue, false);
    EXPECT_EQ(again.red, 0);
    EXPECT_GT(again.green, 50);
    const Count clipped = draw(Qt::red, Qt::blue, true);
    EXPECT_EQ(clipped.rightOfCentre, 0);
    EXPECT_GT(clipped.red, 10);
}

TEST(DataMapLabelPass, TurnedLabelsKeepThePaintersOpacityCompositionAndImageFormat)
{
    // Where the frame cannot take the turned label's pixels as they are, the label is drawn
    // as the painter would draw it.
    MapLabelTextCache texts(QGuiApplication::font().family());
    const MapLabelText& label = texts.text(QStringLiteral("Half seen"), 16, 3);
    auto draw = [&](QImage::Format format, const QColor& background, auto&& setUp) {
        QImage image(300, 200, format);
        image.fill(background);
        {
            QPainter painter(&image);
            setUp(painter);
            PainterMapCanvas canvas(painter);
            canvas.drawLabel(label, QPointF(150, 100), -0.4, Qt::red, Qt::blue);
        }
        return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    };
    const auto asIs = [](QPainter&) {};

    // At half opacity over white no pixel is deeper than half the label's colours.
    const QImage halfSeen =
        draw(QImage::Format_ARGB32_Premultiplied, Qt::white, [](QPainter& p) { p.setOpacity(0.5); });
    int drawn = 0, deep = 0;
    for (int y = 0; y < halfSeen.height(); ++y)
        for (int x = 0; x < halfSeen.width(); ++x) {
            const QColor c = halfSeen.pixelColor(x, y);
            drawn += c != QColor(Qt::white);
            deep += std::min({c.red(), c.green(), c.blue()}) < 100;
        }
    EXPECT_GT(drawn, 50);
    EXPECT_EQ(deep, 0);

    // Drawn behind an opaque frame, nothing shows.
    const QImage behind = draw(QImage::Format_ARGB32_Premultiplied, Qt::white,
                               [](QPainter& p) { p.setCompositionMode(QPainter::CompositionMode_DestinationOver); });
    QImage white(behind.size(), QImage::Format_ARGB32_Premultiplied);
    white.fill(Qt::white);
    EXPECT_EQ(behind, white);

    // On a transparent frame whose pixels are not premultiplied, the label's edges show as on
    // a premultiplied one.
    const QImage straight = draw(QImage::Format_ARGB32, Qt::transparent, asIs);
    const QImage premultiplied = draw(QImage::Format_ARGB32_Premultiplied, Qt::transparent, asIs);
    int apart = 0;
    for (int y = 0; y < straight.height(); ++y)
        for (int x = 0; x < straight.width(); ++x) {
            const QRgb a = straight.pixel(x, y), b = premultiplied.pixel(x, y);
            apart += std::abs(qAlpha(a) - qAlpha(b)) > 3 || std::abs(qRed(a) - qRed(b)) > 3 ||
                     std::abs(qBlue(a) - qBlue(b)) > 3;
        }
    EXPECT_EQ(apart, 0);
}

TEST(MapLabelTextCache, KeptTextsHoldNoneOfTheBlockTheirValueSitsIn)
{
    // Attribute texts read from a package share blocks of characters; a text the cache keeps
    // after its layer is gone must not keep such a block alive.
    SharedTextBlocks blocks;
    const QString value = blocks.fromUtf8("Road 7");
    MapLabelTextCache texts(QGuiApplication::font().family());
    const MapLabelText& label = texts.text(value, 12, 1);
    EXPECT_EQ(label.text(), value);
    EXPECT_NE(label.text().constData(), value.constData());
    EXPECT_EQ(&texts.text(value, 12, 1), &label);
}

TEST(MapLabelTextCache, KeepsTheUprightImagesOfTheLastPassFirstWithinItsBudget)
{
    // Two passes each turn large texts worth about 10 MiB of upright images; before the
    // third, the images of the first pass go, those of the last stay.
    MapLabelTextCache texts(QGuiApplication::font().family());
    QImage frame(400, 400, QImage::Format_ARGB32_Premultiplied);
    auto turnAll = [&](const QString& prefix) {
        std::vector<const MapLabelText*> drawn;
        qsizetype bytes = 0;
        QPainter painter(&frame);
        PainterMapCanvas canvas(painter);
        for (int i = 0; bytes < (qsizetype(10) << 20); ++i) {
            drawn.push_back(&texts.text(QStringLiteral("%1 %2 with a long enough text").arg(prefix).arg(i), 60, 2));
            canvas.drawLabel(*drawn.back(), QPointF(200, 200), 0.3, QColor(Qt::black), QColor(Qt::white));
            bytes += drawn.back()->keptUprightBytes();
        }
        return drawn;
    };
    auto keptBytes = [](const std::vector<const MapLabelText*>& labels) {
        qsizetype bytes = 0;
        for (const MapLabelText* label : labels)
            bytes += label->keptUprightBytes();
        return bytes;
    };
    texts.startPass();
    const std::vector<const MapLabelText*> first = turnAll(QStringLiteral("First"));
    texts.startPass();
    const std::vector<const MapLabelText*> last = turnAll(QStringLiteral("Last"));
    ASSERT_GT(keptBytes(first) + keptBytes(last), MapLabelTextCache::kMostUprightBytes);
    texts.startPass();
    EXPECT_EQ(keptBytes(first), 0);
    EXPECT_GE(keptBytes(last), qsizetype(10) << 20);
}

TEST(DataMapLabelPass, PaintersDrawLabelsUnlessGivenNoLabelPasses)
{
    MapPainterRig rig;
    addNamedLayer(rig, QStringLiteral("point"), {{R"({"type":"Point","coordinates":[50,25]})", QStringLiteral("Here")}});
    auto frame = [&](std::optional<MapLabelPassFactory> labels) {
        ViewportFrameCache frames;
        DataMapPainter::Context context{frames, rig.layerCaches, rig.prepared};
        if (labels)
            context.labels = *labels;
        QImage image(rig.size.toSize(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        PainterMapCanvas canvas(painter);
        DataMapPainter(rig.inputs(), context).paint(canvas, rig.size);
        return image;
    };
    const QImage byDefault = frame(std::nullopt);
    EXPECT_NE(byDefault, frame(MapLabelPassFactory()));
    EXPECT_EQ(byDefault, frame(makeMapLabelPassFactory()));
}
