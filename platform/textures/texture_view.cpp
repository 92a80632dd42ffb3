#include "platform/textures/texture_view.h"

#include <QImage>
#include <QPainter>

#include <cmath>

namespace formloom::platform {

TextureView::TextureView(TextureRegistrar& registrar, int64_t textureId, QWidget* parent)
    : QWidget(parent), registrar_(registrar), textureId_(textureId)
{
    listener_ = registrar_.addFrameListener(this, [this](int64_t id) {
        if (id == textureId_)
            update();
    });
}

TextureView::~TextureView()
{
    registrar_.removeFrameListener(listener_);
}

void TextureView::paintEvent(QPaintEvent*)
{
    const qreal ratio = devicePixelRatioF();
    const auto width = static_cast<std::size_t>(std::max(0L, std::lround(this->width() * ratio)));
    const auto height = static_cast<std::size_t>(std::max(0L, std::lround(this->height() * ratio)));
    if (width == 0 || height == 0)
        return;
    QPainter painter(this);
    registrar_.withFrame(textureId_, width, height, [&](const PixelBuffer& frame) {
        const QImage image(frame.data, static_cast<int>(frame.width), static_cast<int>(frame.height),
                           static_cast<qsizetype>(frame.width * 4), QImage::Format_ARGB32_Premultiplied);
        painter.drawImage(rect(), image);
    });
}

} // namespace formloom::platform
