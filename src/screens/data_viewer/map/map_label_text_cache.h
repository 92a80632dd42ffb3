#pragma once
// The label texts of one paint, each laid out once for its text, size and halo however
// many features show it. The label font is the given family at weight 600, its size in
// logical pixels at 96 dots per inch (the resolution the map's frames are drawn at).
//
// A cache belongs to one thread. The fonts, character advances, glyph halos and laid-out
// texts it has made serve the passes that follow (the texts of a view mostly show again).
#include "screens/data_viewer/map/map_label_text.h"

#include <QImage>
#include <QString>

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace formloom {

class MapLabelTextCache {
public:
    // Labels in `fontFamily`, their glyph images kept in `glyphImages` (shared with the
    // caches of other threads; none: a store of its own).
    explicit MapLabelTextCache(QString fontFamily, std::shared_ptr<MapGlyphHalos> glyphImages = nullptr);
    ~MapLabelTextCache();

    // Starts counting the texts of a new pass; what the passes before made is kept unless
    // it has grown beyond what a few label styles and a few views of labels need.
    void startPass();

    // `text` laid out at `fontSize` logical pixels (a size that is not a positive number
    // gives 12; sizes are held within [1, 1000]) with a halo stroke of `haloWidth` (none
    // when it is not a positive number). The reference stays valid as long as the cache.
    const MapLabelText& text(const QString& text, double fontSize, double haloWidth);
    // The size text(text, fontSize, haloWidth) has, without making it when that is cheap.
    QSizeF size(const QString& text, double fontSize, double haloWidth);
    // The height of every text laid out at `fontSize`, at least (the label font's line).
    double leastHeight(double fontSize);

    // The character advances of the label font at one size as looked up so far: what sizes
    // simply set texts without the font, on any thread.
    struct SimpleAdvances {
        // Per character below MapLabelText::kSimpleCharacterEnd: NaN not looked up yet, -1
        // for a character that is not set simply or that the font lacks.
        std::vector<double> advances;
        double lineHeight = 0.0;
        bool fontValid = false;

        // The size size() gives a simply set text whose characters' advances are all looked
        // up; nothing for any other text.
        std::optional<QSizeF> sizeOf(const QString& text) const;
    };
    // A copy of the advances at `fontSize` looked up so far, those of printable ASCII and
    // Latin-1 among them.
    SimpleAdvances simpleAdvances(double fontSize);

    // The number of texts laid out for this pass (those only measured not counted).
    std::size_t size() const { return textsThisPass_; }

    // The most bytes the images of texts set upright (for drawing them turned) take from one
    // pass to the next.
    static constexpr qsizetype kMostUprightBytes = qsizetype(16) << 20;

private:
    // Forgets kept upright images until they take `most` bytes at most: first those of texts
    // the last pass did not ask for.
    void forgetUprightsBeyond(qsizetype most);

    struct Key {
        QString text;
        double fontSize;
        double haloWidth;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        std::size_t operator()(const Key& key) const;
    };

    // The label font of one size, resolved for the frames' resolution, and its own glyphs.
    struct Font {
        QFont font;
        QRawFont glyphs;
        // The advance of each character as a simply set text adds it up, looked up when
        // first asked for.
        SimpleAdvances simple;
        // Whether the advances of the common characters are looked up (simpleAdvances).
        bool commonLookedUp = false;
    };
    Font& fontOfSize(double fontSize);
    // The size MapLabelText::simpleSize gives, from the font's advances.
    static std::optional<QSizeF> simpleSize(const QString& text, Font& font);
    // Looks up the advance of `c` (below MapLabelText::kSimpleCharacterEnd) unless it is.
    static void lookUpAdvance(Font& font, char16_t c);

    QString family_;
    // Sets the resolution texts are laid out for.
    QImage device_;
    std::unordered_map<double, Font> fonts_;
    // The font asked for last (texts of one layer come one after another).
    double lastFontSize_ = std::numeric_limits<double>::quiet_NaN();
    Font* lastFont_ = nullptr;
    std::unique_ptr<MapGlyphPaths> outlines_ = std::make_unique<MapGlyphPaths>();
    std::shared_ptr<MapGlyphHalos> halos_;
    // A text laid out, and the last pass that asked for it.
    struct Entry {
        template <typename... Args>
        explicit Entry(std::uint64_t pass, Args&&... args) : text(std::forward<Args>(args)...), pass(pass)
        {}
        MapLabelText text;
        std::uint64_t pass;
    };
    // Nodes keep their place, so references to the texts stay valid as the map grows.
    std::unordered_map<Key, Entry, KeyHash> texts_;
    std::uint64_t pass_ = 0;
    std::size_t textsThisPass_ = 0;
};

} // namespace formloom
