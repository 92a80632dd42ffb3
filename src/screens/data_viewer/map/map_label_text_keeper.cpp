/*
 * Hands out one label text cache per pass: the kept one, restarted for a new pass, on the owner's
 * thread, or a new one sharing the glyph images.
 */
#include "screens/data_viewer/map/map_label_text_keeper.h"

namespace formloom {

MapLabelTextKeeper::MapLabelTextKeeper(QString fontFamily)
    : family_(std::move(fontFamily)), owner_(std::this_thread::get_id())
{}

MapLabelTextKeeper::~MapLabelTextKeeper() = default;

std::unique_ptr<MapLabelTextCache> MapLabelTextKeeper::take()
{
    // The kept cache is only ever touched on the keeper's own thread.
    if (onOwnThread() && kept_) {
        std::unique_ptr<MapLabelTextCache> cache = std::move(kept_);
        cache->startPass();
        return cache;
    }
    return std::make_unique<MapLabelTextCache>(family_, glyphImages_);
}

void MapLabelTextKeeper::giveBack(std::unique_ptr<MapLabelTextCache> cache)
{
    if (!cache || !onOwnThread())
        return;
    // Only one cache is kept; another handed back meanwhile is dropped.
    if (!kept_)
        kept_ = std::move(cache);
}

} // namespace formloom
