/*
 * Implements the Data Viewer's map widget as a thin QWidget that passes its inputs and events to a
 * private Impl. The Impl owns the view state, the caches that the painters and the hit test share,
 * and the stacked child widgets. Most changes of inputs, size, zoom, pan, basemap or interaction
 * end in rebuild(), which chooses between the native texture with a labels-only painter and the
 * full vector painter over optional tiles, then re-places the notice, button and credit. Wheel
 * steps animate through a QVariantAnimation, drags, pinches and taps arrive as gesture-tracker
 * callbacks, and an interaction ends on a short timer after its last step.
 */
#include "screens/data_viewer/map/data_map_preview.h"

#include "map_view/data_map_view_state.h"
#include "map_view/feature_hit_test.h"
#include "map_view/map_gesture_tracker.h"
#include "screens/data_viewer/map/basemap_button.h"
#include "screens/data_viewer/map/basemap_menu.h"
#include "screens/data_viewer/map/credit_placement.h"
#include "screens/data_viewer/map/map_layer_preparation.h"
#include "screens/data_viewer/map/map_painter_view.h"
#include "screens/data_viewer/map/settled_frame_renderer.h"
#include "services/native_map_renderer_service.h"
#include "widgets/native_map_texture.h"
#include "widgets/snack_bar.h"

#include <QEasingCurve>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QTouchEvent>
#include <QVariantAnimation>
#include <QWheelEvent>

#include <algorithm>

namespace formloom {

namespace {

// Length of the eased animation that carries one wheel step from the old zoom and pan to its
// target; further wheel events are dropped while it runs.
constexpr int kWheelAnimationMs = 105;
// Quiet time after the last wheel step or gesture end before the interaction flag is cleared and a
// settled rebuild runs; any new step within it cancels the timer.
constexpr int kInteractionEndMs = 120;
// The chosen basemap is applied when this timer fires, not inside the menu callback.
constexpr int kBasemapDelayMs = 1;
// A press held this long without moving is a tap's press.
constexpr int kTapPressMs = 100;
// Distance in logical pixels from the view's top and right edges to the basemap button.
constexpr int kButtonMargin = 12;
// How far a pointer may move before a press becomes a drag: a mouse is precise, a finger is not.
constexpr double kMouseSlop = 3.0;
constexpr double kTouchSlop = 18.0;
// A wheel notch (120 eighths of a degree) scrolls this many logical pixels.
constexpr double kPixelsPerNotch = 100.0;
// The id under which the mouse's single pointer is tracked next to the ids of touch points.
constexpr int kMousePointer = -1;
// Layers of more vertices than this are never drawn by the UI thread itself: their frames
// come from the renderer's workers.
constexpr std::size_t kQuickDrawingVertexLimit = 50'000;

// The attribution line for each online basemap; none falls through to an empty string.
QString creditOf(ViewerBasemap basemap)
{
    switch (basemap) {
    case ViewerBasemap::openStreetMap:
        return QStringLiteral("© OpenStreetMap contributors");
    case ViewerBasemap::esriSatellite:
        return QStringLiteral("Imagery © Esri");
    case ViewerBasemap::esriHybrid:
        return QStringLiteral("Imagery and labels © Esri");
    case ViewerBasemap::none:
        break;
    }
    return {};
}

QPointF lerp(QPointF a, QPointF b, double t)
{
    return a + (b - a) * t;
}

} // namespace

// Everything behind the widget; DataMapPreview's public methods read and change its members
// directly.
class DataMapPreview::Impl {
public:
    // renderer_ is built on frameCache_ and preparation_ on layerCaches_, so those caches must
    // stay declared before them. The gesture tracker's five callbacks (tap down, tap up, gesture
    // start, update and end) are routed to the methods below.
    Impl(DataMapPreview& view, Services s)
        : view_(view), services_(std::move(s)), timers_(OneShotTimer::orDefault(services_.timers)),
          renderer_(frameCache_), preparation_(layerCaches_),
          gestures_(MapGestureTracker::Handlers{
              [this] { tapDown(); }, [this](QPointF at) { tapUp(at); }, [this] { gestureStart(); },
              [this](double scale, QPointF move) { gestureUpdate(scale, move); }, [this] { gestureEnd(); }})
    {
        // Three one-shot timers from the factory: the interaction end, the basemap delay and the
        // tap-press hold.
        interactionEnd_ = timers_();
        basemapDelay_ = timers_();
        tapPress_ = timers_();
        // The animation runs a value from 0 to 1 on an OutCubic ease; each value is the blend
        // factor for wheelTick, and its end starts the interaction-end timer.
        wheel_.setDuration(kWheelAnimationMs);
        wheel_.setEasingCurve(QEasingCurve::OutCubic);
        wheel_.setStartValue(0.0);
        wheel_.setEndValue(1.0);
        QObject::connect(&wheel_, &QVariantAnimation::valueChanged, &view_,
                         [this](const QVariant& value) { wheelTick(value.toDouble()); });
        QObject::connect(&wheel_, &QVariantAnimation::finished, &view_, [this] { finishInteractionSoon(); });
        // A frame finished by the renderer only asks the full painter view to repaint; it needs no
        // rebuild because the renderer writes into frameCache_, the cache the painter draws from.
        QObject::connect(&renderer_, &SettledFrameRenderer::frameReady, &view_, [this] {
            if (fullPainter_)
                fullPainter_->update();
        });
        QObject::connect(&preparation_, &MapLayerPreparation::prepared, &view_, [this] { layersPrepared(); });
        buildChildren();
    }

