/*
 * Lays out the Data Viewer body by hand and routes every panel callback into the screen's state.
 * Event filters on the body and the map area rerun layoutBody and layoutMapArea on each resize.
 * Left to right, the body holds the rail, the layer panel, the vertical handle and the map area,
 * with the horizontal handle and the attribute table under the map when they are shown. The panel,
 * table, handle and map callbacks update the selection, page or sizes and then call layersChanged.
 * layersChanged pushes the layers and the selection into the table model, the layer panel, the
 * attribute table and, once it exists, the map view. The map view is built on the first show and
 * replaces a plain placeholder box; map calls do nothing before then.
 */
#include "screens/data_viewer/data_viewer_screen.h"

#include "controllers/data_viewer_layout.h"
#include "controllers/layer_order.h"
#include "screens/data_viewer/compact_map_button.h"
#include "screens/data_viewer/data_viewer_colors.h"
#include "screens/data_viewer/data_viewer_footer.h"
#include "screens/data_viewer/data_viewer_rail.h"
#include "screens/data_viewer/data_viewer_top_bar.h"
#include "screens/data_viewer/panel_resize_handle.h"
#include "screens/data_viewer/panels/attribute_table.h"
#include "screens/data_viewer/panels/layer_panel.h"
#include "widgets/desktop_services.h"
#include "widgets/snack_bar.h"

#include <QEvent>
#include <QHideEvent>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace formloom {

using namespace data_viewer_colors;
namespace layout = data_viewer_layout;

namespace {

// A plain box in the panel colour holding a place in the body row.
class PanelBox : public QWidget {
public:
    PanelBox(const QColor& color, QWidget* parent) : QWidget(parent), color_(color) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), color_);
    }

private:
    QColor color_;
};

// Returns a glyph closure that fixes the arrow direction; setAttributesVisible asks for an up
// arrow when the table is hidden.
CompactMapButton::Glyph arrowGlyph(bool up)
{
    return
        [up](QPainter& p, const QRectF& box, const QColor& color) { CompactMapButton::paintArrow(p, box, color, up); };
}

} // namespace

// timers_ is declared before progress_, so it copies the factory before progress_ receives the
// moved one. A null desktop falls back to the system services.
DataViewerScreen::DataViewerScreen(QString initialPath, std::shared_ptr<DesktopServices> desktop, QWidget* parent,
                                   MapServicesSource mapServices, OneShotTimer::Factory timers)
    : QWidget(parent), initialPath_(std::move(initialPath)),
      desktop_(desktop ? std::move(desktop) : std::make_shared<SystemDesktopServices>()),
      mapServices_(std::move(mapServices)), timers_(timers),
      progress_([this] { return isStillShown(); }, [this] { refresh(); }, std::move(timers))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    topBar_ = new DataViewerTopBar(this);
    column->addWidget(topBar_);
    body_ = new QWidget(this);
    // The body has no layout manager; its resize events drive layoutBody through eventFilter.
    body_->installEventFilter(this);
    column->addWidget(body_, 1);
    footer_ = new DataViewerFooter(this);
    column->addWidget(footer_);
    buildBody();
    // The snack bar host is created after the column's widgets, so as a later sibling it stacks
    // above them.
    snackBar_ = new SnackBarHost(this);
    // Puts the initial status and the rail's busy state on screen before the first show.
    refresh();
}

DataViewerScreen::~DataViewerScreen()
{
    // Lets any Save still running carry on without the screen before the screen is destroyed.
    detachSaves();
    progress_.cancelCreep();
}

