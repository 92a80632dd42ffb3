#pragma once
// Keeps one map view's label text cache from pass to pass, so that its fonts, character
// advances and glyph images are made once, not at every frame. Only passes on the thread
// that made the keeper (the view's own) share the cache: its fonts belong to the thread that
// made them, so a pass on any other thread gets a cache of its own, dropped with the pass.
// The glyph images, plain pixels, serve the passes of every thread.
#include "screens/data_viewer/map/map_label_text_cache.h"

#include <QString>

#include <memory>
#include <thread>

namespace formloom {

class MapLabelTextKeeper {
public:
    // Caches of labels in `fontFamily`, kept for the calling thread.
    explicit MapLabelTextKeeper(QString fontFamily);
    ~MapLabelTextKeeper();
    MapLabelTextKeeper(const MapLabelTextKeeper&) = delete;
    MapLabelTextKeeper& operator=(const MapLabelTextKeeper&) = delete;

    // A cache for a pass on the calling thread, counting the texts of a new pass: the kept
    // one when this is the keeper's thread and no other pass holds it, else a new one.
    std::unique_ptr<MapLabelTextCache> take();
    // Whether the calling thread is the keeper's own.
    bool onOwnThread() const { return std::this_thread::get_id() == owner_; }
    // Hands back a cache taken on the calling thread when its pass ends.
    void giveBack(std::unique_ptr<MapLabelTextCache> cache);

private:
    const QString family_;
    const std::thread::id owner_;
    std::unique_ptr<MapLabelTextCache> kept_;
    const std::shared_ptr<MapGlyphHalos> glyphImages_ = std::make_shared<MapGlyphHalos>();
};

} // namespace formloom