    // Stops the interaction timer, the wheel animation and the renderer, then invalidates the
    // frame cache, before the members are destroyed.
    ~Impl()
    {
        interactionEnd_->cancel();
        wheel_.stop();
        renderer_.cancel();
        frameCache_.invalidate();
    }

    // Every child gets the view as its Qt parent, so the widget tree deletes them. Both painter
    // views start hidden until rebuild picks one, and the notice and credit pass mouse events
    // through to the view.
    void buildChildren()
    {
        fullPainter_ = new MapPainterView(&view_);
        labelsPainter_ = new MapPainterView(&view_);
        fullPainter_->hide();
        labelsPainter_->hide();

        notice_ = new QLabel(DataMapPreview::kEmptyNotice, &view_);
        notice_->setAlignment(Qt::AlignCenter);
        notice_->setAttribute(Qt::WA_TransparentForMouseEvents);
        QPalette palette = notice_->palette();
        palette.setColor(QPalette::WindowText, QColor(0x4B, 0x55, 0x63));
        notice_->setPalette(palette);
        QFont font = notice_->font();
        font.setPixelSize(14);
        notice_->setFont(font);

        credit_ = new QLabel(&view_);
        credit_->setAttribute(Qt::WA_TransparentForMouseEvents);
        credit_->setStyleSheet(QStringLiteral("QLabel { background: rgba(255, 255, 255, 200); color: #1F2937;"
                                              " font-size: 11px; padding: 2px 6px; border-radius: 3px; }"));
        credit_->hide();

        // The button toggles the menu, which is opened with the current basemap; a choice in the
        // menu goes through selectBasemap like a call from the screen.
        button_ = new BasemapButton(&view_);
        button_->setToolTip(DataMapPreview::kBasemapTooltip);
        menu_ = new BasemapMenu(&view_, [this](ViewerBasemap chosen) { selectBasemap(chosen); });
        QObject::connect(button_, &QAbstractButton::clicked, &view_, [this] {
            if (menu_->isOpen())
                menu_->close();
            else
                menu_->openBelow(button_, state_.basemap);
        });
    }

    // ---- inputs and the build ----

    void setInputs(Inputs inputs)
    {
        // The state and the layer caches receive the new layer list before the rebuild; keepOnly
        // is given the new list so the caches follow it.
        inputs_ = std::move(inputs);
        state_.setLayers(inputs_.layers);
        layerCaches_.keepOnly(inputs_.layers);
        rebuild();
    }

    // The texture path needs no basemap plus both the renderer and the texture registry; without
    // any of them the vector painter draws the layers.
    bool usesTexture() const
    {
        return state_.basemap == ViewerBasemap::none && services_.renderer && services_.textures;
    }

