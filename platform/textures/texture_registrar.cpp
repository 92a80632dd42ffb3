/*
 * Keeps each texture as a shared Entry in an id-ordered map under one mutex, with one raster
 * thread, started by the first registration, that draws their frames. Requests set an entry's
 * requested flag and wake that thread. It picks requested entries round robin and runs the
 * callback outside the registry lock but under the entry's running mutex. Then it copies the
 * buffer, stores and counts the frame, and posts to each listener. unregisterTexture erases the
 * entry and then takes running, so it returns only after any draw in progress.
 */
#include "platform/textures/texture_registrar.h"

#include <pthread.h>

namespace formloom::platform {

TextureRegistrar::~TextureRegistrar()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    // The flag is set under the lock, so the raster thread's wait predicate cannot miss it; a
    // thread inside a callback sees it when it loops back to wait.
    wake_.notify_all();
    if (raster_.joinable())
        raster_.join();
}

int64_t TextureRegistrar::registerTexture(FrameCallback callback)
{
    auto entry = std::make_shared<Entry>();
    entry->callback = std::move(callback);
    std::lock_guard lock(mutex_);
    const int64_t id = nextId_++;
    textures_.emplace(id, std::move(entry));
    // Started under the lock, so simultaneous first registrations start one thread.
    if (!raster_.joinable())
        raster_ = std::thread([this]() { rasterLoop(); });
    return id;
}

void TextureRegistrar::requestLocked(Entry& entry)
{
    entry.requested = true;
    // Only the raster thread waits on wake_, so waking one waiter is enough.
    wake_.notify_one();
}

bool TextureRegistrar::markFrameAvailable(int64_t id)
{
    std::lock_guard lock(mutex_);
    const auto found = textures_.find(id);
    if (found == textures_.end())
        return false;
    requestLocked(*found->second);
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
    // Blocks while the raster thread runs this entry's callback; the held shared_ptr keeps the
    // entry alive after it has left the map.
    std::lock_guard wait(entry->running);
    entry->callback = nullptr;
}

void TextureRegistrar::setFrameSize(int64_t id, std::size_t width, std::size_t height)
{
    std::lock_guard lock(mutex_);
    const auto found = textures_.find(id);
    if (found == textures_.end())
        return;
    Entry& entry = *found->second;
    // Example: hiding sends 0x0, a change that sets requested, but nextRequested skips empty
    // sizes, so that request waits until a non-empty size arrives.
    const bool changed = entry.width != width || entry.height != height;
    entry.width = width;
    entry.height = height;
    // A view that appears before the texture's first frame asks for one too.
    if (changed || (entry.finished == 0 && !entry.requested && !entry.drawing))
        requestLocked(entry);
}

std::shared_ptr<const TextureFrame> TextureRegistrar::latestFrame(int64_t id) const
{
    std::lock_guard lock(mutex_);
    const auto found = textures_.find(id);
    return found == textures_.end() ? nullptr : found->second->frame;
}

uint64_t TextureRegistrar::finishedFrameCount(int64_t id) const
{
    std::lock_guard lock(mutex_);
    const auto found = textures_.find(id);
    return found == textures_.end() ? 0 : found->second->finished;
}

std::map<int64_t, std::shared_ptr<TextureRegistrar::Entry>>::iterator TextureRegistrar::nextRequested(int64_t after)
{
    auto wants = [](const auto& item) {
        const Entry& entry = *item.second;
        return entry.requested && entry.width > 0 && entry.height > 0;
    };
    // Round robin: with ids 1, 2, 3 all requested and after = 2 the first loop gives 3; with after
    // = 3 it finds nothing and the second loop gives 1.
    for (auto it = textures_.upper_bound(after); it != textures_.end(); ++it) {
        if (wants(*it))
            return it;
    }
    for (auto it = textures_.begin(); it != textures_.end() && it->first <= after; ++it) {
        if (wants(*it))
            return it;
    }
    return textures_.end();
}

void TextureRegistrar::rasterLoop()
{
    pthread_setname_np(pthread_self(), "raster");
    int64_t last = 0;
    std::unique_lock lock(mutex_);
    for (;;) {
        auto next = textures_.end();
        // The predicate stores the found entry in next as it checks; stopping_ comes first, so
        // requests pending at shutdown are dropped.
        wake_.wait(lock, [&]() { return stopping_ || (next = nextRequested(last)) != textures_.end(); });
        if (stopping_)
            return;
        last = next->first;
        const std::shared_ptr<Entry> entry = next->second;
        // Cleared before drawing, so a request arriving during the draw sets it again for one more
        // frame.
        entry->requested = false;
        entry->drawing = true;
        const std::size_t width = entry->width;
        const std::size_t height = entry->height;
        lock.unlock();

        // Drawn without the registry's lock, so marking frames available and painting the
        // last frame go on meanwhile; requests that arrive now set `requested` again and
        // give exactly one more frame.
        std::shared_ptr<TextureFrame> frame;
        {
            std::lock_guard running(entry->running);
            if (entry->callback) {
                const PixelBuffer* buffer = entry->callback(width, height);
                if (buffer && buffer->data && buffer->width > 0 && buffer->height > 0) {
                    frame = std::make_shared<TextureFrame>();
                    // The buffer is valid only until the next call, so its pixels are copied: a
                    // 100 by 50 buffer gives 20000 bytes.
                    frame->pixels.assign(buffer->data, buffer->data + buffer->width * buffer->height * 4);
                    frame->width = buffer->width;
                    frame->height = buffer->height;
                }
            }
        }

        lock.lock();
        entry->drawing = false;
        // Looked up again by id because unregisterTexture may have erased the entry during the
        // draw.
        if (!frame || textures_.find(last) == textures_.end())
            continue; // no surface, or unregistered meanwhile: the last frame stays
        entry->frame = std::move(frame);
        ++entry->finished;
        // Posted while the lock is held: a listener's context cannot go away in between, since
        // removing the listener takes the same lock, and Qt drops posts to deleted objects.
        for (const auto& [token, listener] : listeners_) {
            auto call = listener.call;
            QMetaObject::invokeMethod(
                listener.context, [call, id = last]() { call(id); }, Qt::QueuedConnection);
        }
    }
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
