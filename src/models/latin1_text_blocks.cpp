#include "models/latin1_text_blocks.h"

#include <algorithm>
#include <cstdint>
#include <functional>

namespace formloom {

namespace {

constexpr std::size_t kBlockBytes = 64 * 1024;

} // namespace

bool Latin1TextBlocks::holds(const QString& text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() <= 0xFF; });
}

const char* Latin1TextBlocks::store(const QString& text)
{
    const QChar* const from = text.constData();
    const qsizetype length = text.size();
    Recent& recent = recent_[std::hash<const void*>()(from) % kRecent];
    // The same characters as last time at this place: the same text, unless the string was
    // freed and another made there since, which the comparison tells.
    if (recent.from == from && recent.length == length &&
        std::equal(from, from + length, recent.stored,
                   [](QChar c, char stored) { return c.unicode() == static_cast<unsigned char>(stored); })) {
        return recent.stored;
    }
    const std::size_t bytes = std::size_t(length);
    if (free_ < bytes) {
        const std::size_t size = std::max(kBlockBytes, bytes);
        blocks_.push_back(std::make_unique_for_overwrite<char[]>(size));
        next_ = blocks_.back().get();
        free_ = size;
    }
    char* const stored = next_;
    for (qsizetype i = 0; i < length; ++i)
        stored[i] = static_cast<char>(from[i].unicode());
    next_ += bytes;
    free_ -= bytes;
    stored_ += bytes;
    recent = Recent{from, length, stored};
    return stored;
}

} // namespace formloom