    // The view as it is now: every layer of it brought up to date with the state and inputs.
    void rebuild()
    {
        // Storing the size lets zoomToFullExtent tell whether a rebuild has already seen a real
        // layout.
        const QSizeF size = view_.size();
        state_.lastSize = size;
        const bool online = state_.showsOnlineBasemap();
        const bool webMercator = state_.displayUsesWebMercator();
        // A fresh shared extent object is made on each rebuild and given to both the painter and
        // the fallback, so this rebuild's drawing uses one extent.
        auto extent = std::make_shared<const std::vector<double>>(state_.extent());

        showTiles(online, *extent);
        // Preparation is started only when it is not ready, and readiness is read again in case
        // prepare completed at once.
        if (!preparation_.isReady(inputs_.layers, webMercator))
            preparation_.prepare(inputs_.layers, webMercator);
        const bool ready = preparation_.isReady(inputs_.layers, webMercator);

        // Texture path: the native texture draws the features and the selection, so the full
        // painter is hidden and emptied. Labels are shown only when the view is settled, no panel
        // is being resized and the layers are ready.
        if (usesTexture()) {
            showTexture(size, webMercator);
            fullPainter_->hide();
            fullPainter_->clearPainter();
            const bool labels = !interacting_ && !inputs_.panelResizing && ready;
            labelsPainter_->setVisible(labels);
            if (labels)
                labelsPainter_->setPainter(painter(extent, webMercator, true));
        } else {
            dropTexture();
            labelsPainter_->hide();
            labelsPainter_->clearPainter();
            fullPainter_->setGeometry(view_.rect());
            fullPainter_->show();
            if (ready)
                fullPainter_->setPainter(painter(extent, webMercator, false));
            else
                fullPainter_->setFallback(
                    [this, extent](MapCanvas& canvas, QSizeF at) { paintLastFrame(canvas, at, extent); });
        }
        labelsPainter_->setGeometry(view_.rect());

        // The empty-state notice appears only with no layers and no basemap.
        notice_->setVisible(inputs_.layers.empty() && state_.basemap == ViewerBasemap::none);
        notice_->setGeometry(view_.rect());
        placeButton();
        placeCredit(online);
        // Restacking runs only after a tile layer or texture has just been created; restack_
        // starts true, so the first rebuild also orders the children.
        if (restack_)
            stackChildren();
    }

    // Builds the painter for one rebuild. A labels-only painter gets no selection, no interaction
    // flag and no renderer. Quick drawing is allowed only while the layers total at most 50,000
    // vertices as counted by the preparation; 50,001 vertices turn it off.
    DataMapPainter painter(std::shared_ptr<const std::vector<double>> extent, bool webMercator, bool labelsOnly)
    {
        DataMapPainter::Inputs in;
        in.layers = inputs_.layers;
        in.extent = std::move(extent);
        in.zoom = state_.zoom;
        in.pan = state_.pan;
        in.useWebMercator = webMercator;
        in.labelsOnly = labelsOnly;
        if (!labelsOnly) {
            in.selectedLayer = inputs_.selectedLayer;
            in.selectedFeature = inputs_.selectedFeature;
            // A panel resize counts as interaction for the full painter, the same as a gesture or
            // a wheel step.
            in.interacting = interacting_ || inputs_.panelResizing;
        }
        DataMapPainter::Context context{frameCache_, layerCaches_, preparedGeometry_, labelsOnly ? nullptr : &renderer_};
        context.labels = services_.labels;
        context.quickDrawing = preparation_.vertexCount(inputs_.layers) <= kQuickDrawingVertexLimit;
        return DataMapPainter(std::move(in), std::move(context));
    }

    // While the layers' caches are built elsewhere: the last frame where it was, and the selection.
    void paintLastFrame(MapCanvas& canvas, QSizeF size, const std::shared_ptr<const std::vector<double>>& extent)
    {
        const FrameIdentity& last = frameCache_.identity();
        const bool webMercator = state_.displayUsesWebMercator();
        if (frameCache_.hasImage() && last.useWebMercator == webMercator && sameExtent(last.extent, *extent))
            frameCache_.drawTransformed(canvas, *extent, state_.pan, size, webMercator, state_.zoom);
    }

    // A tap queued during preparation is answered only if the layers are ready for the current
    // display system; otherwise it stays queued for the next prepared signal.
    void layersPrepared()
    {
        rebuild();
        if (pendingTap_ && preparation_.isReady(inputs_.layers, state_.displayUsesWebMercator())) {
            const QPointF at = *pendingTap_;
            pendingTap_.reset();
            tapUp(at);
        }
    }

