// The Data Viewer's attribute table and layer properties dialog on a layer of a million
// features, on the UI thread: rebuilding the table's page, one keystroke of the search
// (its index built once per layer beforehand, as the first search does), building that
// index, and one slider step of the properties dialog with the layer signature the
// native texture then computes. Runs offscreen with a QApplication of its own.
#include "controllers/attribute_table_model.h"
#include "controllers/native_map_texture_state.h"
#include "screens/data_viewer/panels/attribute_table.h"
#include "screens/data_viewer/panels/layer_properties_dialog.h"

#include "support/map_geometry_support.h"

#include <QApplication>
#include <QKeyEvent>
#include <QSlider>

#include <span>

#include <benchmark/benchmark.h>

#include "offscreen_bench_main.h"

using namespace formloom;

namespace {

constexpr int kFeatures = 1000000;

// A million line features with the attributes a compiled road layer has.
const std::vector<MapLayerSource>& millionFeatureLayers()
{
    static const std::vector<MapLayerSource> layers = [] {
        MapAttributeNames names(
            {QStringLiteral("ID"), QStringLiteral("NAME"), QStringLiteral("LENGTH"), QStringLiteral("SURVEYED")});
        const MapGeometry geometry = test::geometryFromText(R"({"type":"LineString","coordinates":[[0,0],[1,1]]})");
        std::vector<MapFeaturePointer> features;
        features.reserve(kFeatures);
        for (int i = 1; i <= kFeatures; ++i) {
            features.push_back(makeMapFeature(
                i, geometry,
                MapAttributes(names, {std::int64_t(i), QStringLiteral("Road segment %1").arg(i), 12.5 + i * 0.001,
                                      QStringLiteral("2024-%1-%2").arg(1 + i % 12).arg(1 + i % 28)})));
        }
        std::vector<MapLayerSource> out;
        out.emplace_back(QStringLiteral("roads"), QStringLiteral("Roads"), QString(), QStringLiteral("line"),
                         MapFeatureList(std::move(features)),
                         QStringList{QStringLiteral("ID"), QStringLiteral("NAME"), QStringLiteral("LENGTH"),
                                     QStringLiteral("SURVEYED")},
                         std::vector<double>{0, 0, 1, 1}, std::nullopt);
        return out;
    }();
    return layers;
}

void BM_AttributeTablePageRebuild(benchmark::State& state)
{
    const MapLayerSource& layer = millionFeatureLayers().front();
    AttributeTableModel model;
    AttributeTable table(model, {});
    table.resize(1000, 300);
    table.show();
    // The search index the table starts building in the background is finished first, so
    // it does not share the processor with the timed rebuilds.
    model.filteredFeatures(&layer, QStringLiteral("x"));
    int page = 0;
    for (auto _ : state) {
        page = (page + 1) % 3;
        table.setInputs({&layer, nullptr, QString(), page});
    }
    benchmark::DoNotOptimize(table.buildCount());
}
BENCHMARK(BM_AttributeTablePageRebuild)->Unit(benchmark::kMillisecond);

// Keystrokes of the search, each showing one of `texts` in turn.
void searchKeystrokes(benchmark::State& state, std::span<const QString> texts)
{
    const MapLayerSource& layer = millionFeatureLayers().front();
    AttributeTableModel model;
    AttributeTable table(model, {});
    table.resize(1000, 300);
    table.show();
    // The first search builds the layer's index; keystrokes after it only match.
    table.setInputs({&layer, nullptr, QStringLiteral("x"), 0});
    std::size_t i = 0;
    for (auto _ : state) {
        table.setInputs({&layer, nullptr, texts[i++ % texts.size()], 0});
    }
    state.counters["matches"] = double(table.shownPage().matchCount);
}

void BM_AttributeSearchKeystroke(benchmark::State& state)
{
    const QString texts[] = {QStringLiteral("segment 12"), QStringLiteral("segment 123"), QStringLiteral("2024-5"),
                             QStringLiteral("road")};
    searchKeystrokes(state, texts);
}
BENCHMARK(BM_AttributeSearchKeystroke)->Unit(benchmark::kMillisecond);

// The same keystrokes with an emoji, a character beyond the Basic Multilingual Plane.
void BM_AttributeSearchKeystrokeEmoji(benchmark::State& state)
{
    const QString texts[] = {QStringLiteral("segment 12 \U0001F6A7"), QStringLiteral("\U0001F6A7"),
                             QStringLiteral("2024-5\U0001F600"), QStringLiteral("road \U0001F6A7")};
    searchKeystrokes(state, texts);
}
BENCHMARK(BM_AttributeSearchKeystrokeEmoji)->Unit(benchmark::kMillisecond);

void BM_AttributeSearchIndexBuild(benchmark::State& state)
{
    const MapLayerSource& layer = millionFeatureLayers().front();
    for (auto _ : state) {
        AttributeSearchIndex index(layer);
        benchmark::DoNotOptimize(index.size());
    }
}
BENCHMARK(BM_AttributeSearchIndexBuild)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_PropertiesSliderStep(benchmark::State& state)
{
    std::vector<MapLayerSource> layers = millionFeatureLayers();
    QWidget screen;
    screen.resize(900, 700);
    screen.show();
    std::uint64_t signature = 0;
    int changes = 0;
    const std::uint64_t serial = layers[0].serial();
    LayerPropertiesDialog* dialog = LayerPropertiesDialog::open(
        &screen, [&]() -> MapLayerSource* { return layers[0].serial() == serial ? &layers[0] : nullptr; },
        {// The screen bumps its style revision; the map view's native texture then compares signatures.
         [&] {
             signature = NativeMapTextureState::layerSignature(layers);
             ++changes;
         },
         {}});
    QSlider* slider = dialog->slider(QStringLiteral("Line width"));
    slider->setFocus();
    bool right = true;
    for (auto _ : state) {
        // One arrow key on the slider, as a person steps it.
        QKeyEvent press(QEvent::KeyPress, right ? Qt::Key_Right : Qt::Key_Left, Qt::NoModifier);
        QApplication::sendEvent(slider, &press);
        right = !right;
    }
    benchmark::DoNotOptimize(signature);
    state.counters["changes"] = changes;
    dialog->clickButton(QStringLiteral("Cancel"));
}
BENCHMARK(BM_PropertiesSliderStep)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return formloom::bench::runBenchmarksOffscreen<QApplication>(argc, argv);
}
