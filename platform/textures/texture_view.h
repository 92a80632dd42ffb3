#pragma once
// Shows one registered texture, asking it for a frame at the widget's size in device pixels
// whenever it is painted and repainting whenever the texture marks a new frame available.
#include "platform/textures/texture_registrar.h"

#include <QWidget>

namespace formloom::platform {

class TextureView : public QWidget {
public:
    // The registrar must outlive the view (both belong to one engine, the view going first).
    TextureView(TextureRegistrar& registrar, int64_t textureId, QWidget* parent = nullptr);
    ~TextureView() override;

    int64_t textureId() const { return textureId_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TextureRegistrar& registrar_;
    int64_t textureId_;
    int listener_;
};

} // namespace formloom::platform
