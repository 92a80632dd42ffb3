#pragma once
// Shows one registered texture: it tells the registry its size in device pixels, so the
// raster thread draws frames at that size (and none while the view is hidden), and paints
// the newest finished frame whenever one arrives. Painting never waits for a frame in
// progress.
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
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void sendFrameSize(bool visible);

    TextureRegistrar& registrar_;
    int64_t textureId_;
    int listener_;
};

} // namespace formloom::platform
