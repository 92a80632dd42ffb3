/*
 * Draws the loaded map layers into CPU images that an engine texture shows. prepare builds each
 * layer's path geometries once per load, on the pool, and install swaps the finished Scene in
 * under mutex_. acquireSurface, the frame callback, holds frameMutex_ for the whole frame and
 * copies the shared state under mutex_. It then either scales and shifts the last full frame
 * (renderQuick) while the viewport is still moving, or redraws everything in horizontal bands
 * spread over the pool (renderFull and drawBand). A full frame is drawn into a_ and copied to b_,
 * which quick frames read, and to s_, which the engine reads through surface_.
 */
#include "native_map/native_map_renderer.h"

#include "core/parallel_for.h"
#include "map_view/online_tile_servers.h"
#include "native_map/native_map_imagery_basemap.h"
#include "platform/draw2d/draw2d_device_context.h"
#include "platform/threads/thread_pool.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

namespace formloom {

namespace {

// Clears every target before drawing, and fills s_ when it is first made.
const QColor kWhite(255, 255, 255, 255);
// The selection highlight, drawn after all layers.
const platform::Draw2DSolidBrush kGold{QColor::fromRgbF(1.0F, 215.0F / 255.0F, 0.0F, 1.0F)};

QPointF pointOf(const NativeMapPoint& point)
{
    return {point.x, point.y};
}

} // namespace

// Maps the layer extent onto the view; ew and eh are held above zero so scale never divides by
// zero.
struct NativeMapRenderer::Geometry {
    int width = 0;  // texture pixels
    int height = 0;
    double viewWidth = 0.0; // logical pixels
    double viewHeight = 0.0;
    // Texture pixels per logical pixel, averaged over both axes.
    double t = 1.0;
    double ew = 1.0;
    double eh = 1.0;