void DataViewerScreen::buildBody()
{
    // Both rail actions also return early on their own while busy_ is set.
    rail_ = new DataViewerRail([this] { openKvx(); }, [this] { exportKvx(); }, body_);
    layerPanel_ = new LayerPanel(this,
                                 {.onReorder =
                                      [this](int from, int to) {
                                          // The panel is refreshed only when moveLayer reports
                                          // that the order actually changed.
                                          if (moveLayer(layers_, std::size_t(from), std::size_t(to)))
                                              layersChanged();
                                      },
                                  .onVisibilityChanged =
                                      [this](std::uint64_t serial, bool visible) {
                                          // Callbacks name layers by serial, so a serial whose
                                          // layer has been removed is ignored rather than used as
                                          // a stale index.
                                          if (const std::optional<std::size_t> i = indexOfSerial(serial)) {
                                              layers_[*i].visible = visible;
                                              layersChanged();
                                          }
                                      },
                                  .onLayerSelected = [this](std::uint64_t serial) { selectLayer(serial); },
                                  .onLayerAction =
                                      [this](const QString& action, std::uint64_t serial) {
                                          if (const std::optional<std::size_t> i = indexOfSerial(serial))
                                              runLayerContextAction(action, *i);
                                      }},
                                 body_);
    verticalHandle_ = new PanelResizeHandle(Qt::Vertical,
                                            {.started = [this] { beginPanelResize(); },
                                             .moved = [this](double dx) { updateLayerPanelResize(dx); },
                                             .ended = [this] { endLayerPanelResize(); }},
                                            body_);
    mapArea_ = new QWidget(body_);
    mapArea_->installEventFilter(this);
    mapView_ = new PanelBox(Qt::white, mapArea_);
    mapView_->setObjectName(QStringLiteral("mapView"));
    zoomButton_ = new CompactMapButton(
        QStringLiteral("Zoom to Extent"), &CompactMapButton::paintCrop, [this] { mapZoomToFullExtent(); }, mapArea_);
    attributesButton_ = new CompactMapButton(
        QStringLiteral("Hide Attributes"), arrowGlyph(false), [this] { setAttributesVisible(!attributesVisible_); },
        mapArea_);
    horizontalHandle_ = new PanelResizeHandle(Qt::Horizontal,
                                              {.started = [this] { beginPanelResize(); },
                                               .moved = [this](double dy) { updateAttributeTableResize(dy); },
                                               .ended = [this] { endPanelResize(); }},
                                              body_);
    attributeTable_ =
        new AttributeTable(tableModel_,
                           {.onSearchTextChanged =
                                [this](const QString& text) {
                                    searchText_ = text;
                                    // A new search restarts at the first page.
                                    attributePage_ = 0;
                                    layersChanged();
                                },
                            .onPageChanged =
                                [this](int page) {
                                    attributePage_ = page;
                                    // The table's cache is dropped before the new page is pushed
                                    // back in through layersChanged.
                                    attributeTable_->dropCache();
                                    layersChanged();
                                },
                            // Stored only: the table already shows the clamped page.
                            .onPageClamped = [this](int page) { attributePage_ = page; },
                            .onRowSelected = [this](std::uint64_t serial,
                                                    const MapFeaturePointer& feature) { selectRow(serial, feature); },
                            .onClose = [this] { setAttributesVisible(false); },
                            .onHoverChanged = [](bool) {}},
                           body_);
}

bool DataViewerScreen::eventFilter(QObject* watched, QEvent* event)
{
    // Only resize events trigger a relayout; every event is still passed on to the base filter.
    if (event->type() == QEvent::Resize) {
        if (watched == body_)
            layoutBody();
        else if (watched == mapArea_)
            layoutMapArea();
    }
    return QWidget::eventFilter(watched, event);
}

