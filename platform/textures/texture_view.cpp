#include "platform/textures/texture_view.h"

#include <QImage>
#include <QPainter>

#include <cmath>

namespace formloom::platform {

TextureView::TextureView(TextureRegistrar& registrar, int64_t textureId, QWidget* parent)
    : QWidget(parent), registrar_(registrar), textureId_(textureId)
{
    // Every paint covers the whole view, so a new frame repaints the view alone and nothing
    // under it.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    listener_ = registrar_.addFrameListener(this, [this](int64_t id) {
        if (id == textureId_)
            update();
    });
}

TextureView::~TextureView()
{
    registrar_.removeFrameListener(listener_);
}

void TextureView::sendFrameSize(bool visible)
{
    if (!visible) {
        registrar_.setFrameSize(textureId_, 0, 0);
        return;
    }
    const qreal ratio = devicePixelRatioF();
    const auto width = static_cast<std::size_t>(std::max(0L, std::lround(this->width() * ratio)));
    const auto height = static_cast<std::size_t>(std::max(0L, std::lround(this->height() * ratio)));
    registrar_.setFrameSize(textureId_, width, height);
}

void TextureView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    sendFrameSize(isVisible());
}

void TextureView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    sendFrameSize(true);
}

void TextureView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    sendFrameSize(false);
}

void TextureView::paintEvent(QPaintEvent*)
{
    const std::shared_ptr<const TextureFrame> frame = registrar_.latestFrame(textureId_);
    QPainter painter(this);
    if (!frame) {
        // The renderer's background, until its first frame.
        painter.fillRect(rect(), Qt::white);
        return;
    }
    // The image only borrows the pixels, which `frame` keeps alive until it is drawn. Until
    // the frame at a new size is finished, the last one is stretched over the view.
    const QImage image(frame->pixels.data(), static_cast<int>(frame->width), static_cast<int>(frame->height),
                       static_cast<qsizetype>(frame->width * 4), QImage::Format_ARGB32_Premultiplied);
    // A frame covers the whole view: its pixels replace what was there, nothing is blended
    // under them (the renderer's frames are opaque).
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(rect(), image);
}

} // namespace formloom::platform