    // The tile layer is created once, on the first rebuild that shows an online basemap and has a
    // factory, and is then only shown or hidden. When it is shown, extent must hold at least four
    // numbers: min x, min y, max x, max y.
    void showTiles(bool online, const std::vector<double>& extent)
    {
        if (online && !tiles_ && services_.tiles) {
            tiles_ = services_.tiles(&view_);
            restack_ = true;
        }
        if (!tiles_)
            return;
        QWidget* widget = tiles_->widget();
        widget->setVisible(online);
        if (!online)
            return;
        widget->setAttribute(Qt::WA_TransparentForMouseEvents);
        widget->setGeometry(view_.rect());
        tiles_->showView(state_.basemap, {extent[0], extent[1], extent[2], extent[3]}, state_.zoom, state_.pan);
    }

    // Unlike the labels-only painter, the texture receives the selection and the panel-resize
    // flag, because in this mode it draws the selection itself.
    NativeMapTextureInputs textureInputs(QSizeF size, bool webMercator) const
    {
        NativeMapTextureInputs in;
        in.layers = inputs_.layers;
        in.zoom = state_.zoom;
        in.pan = state_.pan;
        in.selectedLayer = inputs_.selectedLayer;
        in.selectedFeature = inputs_.selectedFeature.get();
        in.viewportSize = size;
        in.panelResizing = inputs_.panelResizing;
        in.useWebMercator = webMercator;
        return in;
    }

    // The texture is created on first use and then restacked; later calls only hand it new inputs.
    void showTexture(QSizeF size, bool webMercator)
    {
        const NativeMapTextureInputs in = textureInputs(size, webMercator);
        if (!texture_) {
            texture_ = new NativeMapTexture(services_.renderer, *services_.textures, in, &view_, services_.timers);
            texture_->setAttribute(Qt::WA_TransparentForMouseEvents);
            texture_->show();
            restack_ = true;
        } else {
            texture_->setInputs(in);
        }
        // While panels are resized the renderer keeps its size and its frame is stretched.
        texture_->setGeometry(view_.rect());
    }

    // Leaving the texture path deletes the texture; returning to it later creates a new one in
    // showTexture.
    void dropTexture()
    {
        delete texture_;
        texture_ = nullptr;
    }

    // The button's text follows the basemap, so its width changes; it is resized and kept 12
    // pixels from the top and right edges.
    void placeButton()
    {
        button_->setText(viewerBasemapLabel(state_.basemap));
        button_->resize(button_->sizeHint());
        button_->move(view_.width() - kButtonMargin - button_->width(), kButtonMargin);
    }

    // The credit keeps clear of the screen's rectangles and of the basemap button's current
    // geometry, so rebuild runs placeButton before this.
    void placeCredit(bool online)
    {
        credit_->setVisible(online);
        if (!online)
            return;
        credit_->setText(creditOf(state_.basemap));
        credit_->adjustSize();
        std::vector<QRect> buttons = creditClearOf_;
        buttons.push_back(button_->geometry());
        credit_->move(creditPosition(view_.size(), credit_->size(), buttons));
    }

    // Raising repaints, so the layers are put in order only when one has come.
    void stackChildren()
    {
        // Order from the bottom: the tiles are lowered below everything, then the texture, full
        // painter, labels painter, notice, credit, button and menu are raised in turn, and the
        // view's own snack bar goes on top; absent children are skipped.
        restack_ = false;
        if (tiles_)
            tiles_->widget()->lower();
        for (QWidget* above :
             {static_cast<QWidget*>(texture_), static_cast<QWidget*>(fullPainter_),
              static_cast<QWidget*>(labelsPainter_), static_cast<QWidget*>(notice_), static_cast<QWidget*>(credit_),
              static_cast<QWidget*>(button_), static_cast<QWidget*>(menu_)}) {
            if (above)
                above->raise();
        }
        if (ownSnackBar_)
            ownSnackBar_->raise();
    }

    // ---- basemap ----

    void selectBasemap(ViewerBasemap chosen)
    {
        // Choosing the current basemap does nothing. An online basemap the state refuses is
        // reported in the snack bar, with any earlier message hidden first.
        if (chosen == state_.basemap)
            return;
        if (chosen != ViewerBasemap::none && !state_.canUseOnlineBasemap()) {
            SnackBarHost* bar = snackBar();
            bar->hideMessage();
            bar->showMessage(DataMapPreview::kBasemapRefusal, DataMapPreview::kRefusalDurationMs);
            return;
        }
        // The state changes only when the timer fires, and a rebuild follows at once.
        basemapDelay_->start(kBasemapDelayMs, [this, chosen] {
            state_.applyBasemap(chosen);
            rebuild();
        });
    }