void DataViewerScreen::layoutBody()
{
    const int w = body_->width();
    const int h = body_->height();
    // These maxima are stored so that drag steps can clamp against the latest layout.
    maxPanelWidth_ = layout::maxPanelWidth(w);
    maxTableHeight_ = layout::maxTableHeight(h);
    // For example, a committed width of 280 that is within the limit puts the panel at x = 62
    // (just right of the rail) and the handle at x = 342.
    const int panelWidth =
        static_cast<int>(std::lround(layout::clampPanelWidth(liveLayersPanelWidth_, maxPanelWidth_)));
    int x = 0;
    rail_->setGeometry(x, 0, DataViewerRail::kWidth, h);
    x += DataViewerRail::kWidth;
    layerPanel_->setGeometry(x, 0, panelWidth, h);
    x += panelWidth;
    verticalHandle_->setGeometry(x, 0, PanelResizeHandle::kThickness, h);
    x += PanelResizeHandle::kThickness;
    // The map's width and height are floored at zero when the body is too small for the panels.
    const int mapWidth = std::max(w - x, 0);
    int mapHeight = h;
    horizontalHandle_->setVisible(attributesVisible_);
    attributeTable_->setVisible(attributesVisible_);
    // Leaving the table's geometry alone while it is hidden keeps its last size for when it is
    // shown again.
    if (attributesVisible_) {
        const int tableHeight =
            static_cast<int>(std::lround(layout::clampTableHeight(liveAttributeTableHeight_, maxTableHeight_)));
        // The table takes its clamped height from the bottom, the handle sits just above it, and
        // the map gets whatever height remains.
        mapHeight = std::max(h - tableHeight - PanelResizeHandle::kThickness, 0);
        horizontalHandle_->setGeometry(x, mapHeight, mapWidth, PanelResizeHandle::kThickness);
        attributeTable_->setGeometry(x, mapHeight + PanelResizeHandle::kThickness, mapWidth, tableHeight);
    }
    mapArea_->setGeometry(x, 0, mapWidth, mapHeight);
}

void DataViewerScreen::layoutMapArea()
{
    const int w = mapArea_->width();
    const int h = mapArea_->height();
    mapView_->setGeometry(0, 0, w, h);
    // Both buttons sit 12 px from the right edge; the attributes button is 12 px from the bottom
    // and the zoom button is 58 px from the bottom.
    zoomButton_->move(w - 12 - CompactMapButton::kSize, h - 58 - CompactMapButton::kSize);
    attributesButton_->move(w - 12 - CompactMapButton::kSize, h - 12 - CompactMapButton::kSize);
    // The map view is created after the buttons, so without raising them it would stack on top and
    // hide them.
    zoomButton_->raise();
    attributesButton_->raise();
    // The map is told where both buttons are so that its credit text can stay clear of them.
    if (map_)
        map_->keepCreditClearOf({zoomButton_->geometry(), attributesButton_->geometry()});
}

void DataViewerScreen::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), kWindow);
}

void DataViewerScreen::refresh()
{
    footer_->showState(statusText_, progress_.value(), progress_.label());
    rail_->setBusy(busy_);
}

void DataViewerScreen::buildMapView()
{
    // Without a source the services are default-constructed; the snack bar, and the timer factory
    // when one is set, are always the screen's own.
    DataMapPreview::Services services = mapServices_ ? mapServices_() : DataMapPreview::Services{};
    services.snackBar = snackBar_;
    if (timers_)
        services.timers = timers_;
    map_ = new DataMapPreview(std::move(services), mapArea_);
    map_->setObjectName(QStringLiteral("mapView"));
    // The placeholder is deleted and mapView_ now points to the real view; from here on map_ is
    // what guards the map calls.
    delete mapView_;
    mapView_ = map_;
    map_->show();
    layoutMapArea();
    // Gives the new view its first inputs, which may already include layers.
    layersChanged();
}

void DataViewerScreen::layersChanged()
{
    refresh();
    // Trims the table model down to the layers still present before the table is fed.
    tableModel_.keepOnly(layers_);
    layerPanel_->setLayers(layers_, selectedLayer());
    // The table may report a page pulled back into range from inside this call.
    attributeTable_->setInputs({.layer = selectedLayer(),
                                .selectedFeature = selectedFeature_,
                                .searchText = searchText_,
                                .page = attributePage_});
    if (!map_)
        return;
    // The view borrows the list: it is handed again after every change.
    QPointer<DataViewerScreen> self(this);
    map_->setInputs({.layers = layers_,
                     .selectedLayer = selectedLayer(),
                     .selectedFeature = selectedFeature_,
                     .wheelSensitivity = 5.0,
                     .onHits =
                         [self](const std::vector<FeatureHit>& hits) {
                             if (self)
                                 self->handleMapHits(hits);
                         },
                     .panelResizing = panelResizing_});
}

