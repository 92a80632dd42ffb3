#include "platform/textures/texture_registrar.h"

namespace formloom::platform {

int64_t TextureRegistrar::registerTexture(FrameCallback callback)
{
    auto entry = std::make_shared<Entry>();
    entry->callback = std::move(callback);
    std::lock_guard lock(mutex_);
    const int64_t id = nextId_++;
    textures_.emplace(id, std::move(entry));
    return id;
}

bool TextureRegistrar::markFrameAvailable(int64_t id)
{
    std::lock_guard lock(mutex_);
    if (!textures_.count(id))
        return false;
    // Posted while the lock is held: a listener's context cannot go away in between, since
    // removing the listener takes the same lock, and Qt drops posts to deleted objects.
    for (const auto& [token, listener] : listeners_) {
        auto call = listener.call;
        QMetaObject::invokeMethod(listener.context, [call, id]() { call(id); }, Qt::QueuedConnection);
    }
    return true;
}

void TextureRegistrar::unregisterTexture(int64_t id)
{
    std::shared_ptr<Entry> entry;
    {
        std::lock_guard lock(mutex_);
        const auto found = textures_.find(id);
        if (found == textures_.end())
            return;
        entry = found->second;
        textures_.erase(found);
    }
    std::lock_guard wait(entry->running);
    entry->callback = nullptr;
}

bool TextureRegistrar::withFrame(int64_t id, std::size_t width, std::size_t height,
                                 const std::function<void(const PixelBuffer&)>& use)
{
    std::shared_ptr<Entry> entry;
    {
        std::lock_guard lock(mutex_);
        const auto found = textures_.find(id);
        if (found == textures_.end())
            return false;
        entry = found->second;
    }
    std::lock_guard running(entry->running);
    if (!entry->callback)
        return false; // unregistered while this call waited
    const PixelBuffer* buffer = entry->callback(width, height);
    if (!buffer || !buffer->data || buffer->width == 0 || buffer->height == 0)
        return false;
    use(*buffer);
    return true;
}

int TextureRegistrar::addFrameListener(QObject* context, std::function<void(int64_t id)> listener)
{
    std::lock_guard lock(mutex_);
    const int token = nextListener_++;
    listeners_.emplace(token, Listener{context, std::move(listener)});
    return token;
}

void TextureRegistrar::removeFrameListener(int token)
{
    std::lock_guard lock(mutex_);
    listeners_.erase(token);
}

} // namespace formloom::platform