    // Uses the host's bar when one is given; otherwise a bar is created over the view on first
    // need and restacked at once so it sits above the map.
    SnackBarHost* snackBar()
    {
        if (services_.snackBar)
            return services_.snackBar;
        if (!ownSnackBar_) {
            ownSnackBar_ = new SnackBarHost(&view_);
            stackChildren();
        }
        return ownSnackBar_;
    }

    // ---- interaction ----

    void beginInteraction()
    {
        // Cancelling the end timer keeps rapid steps in one interaction; the rebuild runs only on
        // the change from settled to interacting.
        interactionEnd_->cancel();
        if (!interacting_) {
            interacting_ = true;
            rebuild();
        }
    }

    void finishInteractionSoon()
    {
        // Fires after 120 ms without a new step, clears the flag and rebuilds the settled view; on
        // the texture path this brings the labels back.
        interactionEnd_->start(kInteractionEndMs, [this] {
            if (!interacting_)
                return;
            interacting_ = false;
            rebuild();
        });
    }

    // ---- wheel ----

    void wheel(QWheelEvent* event)
    {
        // Pixel deltas are used as given; otherwise notches are converted and the sign flipped.
        // For example, an angle delta of +120 gives dy = -120 × 100 / 120 = -100.
        const double dy = event->pixelDelta().isNull() ? -event->angleDelta().y() * kPixelsPerNotch / 120.0
                                                       : -static_cast<double>(event->pixelDelta().y());
        // A zero delta, or any event while a step is still animating, is dropped so wheel steps
        // never stack.
        if (dy == 0.0 || wheel_.state() == QAbstractAnimation::Running)
            return;
        const QSizeF size = view_.size();
        // The state computes the target view; an empty result leaves the view as it is.
        const std::optional<DataMapViewState::View> target =
            state_.wheelStep(dy, inputs_.wheelSensitivity, event->position(), size);
        if (!target)
            return;
        beginInteraction();
        wheel_.stop();
        // The animation blends from the present zoom and pan to the target.
        zoomFrom_ = state_.zoom;
        panFrom_ = state_.pan;
        wheelTarget_ = target;
        wheel_.setCurrentTime(0);
        wheel_.start();
    }

    // Ticks that arrive with no target or with the animation stopped are ignored. Zoom blends
    // linearly: from 1 toward 2 at t = 0.5 it gives 1.5.
    void wheelTick(double t)
    {
        if (!wheelTarget_ || wheel_.state() != QAbstractAnimation::Running)
            return;
        state_.zoom = zoomFrom_ + (wheelTarget_->zoom - zoomFrom_) * t;
        state_.pan = lerp(panFrom_, wheelTarget_->pan, t);
        rebuild();
    }

    // Stops the wheel animation and drops its target, so late ticks change nothing.
    void stopWheel()
    {
        wheel_.stop();
        wheelTarget_.reset();
    }

    // ---- drag, pinch and tap ----

    void gestureStart()
    {
        // A drag or pinch cancels the tap-hold timer and any wheel step, and records the base zoom
        // and pan that each update starts from.
        tapPress_->cancel();
        stopWheel();
        beginInteraction();
        gestureStartZoom_ = state_.zoom;
        gestureStartPan_ = state_.pan;
    }

    void gestureUpdate(double scale, QPointF focalMove)
    {
        const QSizeF size = view_.size();
        const DataMapViewState::View next =
            state_.gestureStep(gestureStartZoom_, gestureStartPan_, scale, focalMove, size);
        state_.zoom = next.zoom;
        state_.pan = next.pan;
        // Only the pan base moves on to each new pan; the zoom base stays at the zoom the gesture
        // started with.
        gestureStartPan_ = next.pan;
        if (usesTexture() && texture_) {
            // The texture follows the finger without a rebuild of anything on this side.
            services_.renderer->setViewport(state_.pan, size, state_.zoom);
            return;
        }
        rebuild();
    }

    void gestureEnd()
    {
        // The texture path skipped rebuilds during the gesture, so it catches up here; the vector
        // path has already rebuilt on every update.
        if (usesTexture())
            rebuild();
        finishInteractionSoon();
    }

    // While the press may still be a tap, a 100 ms timer reports a held press to the tracker;
    // otherwise the timer is cancelled.
    void pointerDown(int id, QPointF at, double slop)
    {
        gestures_.pointerDown(id, at, slop);
        if (gestures_.isTapPending())
            tapPress_->start(kTapPressMs, [this] { gestures_.pressHeld(); });
        else
            tapPress_->cancel();
    }

