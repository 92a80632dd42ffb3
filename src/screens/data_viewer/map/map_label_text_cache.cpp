#include "screens/data_viewer/map/map_label_text_cache.h"

#include "core/hash_mix.h"

#include <QHashFunctions>

#include <algorithm>
#include <cmath>
#include <limits>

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
    if (!(fontSize > 0.0))
        return kDefaultFontSize;
    return std::clamp(fontSize, kSmallestFontSize, kLargestFontSize);
}

double heldHalo(double haloWidth)
{
    return haloWidth > 0.0 ? std::min(haloWidth, kLargestHalo) : 0.0;
}

} // namespace

std::size_t MapLabelTextCache::KeyHash::operator()(const Key& key) const
{
    return hashMix(hashMix(qHash(key.text), std::hash<double>()(key.fontSize)), std::hash<double>()(key.haloWidth));
}

MapLabelTextCache::MapLabelTextCache(QString fontFamily, std::shared_ptr<MapGlyphHalos> glyphImages)
    : family_(std::move(fontFamily)), device_(1, 1, QImage::Format_ARGB32_Premultiplied),
      halos_(glyphImages ? std::move(glyphImages) : std::make_shared<MapGlyphHalos>())
{}

MapLabelTextCache::~MapLabelTextCache() = default;

void MapLabelTextCache::startPass()
{
    // Label styles are few; only a font size slider swept through every size, or colours
    // and halo widths tried one after another, would make these grow further.
    constexpr std::size_t kMostFonts = 32;
    constexpr std::size_t kMostGlyphHalos = 8000;
    constexpr std::size_t kMostTexts = 4096;
    ++pass_;
    textsThisPass_ = 0;
    if (texts_.size() > kMostTexts || fonts_.size() > kMostFonts)
        texts_.clear();
    if (fonts_.size() > kMostFonts) {
        fonts_.clear();
        lastFontSize_ = std::numeric_limits<double>::quiet_NaN();
        lastFont_ = nullptr;
        outlines_ = std::make_unique<MapGlyphPaths>();
    }
    if (halos_->size() > kMostGlyphHalos)
        halos_->clear();
    forgetUprightsBeyond(kMostUprightBytes);
}

void MapLabelTextCache::forgetUprightsBeyond(qsizetype most)
{
    // The images of turned texts: those of the last pass are kept while they fit, since a
    // view mostly shows them again.
    qsizetype bytes = 0;
    for (const auto& [key, entry] : texts_)
        bytes += entry.text.keptUprightBytes();
    for (const bool lastPassToo : {false, true}) {
        if (bytes <= most)
            return;
        for (auto& [key, entry] : texts_) {
            if (lastPassToo || entry.pass + 1 < pass_) {
                bytes -= entry.text.keptUprightBytes();
                entry.text.forgetUpright();
            }
        }
    }
}

MapLabelTextCache::Font& MapLabelTextCache::fontOfSize(double fontSize)
{
    if (fontSize == lastFontSize_)
        return *lastFont_;
    lastFontSize_ = fontSize;
    auto found = fonts_.find(fontSize);
    if (found != fonts_.end())
        return *(lastFont_ = &found->second);
    QFont font(family_);
    font.setPointSizeF(fontSize * kPointsPerPixel);
    font.setWeight(QFont::Weight(kLabelWeight));
    const QFont resolved(font, &device_);
    QRawFont glyphs = QRawFont::fromFont(resolved);
    SimpleAdvances simple{std::vector<double>(MapLabelText::kSimpleCharacterEnd, std::numeric_limits<double>::quiet_NaN()),
                          MapLabelText::lineHeight(glyphs), glyphs.isValid()};
    lastFont_ = &fonts_.emplace(fontSize, Font{resolved, std::move(glyphs), std::move(simple)}).first->second;
    return *lastFont_;
}

namespace {

// An advance of a character that is not set simply or that the font lacks.
constexpr double kNotSimple = -1.0;

} // namespace

