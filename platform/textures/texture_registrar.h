#pragma once
// One engine's registry of external textures: a texture is a frame callback that hands
// out pixel buffers on request, under an id the application refers to.
#include <QObject>

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

namespace formloom::platform {

// A frame: `height` rows of `width` pixels, 4 bytes each, rows packed without gaps, in the
// memory order of QImage::Format_ARGB32_Premultiplied (BGRA, premultiplied alpha).
struct PixelBuffer {
    const uint8_t* data = nullptr;
    std::size_t width = 0;
    std::size_t height = 0;
};

// Asked for a frame of about the given size in device pixels; returns the buffer to show
// (valid until the next call) or nullptr when there is nothing to show.
using FrameCallback = std::function<const PixelBuffer*(std::size_t width, std::size_t height)>;

class TextureRegistrar {
public:
    TextureRegistrar() = default;
    TextureRegistrar(const TextureRegistrar&) = delete;
    TextureRegistrar& operator=(const TextureRegistrar&) = delete;

    // Registers a texture; returns its id (1, 2, ... within this engine).
    int64_t registerTexture(FrameCallback callback);
    // Tells the texture's views that a new frame can be had; false when no texture has the id.
    // May be called from any thread.
    bool markFrameAvailable(int64_t id);
    // Removes the texture. When its callback is running on another thread this waits until it
    // has returned, so the callback's owner may go right after. Must not be called from inside
    // the callback.
    void unregisterTexture(int64_t id);

    // Runs the texture's callback for a frame of `width` by `height` and hands the buffer to
    // `use` while it is valid; false when no texture has the id or the callback gave no frame.
    bool withFrame(int64_t id, std::size_t width, std::size_t height,
                   const std::function<void(const PixelBuffer&)>& use);

    // Calls `listener` with the texture id on `context`'s thread whenever a frame is marked
    // available, until removed; returns the token that removes it.
    int addFrameListener(QObject* context, std::function<void(int64_t id)> listener);
    void removeFrameListener(int token);

private:
    struct Entry {
        FrameCallback callback;
        std::mutex running; // held while the callback runs
    };
    struct Listener {
        QObject* context;
        std::function<void(int64_t)> call;
    };

    std::mutex mutex_;
    std::map<int64_t, std::shared_ptr<Entry>> textures_;
    std::map<int, Listener> listeners_;
    int64_t nextId_ = 1;
    int nextListener_ = 1;
};

} // namespace formloom::platform
