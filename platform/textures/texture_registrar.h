#pragma once
// One engine's registry of external textures: a texture is a frame callback that hands
// out pixel buffers on request, under an id the application refers to. The registry has
// the engine's raster thread, the only thread that ever calls frame callbacks: marking a
// frame available or a new size of the texture's view asks it for a frame, and the view
// paints the newest finished one without waiting for one in progress.
#include <QObject>

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace formloom::platform {

// A frame: `height` rows of `width` pixels, 4 bytes each, rows packed without gaps, in the
// memory order of QImage::Format_ARGB32_Premultiplied (BGRA, premultiplied alpha).
struct PixelBuffer {
    const uint8_t* data = nullptr;
    std::size_t width = 0;
    std::size_t height = 0;
};

// A finished frame as the registry keeps it: its own copy of the pixels of a PixelBuffer.
struct TextureFrame {
    std::vector<uint8_t> pixels;
    std::size_t width = 0;
    std::size_t height = 0;
};

// Asked, on the raster thread, for a frame of about the given size in device pixels; returns
// the buffer to show (valid until the next call) or nullptr to keep showing the last frame.
using FrameCallback = std::function<const PixelBuffer*(std::size_t width, std::size_t height)>;

class TextureRegistrar {
public:
    TextureRegistrar() = default;
    // Stops the raster thread once the callback it is running, if any, has returned.
    ~TextureRegistrar();
    TextureRegistrar(const TextureRegistrar&) = delete;
    TextureRegistrar& operator=(const TextureRegistrar&) = delete;

    // Registers a texture; returns its id (1, 2, ... within this engine).
    int64_t registerTexture(FrameCallback callback);
    // Asks the raster thread for a new frame of the texture at its frame size; false when no
    // texture has the id. Requests made while a frame of the texture is being drawn are
    // coalesced into one more frame. May be called from any thread, the callback included.
    bool markFrameAvailable(int64_t id);
    // Removes the texture. When its callback is running this waits until it has returned, so
    // the callback's owner may go right after. Must not be called from inside the callback.
    void unregisterTexture(int64_t id);

    // Sets the size in device pixels that the texture's frames are asked for (the size of the
    // view showing it); a new size asks for a frame. Frames are drawn only while the size is
    // not empty.
    void setFrameSize(int64_t id, std::size_t width, std::size_t height);
    // The texture's newest finished frame, a copy of what its callback gave; nullptr before
    // the first one or when no texture has the id. Never waits for a frame in progress.
    std::shared_ptr<const TextureFrame> latestFrame(int64_t id) const;
    // How many frames of the texture have been finished so far.
    uint64_t finishedFrameCount(int64_t id) const;

    // Calls `listener` with the texture id on `context`'s thread whenever a new frame of a
    // texture has been finished, until removed; returns the token that removes it.
    int addFrameListener(QObject* context, std::function<void(int64_t id)> listener);
    void removeFrameListener(int token);

private:
    struct Entry {
        FrameCallback callback;
        std::mutex running; // held while the callback runs and its buffer is copied
        std::size_t width = 0;
        std::size_t height = 0;
        bool requested = false;
        bool drawing = false;
        std::shared_ptr<const TextureFrame> frame;
        uint64_t finished = 0;
    };
    struct Listener {
        QObject* context;
        std::function<void(int64_t)> call;
    };

    void rasterLoop();
    // The next texture that wants a frame after `after` (round robin), or none. Needs the lock.
    std::map<int64_t, std::shared_ptr<Entry>>::iterator nextRequested(int64_t after);
    void requestLocked(Entry& entry);

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::map<int64_t, std::shared_ptr<Entry>> textures_;
    std::map<int, Listener> listeners_;
    int64_t nextId_ = 1;
    int nextListener_ = 1;
    bool stopping_ = false;
    std::thread raster_; // started with the first texture
};

} // namespace formloom::platform
