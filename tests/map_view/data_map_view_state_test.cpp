// The view rules of a Data Viewer map: display system and extent, zoom limits, the world
// clamp of online basemaps, the wheel and gesture steps, and the fits.
#include "map_view/data_map_view_state.h"

#include "support/map_layer_support.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace formloom;
using formloom::test::featureFromJson;
using formloom::test::layerOf;

namespace {

const QString kUtm33N = QStringLiteral(R"(PROJCS["WGS_1984_UTM_Zone_33N",GEOGCS["GCS_WGS_1984"]])");
const QString kLambert = QStringLiteral(R"(PROJCS["Lambert",PROJECTION["Lambert_Conformal_Conic_2SP"]])");

MapLayerSource geographic(std::vector<double> extent = {10, 40, 20, 50})
{
    return layerOf(QStringLiteral("polygon"),
                   {featureFromJson(1, R"({"type":"Polygon","coordinates":[[[11,41],[15,41],[15,45],[11,41]]]})"),
                    featureFromJson(2, R"({"type":"Point","coordinates":[12,48]})")},
                   std::move(extent));
}
MapLayerSource utm()
{
    return layerOf(QStringLiteral("line"),
                   {featureFromJson(1, R"({"type":"LineString","coordinates":[[500000,5000000],[510000,5010000]]})")},
                   {500000, 5000000, 510000, 5010000}, kUtm33N);
}
MapLayerSource unrecognised()
{
    return layerOf(QStringLiteral("line"),
                   {featureFromJson(1, R"({"type":"LineString","coordinates":[[1000,2000],[3000,4000]]})")},
                   {1000, 2000, 3000, 4000}, kLambert);
}

DataMapViewState stateOf(std::vector<MapLayerSource>& layers, ViewerBasemap basemap = ViewerBasemap::none,
                         QSizeF size = {1000, 800})
{
    DataMapViewState state;
    state.setLayers(layers);
    state.basemap = basemap;
    state.lastSize = size;
    return state;
}

} // namespace

TEST(DataMapViewState, DisplaySystemAndExtentFollowTheLayersAndTheBasemap)
{
    struct Case {
        const char* what;
        std::vector<MapLayerSource> layers;
        ViewerBasemap basemap;
        bool canUseOnline;
        bool webMercator;
    };
    std::vector<Case> cases;
    cases.push_back({"no layers", {}, ViewerBasemap::none, true, false});
    cases.push_back({"geographic alone", {geographic()}, ViewerBasemap::none, true, false});
    cases.push_back({"utm alone", {utm()}, ViewerBasemap::none, true, false});
    cases.push_back({"geographic and utm", {geographic(), utm()}, ViewerBasemap::none, true, true});
    cases.push_back({"unrecognised and geographic", {unrecognised(), geographic()}, ViewerBasemap::none, false, false});
    cases.push_back({"geographic over a street map", {geographic()}, ViewerBasemap::openStreetMap, true, true});
    cases.push_back({"utm over imagery", {utm()}, ViewerBasemap::esriSatellite, true, true});
    cases.push_back({"unrecognised under a chosen basemap", {unrecognised()}, ViewerBasemap::esriHybrid, false, false});
    for (Case& c : cases) {
        const DataMapViewState state = stateOf(c.layers, c.basemap);
        EXPECT_EQ(state.canUseOnlineBasemap(), c.canUseOnline) << c.what;
        EXPECT_EQ(state.displayUsesWebMercator(), c.webMercator) << c.what;
        const std::vector<double>& expected = c.webMercator ? *state.onlineExtent() : state.nativeExtent();
        EXPECT_EQ(state.extent(), expected) << c.what;
    }

    // The native extent spans every layer, visible or not.
    std::vector<MapLayerSource> two{geographic({10, 40, 20, 50}), geographic({-5, 45, 15, 60})};
    two[1].visible = false;
    EXPECT_EQ(stateOf(two).nativeExtent(), (std::vector<double>{-5, 40, 20, 60}));
    std::vector<MapLayerSource> none;
    EXPECT_EQ(stateOf(none).nativeExtent(), (std::vector<double>{-180, -85, 180, 85}));
    // A hidden unrecognised layer still blocks the basemaps.
    std::vector<MapLayerSource> hidden{geographic(), unrecognised()};
    hidden[1].visible = false;
    EXPECT_FALSE(stateOf(hidden).canUseOnlineBasemap());
}