    // At the press the screen receives an empty hit list.
    void tapDown()
    {
        if (inputs_.onHits)
            inputs_.onHits({});
    }

    // Hits are tested at the current extent, zoom, pan and display system against the layer caches
    // and handed to the screen.
    void tapUp(QPointF at)
    {
        tapPress_->cancel();
        const bool webMercator = state_.displayUsesWebMercator();
        if (!preparation_.isReady(inputs_.layers, webMercator)) {
            // The layers' indexes are being built elsewhere; the tap is answered once they are in.
            pendingTap_ = at;
            preparation_.prepare(inputs_.layers, webMercator);
            return;
        }
        const std::vector<FeatureHit> hits = hitTestAll(at, view_.size(), inputs_.layers, state_.extent(), state_.pan,
                                                        webMercator, state_.zoom, layerCaches_);
        if (inputs_.onHits)
            inputs_.onHits(hits);
    }

    void touch(QTouchEvent* event)
    {
        // A cancelled touch drops the tap-hold timer and clears the tracker.
        if (event->type() == QEvent::TouchCancel) {
            tapPress_->cancel();
            gestures_.cancel();
            return;
        }
        // Each touch point goes to the tracker under its own id, and a new press uses the wider
        // touch slop.
        for (const QEventPoint& point : event->points()) {
            const int id = point.id();
            switch (point.state()) {
            case QEventPoint::Pressed:
                pointerDown(id, point.position(), kTouchSlop);
                break;
            case QEventPoint::Updated:
                gestures_.pointerMove(id, point.position());
                break;
            case QEventPoint::Released:
                gestures_.pointerUp(id, point.position());
                break;
            default:
                break;
            }
        }
    }

    DataMapPreview& view_;
    Services services_;
    OneShotTimer::Factory timers_;
    Inputs inputs_;
    // The zoom, pan, basemap and last size, which the public methods read and change directly.
    DataMapViewState state_;

    // What the painters and the hit test share; declared before what works on them.
    ViewportFrameCache frameCache_;
    LayerViewCaches layerCaches_;
    PreparedGeometryCache preparedGeometry_;
    SettledFrameRenderer renderer_;
    MapLayerPreparation preparation_;

    QVariantAnimation wheel_;
    double zoomFrom_ = 1.0;
    QPointF panFrom_;
    // The running wheel step's target; stopWheel resets it.
    std::optional<DataMapViewState::View> wheelTarget_;

    MapGestureTracker gestures_;
    double gestureStartZoom_ = 1.0;
    QPointF gestureStartPan_;
    // A tap waiting for layer preparation; a newer one replaces it.
    std::optional<QPointF> pendingTap_;

    // True from the first wheel step or gesture until the end timer fires.
    bool interacting_ = false;
    std::unique_ptr<OneShotTimer> interactionEnd_;
    std::unique_ptr<OneShotTimer> basemapDelay_;
    std::unique_ptr<OneShotTimer> tapPress_;

    // Owned directly, made once and then only shown or hidden.
    std::unique_ptr<BasemapTileLayer> tiles_;
    // Deleted by dropTexture; the other children are deleted through Qt parenting.
    NativeMapTexture* texture_ = nullptr;
    MapPainterView* fullPainter_ = nullptr;
    MapPainterView* labelsPainter_ = nullptr;
    QLabel* notice_ = nullptr;
    QLabel* credit_ = nullptr;
    BasemapButton* button_ = nullptr;
    BasemapMenu* menu_ = nullptr;
    SnackBarHost* ownSnackBar_ = nullptr;
    // Extra rectangles the credit avoids, set through keepCreditClearOf.
    std::vector<QRect> creditClearOf_;
    // Set when a child was just created and the stack needs ordering again.
    bool restack_ = true;
};

// Touch events are accepted so event() receives them. The Impl is built after the attributes are
// set and rebuilt once, so the children are placed before the first show.
DataMapPreview::DataMapPreview(Services services, QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_AcceptTouchEvents);
    setMouseTracking(false);
    impl_ = std::make_unique<Impl>(*this, std::move(services));
    impl_->rebuild();
}

DataMapPreview::~DataMapPreview() = default;

void DataMapPreview::setInputs(Inputs inputs)
{
    impl_->setInputs(std::move(inputs));
}

const DataMapPreview::Inputs& DataMapPreview::inputs() const
{
    return impl_->inputs_;
}

