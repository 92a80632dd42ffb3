#pragma once
// Where the map goes when the host's native renderer draws it: the renderer's texture
// filling the view once its id is known, a spinner on white until then, or, after a failure,
// "Native GPU renderer unavailable." with the failure's message centred on white. Every
// rebuild of the map view hands it new inputs (setInputs); the state behind it feeds them
// to the renderer.
#include "controllers/native_map_texture_state.h"

#include <QWidget>

#include <memory>

class QLabel;
class QStackedLayout;

namespace formloom {

namespace platform {
class TextureRegistrar;
class TextureView;
} // namespace platform

class ProgressSpinner;

class NativeMapTexture : public QWidget {
public:
    // A view of the engine whose renderer `service` speaks to and whose texture registry is
    // `textures` (which outlives the view). It starts loading `inputs` at once.
    NativeMapTexture(std::shared_ptr<NativeMapRendererService> service, platform::TextureRegistrar& textures,
                     const NativeMapTextureInputs& inputs, QWidget* parent = nullptr,
                     OneShotTimer::Factory timers = {});
    ~NativeMapTexture() override;

    // A rebuild of the map view with new inputs.
    void setInputs(const NativeMapTextureInputs& inputs);

    const NativeMapTextureState& state() const { return *state_; }
    // The texture's view, or nullptr while the texture id is not known.
    platform::TextureView* textureView() const { return textureView_; }

private:
    void showState();

    platform::TextureRegistrar& textures_;
    QStackedLayout* stack_;
    ProgressSpinner* spinner_;
    QLabel* failure_;
    platform::TextureView* textureView_ = nullptr;
    std::unique_ptr<NativeMapTextureState> state_;
};

} // namespace formloom