    double scale(double zoom) const
    {
        // Fits the extent inside the view less 20 logical pixels on each side, using the tighter
        // axis, then applies zoom. For example, a 1240 by 640 view and a 500 by 300 extent give
        // min(600/300, 1200/500) = 2, and 3 at zoom 1.5.
        return std::max(1e-12, std::min(std::max(1.0, viewHeight - 40) / eh, std::max(1.0, viewWidth - 40) / ew) * zoom);
    }
    // Centres the scaled extent, then shifts it by the pan: a 1240-wide view and an extent 1000
    // wide once scaled give 120 + panX.
    double offsetX(double s, double panX) const { return (viewWidth - ew * s) / 2 + panX; }
    double offsetY(double s, double panY) const { return (viewHeight - eh * s) / 2 + panY; }
};

NativeMapRenderer::NativeMapRenderer(platform::TextureRegistrar* textures) : NativeMapRenderer(textures, Options())
{
}

NativeMapRenderer::NativeMapRenderer(platform::TextureRegistrar* textures, Options options)
    : options_(std::move(options)), textures_(textures)
{
    lastViewportChange_ = now();
    if (textures_) {
        // The callback captures this, which is why the destructor unregisters the texture before
        // anything else goes.
        textureId_ = textures_->registerTexture(
            [this](std::size_t width, std::size_t height) { return acquireSurface(width, height); });
    }
}

NativeMapRenderer::~NativeMapRenderer()
{
    // Unregistering waits for a frame in progress, so it comes before any lock that frame takes.
    if (textures_ && textureId_ >= 0)
        textures_->unregisterTexture(textureId_);
    // The basemap's workers ask for frames, so they stop before the texture id goes, and
    // without a lock held: a worker's request may be waiting for one.
    ownedBasemap_.reset();
    // Same order as acquireSurface, which takes frameMutex_ and then mutex_, so the two cannot
    // deadlock.
    std::lock_guard frame(frameMutex_);
    std::lock_guard lock(mutex_);
    textureId_ = -1;
    a_ = QImage();
    b_ = QImage();
    s_ = QImage();
    scene_.reset();
}

NativeMapRendererFactory NativeMapRenderer::factory(std::shared_ptr<const platform::SettingsStore> settings)
{
    return [settings](platform::TextureRegistrar& textures) -> std::unique_ptr<NativeMapRendererInterface> {
        auto renderer = std::make_unique<NativeMapRenderer>(&textures);
        const OnlineTileServers servers =
            settings ? OnlineTileServers::fromSettings(*settings) : OnlineTileServers::fromSettings(platform::QSettingsStore());
        NativeMapRenderer* target = renderer.get();
        // The frame request captures the raw renderer pointer; the renderer owns this layer, and
        // its destructor drops it while the renderer is still whole.
        renderer->setBasemapLayer(std::make_unique<NativeMapImageryBasemap>(
            [target] { target->requestFrame(); }, NativeMapImageryOptions{servers.imagery(), {}}));
        return renderer;
    };
}

void NativeMapRenderer::setBasemapLayer(std::unique_ptr<NativeMapBasemapLayer> layer)
{
    // Destroys any layer owned before.
    ownedBasemap_ = std::move(layer);
    basemap_ = ownedBasemap_.get();
}

std::int64_t NativeMapRenderer::now() const
{
    // An injected clock lets tests steer the quick-frame window.
    if (options_.clock)
        return options_.clock();
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void NativeMapRenderer::requestFrame()
{
    // Counted even without a texture, so tests can see requests.
    ++framesRequested_;
    if (textures_ && textureId_ >= 0)
        textures_->markFrameAvailable(textureId_);
}

void NativeMapRenderer::setViewport(double zoom, double panX, double panY, double viewportWidth,
                                    double viewportHeight)
{
    // The timestamp starts the quick-frame window. fullNeeded_ is left as it is, so a viewport
    // change alone allows quick frames.
    const std::int64_t changed = now();
    {
        std::lock_guard lock(mutex_);
        viewport_.apply(zoom, panX, panY, viewportWidth, viewportHeight);
        lastViewportChange_ = changed;
    }
    requestFrame();
}

void NativeMapRenderer::setSelection(std::int32_t layerIndex, std::int32_t featureId)
{
    {
        std::lock_guard lock(mutex_);
        selectedLayer_ = layerIndex;
        selectedFeature_ = featureId;
        // A quick frame only reprojects old pixels and cannot move the highlight, so the next
        // frame must be full. The generation bump stops a frame already in progress from clearing
        // the flag.
        fullNeeded_ = true;
        ++fullGeneration_;
    }
    requestFrame();
}

void NativeMapRenderer::setBasemapMode(bool enabled)
{
    {
        std::lock_guard lock(mutex_);
        // An unchanged mode requests no frame and does not touch the basemap.
        if (basemapMode_ == enabled)
            return;
        basemapMode_ = enabled;
        fullNeeded_ = true;
        ++fullGeneration_;
    }
    if (basemap_)
        basemap_->setEnabled(enabled);
    requestFrame();
}

bool NativeMapRenderer::basemapMode() const
{
    std::lock_guard lock(mutex_);
    return basemapMode_;
}

// Static and touches no renderer state, so it can run on any thread. Geometries are indexed like
// the features, and those of dot features stay empty.
std::shared_ptr<NativeMapRenderer::Scene> NativeMapRenderer::prepare(NativeMapData data)
{
    auto scene = std::make_shared<Scene>();
    scene->data = std::move(data);
    scene->layers.resize(scene->data.layers.size());
    // Path geometries are built once per load, layer by layer on the pool.
    parallelFor(scene->layers.size(), [&](std::size_t index) {
        const NativeMapLayer& layer = scene->data.layers[index];
        PreparedLayer& prepared = scene->layers[index];
        prepared.stroke = platform::Draw2DSolidBrush::fromArgb(layer.strokeColor());
        prepared.fill = platform::Draw2DSolidBrush::fromArgb(layer.fillColor());
        prepared.drawable = layer.visible();
        prepared.geometries.resize(layer.features().size());
        // Reused for each figure of this layer.
        std::vector<QPointF> figurePoints;
        for (std::size_t f = 0; f < layer.features().size(); ++f) {
            const NativeMapFeature& feature = layer.features()[f];
            if (feature.geometryCode == kNativeMapDotsCode)
                continue;
            const bool polygon = feature.geometryCode == kNativeMapPolygonCode;
            platform::Draw2DPathGeometry& geometry = prepared.geometries[f];
            // Even-odd filling lets figures nested inside another cut holes in a polygon.
            geometry.setFillMode(polygon ? platform::Draw2DFillMode::Alternate : platform::Draw2DFillMode::Winding);
            geometry.reserve(feature.pointCount);
            for (const NativeMapFigure& figure : layer.figuresOf(feature)) {
                figurePoints.clear();
                for (const NativeMapPoint& point : layer.pointsOf(figure))
                    figurePoints.push_back(pointOf(point));
                geometry.addFigure(figurePoints, polygon);
            }
        }
    });
    return scene;
}

void NativeMapRenderer::replaceData(NativeMapData data)
{
    install(prepare(std::move(data)));
}

NativeMapDataPreparer NativeMapRenderer::dataPreparer() const
{
    // Captures nothing, so the plugin can run it on the pool apart from the renderer.
    return [](NativeMapData data) -> std::shared_ptr<NativeMapPreparedData> { return prepare(std::move(data)); };
}

void NativeMapRenderer::replacePrepared(std::shared_ptr<NativeMapPreparedData> prepared)
{
    // Data that is not a Scene made by prepare is ignored.
    if (auto scene = std::dynamic_pointer_cast<const Scene>(prepared))
        install(std::move(scene));
}

void NativeMapRenderer::install(std::shared_ptr<const Scene> scene)
{
    const std::int64_t changed = now();
    {
        std::lock_guard lock(mutex_);
        // The old scene goes once the last frame drawing it lets go, outside this lock.
        scene_.swap(scene);
        // A new load starts from the default view with nothing selected.
        viewport_.resetView();
        selectedLayer_ = -1;
        selectedFeature_ = -1;
        fullNeeded_ = true;
        ++fullGeneration_;
        lastViewportChange_ = changed;
    }
    scene.reset();
    requestFrame();
}

bool NativeMapRenderer::loadData(std::span<const std::uint8_t> bytes)
{
    NativeMapReadResult read = NativeMapStreamReader::read(bytes);
    if (!read.ok())
        return false;
    // drawBand finds features through these grids; replaceData builds none itself.
    read.data.buildGrids();
    replaceData(std::move(read.data));
    return true;
}

QImage NativeMapRenderer::lastFrame() const
{
    // Waits for any frame in progress, so the copy is never of a half-written s_.
    std::lock_guard frame(frameMutex_);
    return s_.copy();
}

bool NativeMapRenderer::ensureTargets(int width, int height)
{
    // A zero size becomes one pixel.
    const int w = std::max(width, 1);
    const int h = std::max(height, 1);
    if (!s_.isNull() && s_.width() == w && s_.height() == h)
        return true;
    // On any size change all three images are rebuilt. dropTargets clears bHoldsFrame_, so the
    // first frame on them is full.
    dropTargets();
    s_ = platform::Draw2DBitmap::create(w, h).image;
    a_ = platform::Draw2DBitmap::create(w, h).image;
    b_ = platform::Draw2DBitmap::create(w, h).image;
    // Either all three images exist or none does.
    if (s_.isNull() || a_.isNull() || b_.isNull()) {
        dropTargets();
        return false;
    }
    s_.fill(kWhite);
    // Aliases s_'s pixels, so copying into s_ updates what the engine reads without moving the
    // pointer.
    surface_ = {s_.constBits(), static_cast<std::size_t>(w), static_cast<std::size_t>(h)};
    return true;
}

void NativeMapRenderer::dropTargets()
{
    a_ = QImage();
    b_ = QImage();
    s_ = QImage();
    // Nothing is left for renderQuick to reproject.
    bHoldsFrame_ = false;
    surface_ = {};
}

NativeMapRenderer::Geometry NativeMapRenderer::geometryOf(const FrameInput& input) const
{
    Geometry g;
    g.width = a_.width();
    g.height = a_.height();
    // In basemap mode, or before the viewport size is known, the view is the texture itself and t
    // is 1. Otherwise a 2000 by 1000 texture for a 1000 by 500 viewport gives t = (2 + 2) / 2 = 2.
    if (!input.basemap && input.viewportWidth > 0 && input.viewportHeight > 0) {
        g.viewWidth = input.viewportWidth;
        g.viewHeight = input.viewportHeight;
        g.t = std::max((g.width / g.viewWidth + g.height / g.viewHeight) / 2, 1e-9);
    } else {
        g.viewWidth = g.width;
        g.viewHeight = g.height;
        g.t = 1.0;
    }
    // Without a scene the default extent is used, with ew and eh still clamped.
    const NativeMapExtent extent = input.scene ? input.scene->data.extent : NativeMapExtent{};
    g.ew = std::max(1e-12, extent.width);
    g.eh = std::max(1e-12, extent.height);
    return g;
}

const platform::PixelBuffer* NativeMapRenderer::acquireSurface(std::size_t width, std::size_t height)
{
    std::unique_lock frame(frameMutex_);
    FrameInput input;
    {
        std::lock_guard lock(mutex_);
        input.scene = scene_;
        input.requested = {viewport_.zoom, viewport_.panX, viewport_.panY};
        input.viewportWidth = viewport_.width;
        input.viewportHeight = viewport_.height;
        input.selectedLayer = selectedLayer_;
        input.selectedFeature = selectedFeature_;
        input.basemap = basemapMode_;
        input.fullNeeded = fullNeeded_;
        input.lastViewportChange = lastViewportChange_;
        input.fullGeneration = fullGeneration_;
    }
    // Caps each side at 32768, so the cast to int cannot overflow.
    const int w = static_cast<int>(std::min<std::size_t>(width, 1 << 15));
    const int h = static_cast<int>(std::min<std::size_t>(height, 1 << 15));
    if (!ensureTargets(w, h))
        return nullptr;

    // A frame right after the targets were rebuilt has no last full frame to reproject.
    if (!input.fullNeeded && bHoldsFrame_ && now() - input.lastViewportChange < kQuickFrameWindowNs &&
        renderQuick(input)) {
        lastFrameKind_ = FrameKind::Quick;
        frame.unlock();
        // The lock is released before the request. The frame after a quick one is full once the
        // viewport has stood still for kQuickFrameWindowNs, so the approximation is always
        // replaced.
        requestFrame();
        return &surface_;
    }
    // A quick frame that lost its target falls back to a full one on new targets.
    if (!ensureTargets(w, h))
        return nullptr;
    // The view this full frame shows, which renderQuick reprojects from.
    rendered_ = input.requested;
    const bool drawn = renderFull(input);
    lastFrameKind_ = FrameKind::Full;
    if (drawn) {
        std::lock_guard lock(mutex_);
        // A selection, load or basemap switch that came in while this frame was drawn still
        // needs a full frame of its own.
        if (fullGeneration_ == input.fullGeneration)
            fullNeeded_ = false;
    }
    // A lost target during the full frame has dropped s_, so the engine gets nullptr this time.
    return s_.isNull() ? nullptr : &surface_;
}

bool NativeMapRenderer::renderFull(const FrameInput& input)
{
    const Geometry g = geometryOf(input);
    // Bands start on the rows the 2D layer keeps its output identical across. By default
    // each band is one such strip and the pool's threads take the next free one, so a part
    // of the view that holds most of the geometry is shared out instead of left to one band.
    constexpr int kRowMultiple = platform::Draw2DDeviceContext::kBandRowMultiple;
    // With 64-row strips and a height of 1000, strips is 16. With bands at 3, rowsEach is ceil(16
    // / 3) * 64 = 384, and the last band covers 1000 - 768 = 232 rows.
    const int strips = std::max(1, (g.height + kRowMultiple - 1) / kRowMultiple);
    // At least one band, and never more bands than strips.
    const int bandCount = std::clamp<int>(options_.bands ? static_cast<int>(options_.bands) : strips, 1, strips);
    const int rowsEach = (strips + bandCount - 1) / bandCount * kRowMultiple;

    if (input.basemap && basemap_) {
        const double s = g.scale(rendered_.zoom);
        const NativeMapExtent extent = input.scene ? input.scene->data.extent : NativeMapExtent{};
        // Tiles are uploaded and scheduled once per full frame, before the bands draw them.
        basemap_->uploadTiles();
        basemap_->scheduleTiles({g.width, g.height, g.t, s, g.offsetX(s, rendered_.panX), g.offsetY(s, rendered_.panY),
                                 extent.originX, extent.originY, g.ew, g.eh});
    }

    // Contexts only grow and are kept across frames.
    while (bandContexts_.size() < static_cast<std::size_t>(bandCount))
        bandContexts_.push_back(std::make_unique<platform::Draw2DDeviceContext>(device_));
    // A char per band rather than vector<bool>, so bands can write their own flag at the same
    // time.
    std::vector<char> lost(static_cast<std::size_t>(bandCount), 0);
    const auto band = [&](std::size_t index) {
        const int top = static_cast<int>(index) * rowsEach;
        // The last band may be short, and bands past the height draw nothing.
        const int rows = std::min(rowsEach, g.height - top);
        if (rows <= 0)
            return;
        bool bandLost = false;
        drawBand(input, g, *bandContexts_[index], top, rows, bandLost);
        lost[index] = bandLost ? 1 : 0;
    };
    // No more threads than bands or processors.
    const std::size_t threads = std::min<std::size_t>(static_cast<std::size_t>(bandCount), processorCount());
    if (options_.executor)
        parallelFor(static_cast<std::size_t>(bandCount), band, threads, *options_.executor);
    else
        parallelFor(static_cast<std::size_t>(bandCount), band, threads);

    if (std::find(lost.begin(), lost.end(), 1) != lost.end()) {
        // The next frame rebuilds every target.
        dropTargets();
        return false;
    }
    // b_ keeps the full frame for quick frames; s_ is what the engine reads.
    std::memcpy(b_.bits(), a_.constBits(), static_cast<std::size_t>(a_.sizeInBytes()));
    std::memcpy(s_.bits(), a_.constBits(), static_cast<std::size_t>(a_.sizeInBytes()));
    bHoldsFrame_ = true;
    return true;
}

void NativeMapRenderer::drawBand(const FrameInput& input, const Geometry& g, platform::Draw2DDeviceContext& context,
                                 int top, int rows, bool& lost)
{
    // Wraps a_'s rows from top on, with no copy and the same stride, so each band writes only its
    // own rows.
    QImage target(a_.bits() + static_cast<qsizetype>(top) * a_.bytesPerLine(), g.width, rows, a_.bytesPerLine(),
                  platform::Draw2DBitmap::kFormat);
    context.setTarget(&target, top);
    context.beginDraw();
    context.clear(kWhite);

    const double s = g.scale(rendered_.zoom);
    // s maps layer units to logical pixels, w to texture pixels.
    const double w = s * g.t;
    const double ox = g.offsetX(s, rendered_.panX);
    const double oy = g.offsetY(s, rendered_.panY);
    if (input.basemap && basemap_) {
        QPainter& painter = context.painter();
        painter.save();
        // Tiles are placed in whole-frame coordinates, so the band is shifted up by its top row.
        painter.translate(0, -top);
        basemap_->drawTiles(painter, {g.width, g.height, g.t, s, ox, oy, input.scene ? input.scene->data.extent.originX : 0.0,
                                      input.scene ? input.scene->data.extent.originY : 0.0, g.ew, g.eh});
        painter.restore();
    }

    if (input.scene) {
        // Layer coordinates are relative to the minimum corner: minX is 0 and maxY the height.
        const double maxY = g.eh;
        const float qMinX = static_cast<float>((0 - ox) / s);
        const float qMaxX = static_cast<float>((g.viewWidth - ox) / s);
        // Layer y points up while pixel y points down, so the visible rows map to layer y inverted
        // from maxY.
        const float qMinY = static_cast<float>(maxY - (g.viewHeight - oy) / s);
        const float qMaxY = static_cast<float>(maxY + oy / s);
        // kQueryMarginPixels of logical pixels, expressed in layer units.
        const float margin = static_cast<float>(kQueryMarginPixels / s);
        const NativeMapBox query{qMinX - margin, qMinY - margin, qMaxX + margin, qMaxY + margin};
        // Maps layer y = maxY to pixel row oy * t, and y = 0 to maxY * w further down.
        context.setTransform(QTransform(w, 0, 0, -w, ox * g.t, maxY * w + oy * g.t));

        NativeMapCandidates candidates;
        // The selected feature's gold goes on after every layer, so that neither the
        // features drawn after it nor later layers cover its shared borders.
        std::vector<std::uint32_t> selectedIndices;
        double selectedStroke = 0.0;
        double selectedRadius = 0.0;
        const auto& layers = input.scene->data.layers;
        for (std::size_t i = 0; i < layers.size(); ++i) {
            const NativeMapLayer& layer = layers[i];
            const PreparedLayer& prepared = input.scene->layers[i];
            if (!prepared.drawable)
                continue;
            // Dividing by w makes the drawn width max(strokeWidth, 0.25) texture pixels after the
            // transform.
            const double sw = std::max<double>(layer.strokeWidth(), kMinimumStrokeWidth) / w;
            const double r = std::max<double>(layer.pointSize() * 0.5, kMinimumDotRadius) / w;
            // Rows this band shows, grown by what a feature can paint beyond its box (rings,
            // wide strokes and mitred corners), in layer units.
            const double reach = std::max({r * 1.8 + sw * 1.8, sw * 2.5 * 5.0, sw * 5.0}) + 2.0 / w;
            // Inverts the transform for rows top and top + rows, so the band's upper edge gives
            // the larger layer y.
            const double bandMaxY = maxY - ((top - oy * g.t) / w) + reach;
            const double bandMinY = maxY - ((top + rows - oy * g.t) / w) - reach;
            NativeMapBox bandQuery = query;
            bandQuery.minY = std::max(query.minY, static_cast<float>(bandMinY));
            bandQuery.maxY = std::min(query.maxY, static_cast<float>(bandMaxY));
            // A layer whose reach misses this band is skipped.
            if (bandQuery.minY > bandQuery.maxY)
                continue;
            layer.queryGrid(bandQuery, candidates);
            const auto& features = layer.features();
            for (const std::uint32_t index : candidates.indices()) {
                // Grid indices past the feature list are skipped.
                if (index >= features.size())
                    continue;
                const NativeMapFeature& feature = features[index];
                const NativeMapBox& box = feature.box;
                // Grid cells are coarser than boxes; features outside this band's query are
                // dropped.
                if (box.maxX < bandQuery.minX || box.minX > bandQuery.maxX || box.maxY < bandQuery.minY ||
                    box.minY > bandQuery.maxY)
                    continue;
                // The selected feature is drawn normally here too, and outlined again after the
                // last layer.
                if (static_cast<std::int32_t>(i) == input.selectedLayer &&
                    static_cast<std::int32_t>(feature.id) == input.selectedFeature) {
                    selectedIndices.push_back(index);
                    selectedStroke = sw;
                    selectedRadius = r;
                }
                // Dots have no geometry and are drawn as filled circles of radius r.
                if (feature.geometryCode == kNativeMapDotsCode) {
                    for (const NativeMapPoint& point : layer.pointsOf(feature))
                        context.fillCircle(pointOf(point), r, prepared.fill);
                    continue;
                }
                const platform::Draw2DPathGeometry& geometry = prepared.geometries[index];
                if (geometry.isEmpty())
                    continue;
                // Polygons are filled, then stroked; other geometries are only stroked.
                if (feature.geometryCode == kNativeMapPolygonCode)
                    context.fillGeometry(geometry, prepared.fill);
                context.drawGeometry(geometry, prepared.stroke, sw);
            }
        }
        // A selection spanning several bands is outlined by each band within its own rows.
        for (const std::uint32_t index : selectedIndices) {
            const auto layer = static_cast<std::size_t>(input.selectedLayer);
            const NativeMapFeature& feature = layers[layer].features()[index];
            if (feature.geometryCode == kNativeMapDotsCode) {
                for (const NativeMapPoint& point : layers[layer].pointsOf(feature))
                    context.drawCircle(pointOf(point), 1.8 * selectedRadius, kGold, 1.8 * selectedStroke);
            } else if (const platform::Draw2DPathGeometry& geometry = input.scene->layers[layer].geometries[index];
                       !geometry.isEmpty()) {
                context.drawGeometry(geometry, kGold, 2.5 * selectedStroke);
            }
        }
    }
    context.setTransform(QTransform());
    // A lost target is only reported here; renderFull drops the targets once every band has
    // finished.
    lost = context.endDraw() == platform::Draw2DEndResult::RecreateTarget;
}

bool NativeMapRenderer::renderQuick(const FrameInput& input)
{
    const Geometry g = geometryOf(input);
    const double sNew = g.scale(input.requested.zoom);
    const double sOld = g.scale(rendered_.zoom);
    // t cancels, leaving the zoom ratio. A point at old pixel p lands at k * p + dx.
    const double k = (sNew * g.t) / (sOld * g.t);
    const double oxNew = g.offsetX(sNew, input.requested.panX);
    const double oyNew = g.offsetY(sNew, input.requested.panY);
    const double oxOld = g.offsetX(sOld, rendered_.panX);
    const double oyOld = g.offsetY(sOld, rendered_.panY);
    // Example: with t at 1 and k at 2, an old offset of 100 and a new one of 60 give dx = 60 - 200
    // = -140.
    const double dx = oxNew * g.t - oxOld * g.t * k;
    const double dy = oyNew * g.t - oyOld * g.t * k;

    // One context for the whole frame, separate from the band contexts.
    platform::Draw2DDeviceContext context(device_);
    context.setTarget(&a_);
    context.beginDraw();
    context.clear(kWhite);
    context.setTransform(QTransform(static_cast<float>(k), 0, 0, static_cast<float>(k), static_cast<float>(dx),
                                    static_cast<float>(dy)));
    // Parts of the view that b_ does not cover stay white.
    context.drawBitmap({b_}, 1.0);
    context.setTransform(QTransform());
    if (context.endDraw() == platform::Draw2DEndResult::RecreateTarget) {
        // Returns false so acquireSurface rebuilds the targets and draws a full frame.
        dropTargets();
        return false;
    }
    // b_ is left as it is, so each quick frame reprojects the last full frame rather than an
    // earlier quick one.
    std::memcpy(s_.bits(), a_.constBits(), static_cast<std::size_t>(a_.sizeInBytes()));
    return true;
}

} // namespace formloom