TEST(DataMapViewState, ZoomLimits)
{
    std::vector<MapLayerSource> none;
    DataMapViewState state = stateOf(none);
    EXPECT_EQ(state.maximumAllowedZoom({1000, 800}), 1'000'000.0);
    state.basemap = ViewerBasemap::openStreetMap;
    EXPECT_NEAR(state.transform({1000, 800}, {}, 1).scale(), 762.5, 0.5);
    EXPECT_NEAR(state.maximumAllowedZoom({1000, 800}), 176'024, 150);
    state.basemap = ViewerBasemap::esriHybrid;
    EXPECT_NEAR(state.maximumAllowedZoom({1000, 800}), 176'024, 150);
    state.basemap = ViewerBasemap::esriSatellite;
    EXPECT_NEAR(state.maximumAllowedZoom({1000, 800}), 352'048, 300);

    // A chosen basemap that the layers refuse sets no limit.
    std::vector<MapLayerSource> blocked{unrecognised()};
    EXPECT_EQ(stateOf(blocked, ViewerBasemap::openStreetMap).maximumAllowedZoom({1000, 800}), 1'000'000.0);

    // Choosing a basemap while zoomed beyond its limit clamps the zoom.
    state.basemap = ViewerBasemap::none;
    state.zoom = 900'000;
    state.applyBasemap(ViewerBasemap::openStreetMap);
    EXPECT_NEAR(state.zoom, 176'024, 150);
    EXPECT_EQ(state.basemap, ViewerBasemap::openStreetMap);
}

TEST(DataMapViewState, WheelSteps)
{
    struct Case {
        double dy, sensitivity, factor;
    };
    for (const Case& c : {Case{-100, 5, 1.82}, Case{100, 5, 0.55}, Case{-10, 5, std::exp(0.34)},
                          Case{-10, 50, std::exp(0.34)}, Case{-10, 0, std::exp(0.068)}, Case{0, 5, 1.0}}) {
        EXPECT_NEAR(DataMapViewState::wheelFactor(c.dy, c.sensitivity), c.factor, 1e-12)
            << c.dy << " " << c.sensitivity;
    }

    std::vector<MapLayerSource> layers{geographic()};
    DataMapViewState state = stateOf(layers);
    const QSizeF size(1000, 800);
    const QPointF cursor(300, 250);
    const QPointF under = state.transform(size, state.pan, state.zoom).projectedAtScreen(cursor);
    const auto step = state.wheelStep(-100, 5, cursor, size);
    ASSERT_TRUE(step);
    EXPECT_DOUBLE_EQ(step->zoom, 1.82);
    const QPointF after = state.transform(size, step->pan, step->zoom).projectedPoint(under);
    EXPECT_NEAR(after.x(), cursor.x(), 1e-9);
    EXPECT_NEAR(after.y(), cursor.y(), 1e-9);
    EXPECT_FALSE(state.wheelStep(0, 5, cursor, size));

    // The limits hold: no step beyond them, and none at all at them.
    state.zoom = 0.6;
    EXPECT_DOUBLE_EQ(state.wheelStep(100, 5, cursor, size)->zoom, 0.5);
    state.zoom = 0.5;
    EXPECT_FALSE(state.wheelStep(100, 5, cursor, size));
    state.zoom = 999'999.99999;
    EXPECT_FALSE(state.wheelStep(-100, 5, cursor, size));
}

TEST(DataMapViewState, GestureStepsAndTheWorldClamp)
{
    std::vector<MapLayerSource> none;
    DataMapViewState state = stateOf(none, ViewerBasemap::openStreetMap);
    const QSizeF size(1000, 800);

    // A pinch growing steadily from 1 to 2 ends at twice the start, however many updates.
    for (const int updates : {1, 7, 60}) {
        QPointF pan;
        DataMapViewState::View view;
        for (int i = 1; i <= updates; ++i)
            view = state.gestureStep(3.0, pan, 1.0 + double(i) / updates, {}, size);
        EXPECT_DOUBLE_EQ(view.zoom, 6.0) << updates;
    }

    // At zoom 1 the whole world fits with its margins: the map drags freely.
    EXPECT_EQ(state.gestureStep(1.0, QPointF(), 1.0, QPointF(300, 0), size).pan, QPointF(300, 0));
    // Zoomed in, a drag to the right stops where the world's western edge meets the view's left edge.
    const double zoom = 4.0;
    const DataMapViewState::View dragged = state.gestureStep(zoom, QPointF(), 1.0, QPointF(5000, 0), size);
    const DataMapTransform t = state.transform(size, dragged.pan, zoom);
    EXPECT_NEAR(t.projectedAtScreen(QPointF(0, 0)).x(), 0.0, 1e-9);
    EXPECT_LT(dragged.pan.x(), 5000);
    // Upwards likewise against the northern edge.
    const DataMapViewState::View up = state.gestureStep(zoom, QPointF(), 1.0, QPointF(0, 9000), size);
    EXPECT_NEAR(state.transform(size, up.pan, zoom).projectedAtScreen(QPointF(0, 0)).y(), 1.0, 1e-9);

    // Without a basemap nothing is clamped and the zoom floor is 0.5.
    state.basemap = ViewerBasemap::none;
    EXPECT_EQ(state.gestureStep(zoom, QPointF(), 1.0, QPointF(5000, 0), size).pan, QPointF(5000, 0));
    EXPECT_EQ(state.gestureStep(1.0, QPointF(), 0.1, {}, size).zoom, 0.5);
}

TEST(DataMapViewState, FitsAndTheKeptCentre)
{
    std::vector<MapLayerSource> layers{geographic()};
    DataMapViewState state = stateOf(layers);
    const QSizeF size = state.lastSize;
    const QPointF centre(500, 400);
    auto expectCentred = [&](const DataMapViewState::View& view, double x, double y, const char* what) {
        const QPointF at = state.transform(size, view.pan, view.zoom).projectedPoint(x, y);
        EXPECT_NEAR(at.x(), centre.x(), 1e-6) << what;
        EXPECT_NEAR(at.y(), centre.y(), 1e-6) << what;
    };

    // A fit never zooms out below 1.
    const std::vector<double> wider{-100, -60, 100, 80};
    EXPECT_EQ(state.fitExtent(wider, std::nullopt, 0.92)->zoom, 1.0);
    const std::vector<double> quarter{10, 40, 12.5, 42.5};
    const auto fitted = state.fitExtent(quarter, std::nullopt, 0.92);
    EXPECT_DOUBLE_EQ(fitted->zoom, 4 * 0.92);
    expectCentred(*fitted, 11.25, 41.25, "extent");
    EXPECT_FALSE(state.fitExtent(std::vector<double>{1, 2, 3}, std::nullopt, 0.92));

    // A polygon: its bounds grown by 15 % per side at padding 0.94.
    const auto polygon = state.fitFeature(*layers[0].features[0], &layers[0]);
    EXPECT_NEAR(polygon->zoom, std::min(10.0 / (4 * 1.3), 10.0 / (4 * 1.3)) * 0.94, 1e-9);
    expectCentred(*polygon, 13, 43, "polygon");
    // A point: centred at the highest zoom, a million without basemap.
    const auto point = state.fitFeature(*layers[0].features[1], &layers[0]);
    EXPECT_EQ(point->zoom, 1'000'000.0);
    expectCentred(*point, 12, 48, "point");

    // Before the first layout nothing is fitted.
    DataMapViewState unlaid;
    unlaid.setLayers(layers);
    EXPECT_FALSE(unlaid.fitExtent(quarter, std::nullopt, 0.92));
    EXPECT_FALSE(unlaid.fitFeature(*layers[0].features[1], &layers[0]));
    EXPECT_FALSE(unlaid.centerCoordinate());

    // The coordinate at the centre comes back to the centre of the resized view.
    state.zoom = 3;
    state.pan = QPointF(-120, 45);
    const QPointF kept = *state.centerCoordinate();
    state.lastSize = QSizeF(640, 700);
    state.pan = *state.panCentering(kept);
    const QPointF again = *state.centerCoordinate();
    EXPECT_NEAR(again.x(), kept.x(), 1e-9);
    EXPECT_NEAR(again.y(), kept.y(), 1e-9);
}

TEST(DataMapViewState, FitsUnderWebMercatorDisplayConvertTheTarget)
{
    std::vector<MapLayerSource> layers{utm()};
    DataMapViewState state = stateOf(layers, ViewerBasemap::openStreetMap);
    ASSERT_TRUE(state.displayUsesWebMercator());
    const auto fitted = state.fitExtent(layers[0].extent, layers[0].crsWkt, 0.92);
    ASSERT_TRUE(fitted);
    // The layer's own extent fills the view: zoom 1, the floor of a fit.
    EXPECT_EQ(fitted->zoom, 1.0);
    // The point of a UTM point feature goes through the layer's converter.
    layers[0] =
        layerOf(QStringLiteral("point"), {featureFromJson(1, R"({"type":"Point","coordinates":[505000,5005000]})")},
                {500000, 5000000, 510000, 5010000}, kUtm33N);
    state.setLayers(layers);
    const auto point = state.fitFeature(*layers[0].features[0], &layers[0]);
    ASSERT_TRUE(point);
    EXPECT_NEAR(point->zoom, state.maximumAllowedZoom(state.lastSize), 1e-6);
    const DataMapTransform t =
        state.transform(state.lastSize, point->pan, point->zoom, layerCoordinateConverter(layers[0]));
    const QPointF at = t.point(505000, 5005000);
    EXPECT_NEAR(at.x(), 500, 1e-3);
    EXPECT_NEAR(at.y(), 400, 1e-3);
}
