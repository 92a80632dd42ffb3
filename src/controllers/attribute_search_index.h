#pragma once
// The lower-cased search text of every feature of one layer, built once for the layer and
// then matched on every keystroke. A feature's text is its id in decimal and, for each of
// its attributes, the name and the text form of the value, each piece on its own, so a
// search matches within one piece and never across two.
#include "models/map_compiler_models.h"

#include <QStringView>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace formloom {

class AttributeSearchIndex {
public:
    // Builds the texts of the features, on several threads for a large list. The list is
    // shared and never changed, so this may run on any thread.
    explicit AttributeSearchIndex(MapFeatureList features);
    explicit AttributeSearchIndex(const MapLayerSource& layer) : AttributeSearchIndex(layer.features) {}

    // The positions, in layer order, of the features that match `needle` (already trimmed
    // and lower-cased, not empty): the id's decimal text, an attribute name in lower case or
    // the lower-cased text of a value contains it.
    std::vector<std::size_t> matches(QStringView needle) const;

    // The number of features indexed.
    std::size_t size() const { return features_.size(); }

private:
    // Matches feature by feature, for a needle that the joined text cannot answer exactly.
    std::vector<std::size_t> matchesOneByOne(QStringView needle) const;
    // Matches in [begin, end) of the features, appending to `out`.
    void matchRange(const std::string& needle, std::size_t begin, std::size_t end, std::vector<std::size_t>& out) const;

    // The features themselves, kept for the exact fallback.
    MapFeatureList features_;
    // UTF-8 text of all features, each piece followed by a separator; feature i's text runs
    // from starts_[i] to starts_[i + 1].
    std::string text_;
    std::vector<std::size_t> starts_;
};

} // namespace formloom
