// Feeds arbitrary bytes to the host's native map stream reader, then builds and queries
// the grids of whatever it accepted, checking the invariants the renderer relies on.
#include "fuzz_support.h"
#include "native_map/native_map_stream_reader.h"

#include <cstdint>
#include <cstdlib>
#include <span>

using namespace formloom;

using formloom::fuzz::require;

namespace {

// Checks that every feature's point and figure ranges lie inside the layer's arrays, and that each
// figure is non-empty and inside its feature's points. Widening to size_t before adding keeps
// first + count from wrapping in the narrower field type. Dots features must carry no figures.
void checkLayer(const NativeMapLayer& layer)
{
    const std::size_t pointCount = layer.points().size();
    for (const NativeMapFeature& feature : layer.features()) {
        require(std::size_t{feature.firstPoint} + feature.pointCount <= pointCount);
        require(std::size_t{feature.firstFigure} + feature.figureCount <= layer.figures().size());
        for (const NativeMapFigure& figure : layer.figuresOf(feature)) {
            require(figure.pointCount > 0);
            require(figure.firstPoint >= feature.firstPoint);
            require(std::size_t{figure.firstPoint} + figure.pointCount <=
                    std::size_t{feature.firstPoint} + feature.pointCount);
        }
        if (feature.geometryCode == kNativeMapDotsCode)
            require(feature.figureCount == 0);
    }
}

// The same candidates object is reused across queries. The indices it returns must name existing
// features and rise strictly, so they come sorted and without duplicates.
void checkQuery(const NativeMapLayer& layer, const NativeMapBox& rect, NativeMapCandidates& candidates)
{
    layer.queryGrid(rect, candidates);
    const std::vector<std::uint32_t>& indices = candidates.indices();
    for (std::size_t i = 0; i < indices.size(); ++i) {
        require(indices[i] < layer.features().size());
        require(i == 0 || indices[i - 1] < indices[i]);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    NativeMapReadResult result = NativeMapStreamReader::read(std::span(data, size));
    // Input the reader refuses must leave no layers behind.
    if (!result.ok()) {
        require(result.data.layers.empty());
        return 0;
    }
    // Grids are built once, before any query runs.
    result.data.buildGrids();
    const auto width = static_cast<float>(result.data.extent.width);
    const auto height = static_cast<float>(result.data.extent.height);
    // Three boxes built from the extent: the whole extent, one starting at its quarter point, and
    // one built from negative coordinates. With a zero extent all of them collapse to zero.
    const NativeMapBox rects[] = {
        {0, 0, width, height},
        {width * 0.25F, height * 0.25F, width * 0.5F, height * 0.5F},
        {-width, -height, -width * 0.5F, height * 2},
    };
    NativeMapCandidates candidates;
    for (const NativeMapLayer& layer : result.data.layers) {
        checkLayer(layer);
        for (const NativeMapBox& rect : rects)
            checkQuery(layer, rect, candidates);
        // Also queries with the first feature's own box, when the layer has any features.
        if (!layer.features().empty())
            checkQuery(layer, layer.features().front().box, candidates);
    }
    return 0;
}
