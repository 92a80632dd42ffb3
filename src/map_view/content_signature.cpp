/*
 * Folds each layer's serial, visibility, feature count and all of its style and label settings
 * into one 64-bit number, layer after layer. Each layer's hash is seeded with the value left by
 * the layers before it, so their order changes the result. The helper turns every value into a
 * 64-bit word and chains hashMix over them.
 */
#include "map_view/content_signature.h"

#include "core/hash_mix.h"

#include <QHash>

#include <bit>

namespace formloom {

namespace {

// Folds the values of one layer into the running signature.
class SignatureHash {
public:
    explicit SignatureHash(std::uint64_t seed) : value_(seed) {}

    SignatureHash& add(std::uint64_t v)
    {
        value_ = hashMix(value_, v);
        return *this;
    }
    // Doubles go in by their bit pattern, so 0.0 and -0.0 give different signatures while
    // identical bits always agree.
    SignatureHash& add(double v) { return add(std::bit_cast<std::uint64_t>(v)); }
    SignatureHash& add(bool v) { return add(std::uint64_t{v ? 1u : 0u}); }
    SignatureHash& add(const QString& v) { return add(std::uint64_t{qHash(v, 0)}); }
    // A presence flag goes in before the text, so an absent value and a present one hash apart.
    SignatureHash& add(const std::optional<QString>& v) { return v ? add(true).add(*v) : add(false); }

    std::uint64_t value() const { return value_; }

private:
    std::uint64_t value_;
};

} // namespace

std::uint64_t contentSignature(std::span<const MapLayerSource> layers)
{
    // An empty span returns this seed unchanged.
    std::uint64_t running = 17;
    for (const MapLayerSource& layer : layers) {
        const MapLayerStyle& style = layer.style;
        const MapLayerLabels& labels = layer.labels;
        running = SignatureHash(running)
                      .add(layer.serial())
                      .add(layer.visible)
                      .add(std::uint64_t{layer.features.size()})
                      .add(style.strokeColor)
                      .add(style.fillColor)
                      .add(style.strokeWidth)
                      .add(style.outlineWidth)
                      .add(style.pointSize)
                      .add(style.opacity)
                      .add(style.fillOpacity)
                      .add(style.lineStyle)
                      .add(labels.enabled)
                      .add(labels.field)
                      .add(labels.fontSize)
                      .add(labels.textColor)
                      .add(labels.haloEnabled)
                      .add(labels.haloColor)
                      .add(labels.haloWidth)
                      .add(labels.minimumZoom)
                      .add(labels.maximumZoom)
                      .value();
    }
    return running;
}

} // namespace formloom