std::optional<QSizeF> MapLabelTextCache::simpleSize(const QString& text, Font& font)
{
    if (!font.glyphs.isValid())
        return std::nullopt;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u >= MapLabelText::kSimpleCharacterEnd)
            return std::nullopt;
        if (std::isnan(font.simple.advances[u]))
            lookUpAdvance(font, u);
    }
    return font.simple.sizeOf(text);
}

void MapLabelTextCache::lookUpAdvance(Font& font, char16_t c)
{
    double& advance = font.simple.advances[c];
    if (!std::isnan(advance))
        return;
    advance = kNotSimple;
    if (MapLabelText::setsSimply(c)) {
        const QList<quint32> glyph = font.glyphs.glyphIndexesForString(QString(QChar(c)));
        if (glyph.size() == 1 && glyph[0] != 0)
            advance = font.glyphs.advancesForGlyphIndexes(glyph).value(0).x();
    }
}

std::optional<QSizeF> MapLabelTextCache::SimpleAdvances::sizeOf(const QString& text) const
{
    if (!fontValid || text.isEmpty())
        return std::nullopt;
    // Glyph after glyph in order, as MapLabelText::simpleSize adds them up: each character
    // of these scripts is one glyph of its own, whatever stands beside it.
    double width = 0.0;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u >= MapLabelText::kSimpleCharacterEnd)
            return std::nullopt;
        const double advance = advances[u];
        if (std::isnan(advance) || advance == kNotSimple)
            return std::nullopt;
        width += advance;
    }
    return QSizeF(width, lineHeight);
}

MapLabelTextCache::SimpleAdvances MapLabelTextCache::simpleAdvances(double fontSize)
{
    Font& font = fontOfSize(heldFontSize(fontSize));
    // Whoever sizes texts from the copy has no font to look up more: the characters of most
    // label texts (printable ASCII and Latin-1) are looked up first, once per font.
    if (font.glyphs.isValid() && !font.commonLookedUp) {
        for (char16_t c = 0x20; c < 0x7f; ++c)
            lookUpAdvance(font, c);
        for (char16_t c = 0xa0; c < 0x100; ++c)
            lookUpAdvance(font, c);
        font.commonLookedUp = true;
    }
    return font.simple;
}

double MapLabelTextCache::leastHeight(double fontSize)
{
    return fontOfSize(heldFontSize(fontSize)).simple.lineHeight;
}

QSizeF MapLabelTextCache::size(const QString& text, double fontSize, double haloWidth)
{
    const double held = heldFontSize(fontSize);
    // Most texts measured are never drawn: a simply set one is measured on the spot, to the
    // size its laid-out text has.
    if (const std::optional<QSizeF> simple = simpleSize(text, fontOfSize(held)))
        return *simple;
    auto found = texts_.find(Key{text, held, heldHalo(haloWidth)});
    if (found != texts_.end())
        return found->second.text.size();
    return this->text(text, fontSize, haloWidth).size();
}

const MapLabelText& MapLabelTextCache::text(const QString& text, double fontSize, double haloWidth)
{
    Key key{text, heldFontSize(fontSize), heldHalo(haloWidth)};
    auto found = texts_.find(key);
    if (found != texts_.end()) {
        if (found->second.pass != pass_) {
            found->second.pass = pass_;
            ++textsThisPass_;
        }
        return found->second.text;
    }
    const Font& font = fontOfSize(key.fontSize);
    const double halo = key.haloWidth;
    ++textsThisPass_;
    // A text kept has characters of its own: an attribute value's text may share a block
    // with the other texts of its layer, which the cache would keep alive.
    key.text = QString(text.constData(), text.size());
    const QString kept = key.text;
    return texts_
        .emplace(std::piecewise_construct, std::forward_as_tuple(std::move(key)),
                 std::forward_as_tuple(pass_, kept, font.font, font.glyphs, halo, outlines_.get(), halos_.get()))
        .first->second.text;
}

} // namespace formloom