void DataMapPreview::zoomToExtent(std::span<const double> extent, const std::optional<QString>& crsWkt,
                                  double paddingFactor)
{
    // The state fits the extent; an empty result leaves the view as it is.
    if (const auto fitted = impl_->state_.fitExtent(extent, crsWkt, paddingFactor)) {
        impl_->state_.zoom = fitted->zoom;
        impl_->state_.pan = fitted->pan;
        impl_->rebuild();
    }
}

void DataMapPreview::zoomToFeature(const CompiledMapFeature& feature)
{
    if (const auto fitted = impl_->state_.fitFeature(feature, impl_->inputs_.selectedLayer)) {
        impl_->state_.zoom = fitted->zoom;
        impl_->state_.pan = fitted->pan;
        impl_->rebuild();
    }
}

void DataMapPreview::zoomToFullExtent()
{
    DataMapViewState& state = impl_->state_;
    // Nothing happens until a rebuild has seen a positive size.
    if (state.lastSize.width() <= 0.0 || state.lastSize.height() <= 0.0)
        return;
    state.zoom = 1.0;
    state.pan = QPointF();
    impl_->rebuild();
}

std::optional<QPointF> DataMapPreview::captureCenterCoordinate() const
{
    return impl_->state_.centerCoordinate();
}

void DataMapPreview::restoreCenterAfterResize(const std::optional<QPointF>& coordinate)
{
    // An absent coordinate, or a pan the state cannot compute, leaves the view unchanged.
    if (!coordinate)
        return;
    if (const auto pan = impl_->state_.panCentering(*coordinate)) {
        impl_->state_.pan = *pan;
        impl_->rebuild();
    }
}

void DataMapPreview::keepCreditClearOf(std::vector<QRect> buttons)
{
    // Only the credit is placed again; no rebuild runs.
    impl_->creditClearOf_ = std::move(buttons);
    impl_->placeCredit(impl_->state_.showsOnlineBasemap());
}

void DataMapPreview::selectBasemap(ViewerBasemap basemap)
{
    impl_->selectBasemap(basemap);
}

double DataMapPreview::zoom() const
{
    return impl_->state_.zoom;
}

QPointF DataMapPreview::pan() const
{
    return impl_->state_.pan;
}

ViewerBasemap DataMapPreview::basemap() const
{
    return impl_->state_.basemap;
}

bool DataMapPreview::isInteracting() const
{
    return impl_->interacting_;
}

bool DataMapPreview::displayUsesWebMercator() const
{
    return impl_->state_.displayUsesWebMercator();
}

std::vector<double> DataMapPreview::displayExtent() const
{
    return impl_->state_.extent();
}

double DataMapPreview::maximumAllowedZoom(QSizeF size) const
{
    return impl_->state_.maximumAllowedZoom(size);
}

void DataMapPreview::paintEvent(QPaintEvent*)
{
    // White fills the view beneath all of its children.
    QPainter(this).fillRect(rect(), Qt::white);
}

void DataMapPreview::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    impl_->rebuild();
}

void DataMapPreview::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    impl_->rebuild();
}

void DataMapPreview::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
}

// All four touch event types are handled and accepted here. The mouse handlers ignore the mouse
// events Qt synthesizes from touch, so a touch is not tracked twice.
bool DataMapPreview::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
        impl_->touch(static_cast<QTouchEvent*>(event));
        event->accept();
        return true;
    default:
        return QWidget::event(event);
    }
}

void DataMapPreview::wheelEvent(QWheelEvent* event)
{
    // The event is accepted even when the step is dropped, so it never reaches a parent.
    event->accept();
    impl_->wheel(event);
}

void DataMapPreview::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    // Only the left button and only real mouse events start a pointer.
    if (event->button() != Qt::LeftButton || event->source() == Qt::MouseEventSynthesizedByQt)
        return;
    impl_->pointerDown(kMousePointer, event->position(), kMouseSlop);
}

void DataMapPreview::mouseMoveEvent(QMouseEvent* event)
{
    event->accept();
    if (event->source() == Qt::MouseEventSynthesizedByQt)
        return;
    impl_->gestures_.pointerMove(kMousePointer, event->position());
}

void DataMapPreview::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    if (event->button() != Qt::LeftButton || event->source() == Qt::MouseEventSynthesizedByQt)
        return;
    impl_->gestures_.pointerUp(kMousePointer, event->position());
}

} // namespace formloom
