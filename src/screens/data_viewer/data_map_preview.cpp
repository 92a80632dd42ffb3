/*
 * A map preview widget whose state sits in a private Impl: the services given at construction, the
 * Inputs last set, and the zoom, pan and basemap. As shown it paints a white area, reports zoom
 * 1.0, no pan and no basemap, a fixed display extent, no interaction and no Web Mercator display,
 * and its zoom and basemap calls leave that state unchanged.
 */
#include "screens/data_viewer/data_map_preview.h"

#include <QPainter>
#include <QWheelEvent>

namespace formloom {

class DataMapPreview::Impl {
public:
    explicit Impl(Services s) : services(std::move(s)) {}

    Services services;
    Inputs inputs;
    // Zoom starts at 1.0 and pan at the origin, which are the values zoom() and pan() return.
    double zoom = 1.0;
    QPointF pan;
    ViewerBasemap basemap = ViewerBasemap::none;
};

DataMapPreview::DataMapPreview(Services services, QWidget* parent)
    : QWidget(parent), impl_(std::make_unique<Impl>(std::move(services)))
{}

DataMapPreview::~DataMapPreview() = default;

void DataMapPreview::setInputs(Inputs inputs)
{
    // Replaces the previous inputs whole; nothing is repainted here.
    impl_->inputs = std::move(inputs);
}

const DataMapPreview::Inputs& DataMapPreview::inputs() const
{
    return impl_->inputs;
}

void DataMapPreview::zoomToExtent(std::span<const double>, const std::optional<QString>&, double) {}
void DataMapPreview::zoomToFeature(const CompiledMapFeature&) {}
void DataMapPreview::zoomToFullExtent() {}
std::optional<QPointF> DataMapPreview::captureCenterCoordinate() const
{
    return std::nullopt;
}
void DataMapPreview::restoreCenterAfterResize(const std::optional<QPointF>&) {}
void DataMapPreview::selectBasemap(ViewerBasemap) {}

double DataMapPreview::zoom() const
{
    return impl_->zoom;
}
QPointF DataMapPreview::pan() const
{
    return impl_->pan;
}
ViewerBasemap DataMapPreview::basemap() const
{
    return impl_->basemap;
}
bool DataMapPreview::isInteracting() const
{
    return false;
}
bool DataMapPreview::displayUsesWebMercator() const
{
    return false;
}
std::vector<double> DataMapPreview::displayExtent() const
{
    // Spans −180 to 180 in its first and third values and −85 to 85 in its second and fourth.
    return {-180, -85, 180, 85};
}
double DataMapPreview::maximumAllowedZoom(QSizeF) const
{
    return 1'000'000.0;
}

void DataMapPreview::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(rect(), Qt::white);
}
void DataMapPreview::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
}
void DataMapPreview::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
}
void DataMapPreview::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
}
bool DataMapPreview::event(QEvent* event)
{
    return QWidget::event(event);
}
void DataMapPreview::wheelEvent(QWheelEvent* event)
{
    // Accepting the wheel event keeps it from propagating to a parent widget.
    event->accept();
}
void DataMapPreview::mousePressEvent(QMouseEvent* event)
{
    QWidget::mousePressEvent(event);
}
void DataMapPreview::mouseMoveEvent(QMouseEvent* event)
{
    QWidget::mouseMoveEvent(event);
}
void DataMapPreview::mouseReleaseEvent(QMouseEvent* event)
{
    QWidget::mouseReleaseEvent(event);
}

} // namespace formloom
