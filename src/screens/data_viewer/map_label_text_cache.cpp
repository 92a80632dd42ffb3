/*
 * Keeps one laid-out MapLabelText per text, normalised font size and halo width, and one QFont per
 * size. Everything is laid out against a 1x1 image as the paint device, so its resolution sets the
 * fonts' pixel sizes. Inputs are normalised before keying, so equivalent requests share an entry.
 */
#include "screens/data_viewer/map_label_text_cache.h"

#include "core/hash_mix.h"

#include <QHashFunctions>

#include <algorithm>
#include <cmath>

namespace formloom {

namespace {

constexpr double kDefaultFontSize = 12.0;
constexpr double kSmallestFontSize = 1.0;
constexpr double kLargestFontSize = 1000.0;
constexpr double kLargestHalo = 4096.0;
constexpr int kLabelWeight = 600;
// Points per logical pixel at 96 dots per inch.
constexpr double kPointsPerPixel = 0.75;

double heldFontSize(double fontSize)
{
    // Zero, negative and NaN sizes all become 12; otherwise, for example, 0.5 clamps to 1 and 5000
    // to 1000.
    if (!(fontSize > 0.0))
        return kDefaultFontSize;
    return std::clamp(fontSize, kSmallestFontSize, kLargestFontSize);
}

double heldHalo(double haloWidth)
{
    // NaN and non-positive widths both mean no halo.
    return haloWidth > 0.0 ? std::min(haloWidth, kLargestHalo) : 0.0;
}

} // namespace

std::size_t MapLabelTextCache::KeyHash::operator()(const Key& key) const
{
    // Folds the text's hash with the hashes of the two doubles.
    return hashMix(hashMix(qHash(key.text), std::hash<double>()(key.fontSize)), std::hash<double>()(key.haloWidth));
}

MapLabelTextCache::MapLabelTextCache(QString fontFamily)
    : family_(std::move(fontFamily)), device_(1, 1, QImage::Format_ARGB32_Premultiplied)
{}

MapLabelTextCache::~MapLabelTextCache() = default;

const QFont& MapLabelTextCache::fontOfSize(double fontSize)
{
    auto found = fonts_.find(fontSize);
    if (found != fonts_.end())
        return found->second;
    QFont font(family_);
    // Sizes are given in logical pixels: 16 px becomes 12 pt, which at 96 dots per inch is 16 px
    // again.
    font.setPointSizeF(fontSize * kPointsPerPixel);
    font.setWeight(QFont::Weight(kLabelWeight));
    return fonts_.emplace(fontSize, font).first->second;
}

const MapLabelText& MapLabelTextCache::text(const QString& text, double fontSize, double haloWidth)
{
    // Keying on the normalised values lets sizes 0 and 12 share one layout.
    Key key{text, heldFontSize(fontSize), heldHalo(haloWidth)};
    auto found = texts_.find(key);
    if (found != texts_.end())
        return *found->second;
    // Each text is held by pointer, so the reference returned stays put as entries are added.
    auto laidOut = std::make_unique<MapLabelText>(text, fontOfSize(key.fontSize), key.haloWidth, &device_);
    return *texts_.emplace(std::move(key), std::move(laidOut)).first->second;
}

} // namespace formloom