bool DataViewerScreen::isStillShown() const
{
    return isVisible();
}

// The serial is resolved on every call; the pointer returned is invalid after any change to
// layers_.
const MapLayerSource* DataViewerScreen::selectedLayer() const
{
    if (!selectedLayer_)
        return nullptr;
    const std::optional<std::size_t> index = indexOfSerial(*selectedLayer_);
    return index ? &layers_[*index] : nullptr;
}

std::optional<std::size_t> DataViewerScreen::indexOfSerial(std::uint64_t serial) const
{
    for (std::size_t i = 0; i < layers_.size(); ++i) {
        if (layers_[i].serial() == serial)
            return i;
    }
    return std::nullopt;
}

std::optional<PackageLayerOrigin> DataViewerScreen::originOf(const MapLayerSource& layer) const
{
    const auto it = origins_.find(layer.serial());
    if (it == origins_.end())
        return std::nullopt;
    return it->second;
}

QStringList DataViewerScreen::layerNames() const
{
    QStringList names;
    for (const MapLayerSource& layer : layers_)
        names << layer.name;
    return names;
}

void DataViewerScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Everything below, building the map view and opening the initial package, happens on the
    // first show only.
    if (shownOnce_)
        return;
    shownOnce_ = true;
    buildMapView();
    if (initialPath_.isEmpty())
        return;
    // After the first frame, and only if the screen is still shown then.
    QPointer<DataViewerScreen> self(this);
    // A zero-delay timer defers the load to the next event-loop turn; the QPointer and the
    // visibility check skip it if the screen has gone by then.
    QTimer::singleShot(0, this, [self] {
        if (self && self->isStillShown())
            self->loadKvxPath(self->initialPath_);
    });
}

void DataViewerScreen::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // The window system's own hide events (a window minimised) leave the screen shown.
    if (!event->spontaneous())
        detachSaves();
}

void DataViewerScreen::showMessage(const QString& text)
{
    if (!isStillShown())
        return;
    // Hiding the current message first makes the new text replace it instead of waiting behind it.
    snackBar_->hideMessage();
    snackBar_->showMessage(text);
}

void DataViewerScreen::setAttributesVisible(bool visible)
{
    attributesVisible_ = visible;
    attributesButton_->setLabel(visible ? QStringLiteral("Hide Attributes") : QStringLiteral("Show Attributes"),
                                arrowGlyph(!visible));
    // Relayout so that the map takes over or gives back the table's height.
    layoutBody();
}

void DataViewerScreen::clearFeatureSelection()
{
    // When nothing is selected, this returns without resetting the status or refreshing.
    if (!selectedFeature_)
        return;
    selectedFeature_.reset();
    statusText_ = QStringLiteral("No feature selected");
    layersChanged();
}

void DataViewerScreen::handleMapHits(const std::vector<FeatureHit>& hits)
{
    if (hits.empty()) {
        clearFeatureSelection();
        return;
    }
    // Only the nearest hit is used; a hit whose layer is gone or that has no feature changes
    // nothing.
    const FeatureHit& hit = hits.front();
    const std::optional<std::size_t> index = indexOfSerial(hit.layerSerial);
    if (!index || !hit.feature)
        return;
    const MapLayerSource& layer = layers_[*index];
    selectedLayer_ = layer.serial();
    selectedFeature_ = hit.feature;
    // A feature the search filters out leaves the page as it was.
    if (const std::optional<std::size_t> position =
            tableModel_.positionAmongMatches(&layer, searchText_, hit.feature.get()))
        attributePage_ = static_cast<int>(*position / AttributeTablePage::kRowsPerPage);
    statusText_ =
        layer.name + QStringLiteral(": feature ") + QString::number(hit.feature->id()) + QStringLiteral(" selected");
    layersChanged();
}

void DataViewerScreen::selectLayer(std::uint64_t serial)
{
    selectedLayer_ = serial;
    selectedFeature_.reset();
    // Choosing a layer clears the feature selection and returns the table to its first page.
    attributePage_ = 0;
    layersChanged();
}

void DataViewerScreen::selectRow(std::uint64_t serial, const MapFeaturePointer& feature)
{
    const std::optional<std::size_t> index = indexOfSerial(serial);
    if (!index || !feature)
        return;
    selectedLayer_ = serial;
    selectedFeature_ = feature;
    statusText_ = layers_[*index].name + QStringLiteral(": feature ") + QString::number(feature->id()) +
                  QStringLiteral(" selected");
    layersChanged();
    // The map zooms to the feature after it has received the new selection.
    if (map_)
        map_->zoomToFeature(*feature);
}

void DataViewerScreen::beginPanelResize()
{
    // The map centre is captured before any size changes, and panelResizing_ is sent to the map by
    // the layersChanged call below.
    resizeCenter_ = mapCaptureCenter();
    panelResizing_ = true;
    // Drags work on live copies; the committed sizes change only when a drag ends.
    liveLayersPanelWidth_ = layersPanelWidth_;
    liveAttributeTableHeight_ = attributeTableHeight_;
    layoutBody();
    layersChanged();
}

void DataViewerScreen::updateLayerPanelResize(double dx)
{
    // Each step is clamped, so dragging past the limit and back starts moving again from the
    // limit.
    liveLayersPanelWidth_ = layout::clampPanelWidth(liveLayersPanelWidth_ + dx, maxPanelWidth_);
    layoutBody();
}

void DataViewerScreen::updateAttributeTableResize(double dy)
{
    // Dragging up makes the table higher.
    liveAttributeTableHeight_ = layout::clampTableHeight(liveAttributeTableHeight_ - dy, maxTableHeight_);
    layoutBody();
}

void DataViewerScreen::endLayerPanelResize()
{
    // Only the panel width is committed here, and the centre is restored on a later event-loop
    // turn, after the map view has its new size.
    layersPanelWidth_ = liveLayersPanelWidth_;
    panelResizing_ = false;
    // std::exchange clears resizeCenter_ so that a stale centre cannot be reused by a later drag.
    const std::optional<QPointF> center = std::exchange(resizeCenter_, std::nullopt);
    layoutBody();
    layersChanged();
    if (!center)
        return;
    // After the next frame, once the map view has its new size.
    QPointer<DataViewerScreen> self(this);
    QTimer::singleShot(0, this, [self, center] {
        if (self && self->isStillShown())
            self->mapRestoreCenter(*center);
    });
}

void DataViewerScreen::endPanelResize()
{
    // Both sizes are committed, and the centre is restored immediately rather than deferred.
    layersPanelWidth_ = liveLayersPanelWidth_;
    attributeTableHeight_ = liveAttributeTableHeight_;
    panelResizing_ = false;
    const std::optional<QPointF> center = std::exchange(resizeCenter_, std::nullopt);
    layoutBody();
    layersChanged();
    if (center)
        mapRestoreCenter(*center);
}

void DataViewerScreen::mapZoomToFullExtent()
{
    if (map_)
        map_->zoomToFullExtent();
}

void DataViewerScreen::mapZoomToLayer(const MapLayerSource& layer)
{
    if (map_)
        map_->zoomToExtent(layer.extent, layer.crsWkt);
}

std::optional<QPointF> DataViewerScreen::mapCaptureCenter()
{
    // Returns no centre while the map view does not exist yet, so the end of a drag then restores
    // nothing.
    return map_ ? map_->captureCenterCoordinate() : std::nullopt;
}

void DataViewerScreen::mapRestoreCenter(QPointF center)
{
    if (map_)
        map_->restoreCenterAfterResize(center);
}

} // namespace formloom
