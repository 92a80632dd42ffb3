#include "controllers/attribute_search_index.h"

#include "controllers/attribute_table_text.h"
#include "core/number_format.h"
#include "core/parallel_for.h"

#include <QString>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <string_view>

namespace formloom {

namespace {

// Ends every piece of a feature's text; a needle without it matches within one piece.
constexpr char kSeparator = '\0';
// Features per job when the texts are built or matched on several threads.
constexpr std::size_t kChunk = 16384;

// Appends `piece` in lower case as UTF-8, then the separator. Plain ASCII, the usual case,
// is lower-cased in place; other text goes through the full Unicode mapping.
void appendPiece(std::string& out, QStringView piece)
{
    const bool ascii = std::all_of(piece.begin(), piece.end(), [](QChar c) { return c.unicode() < 0x80; });
    if (ascii) {
        for (QChar c : piece) {
            const char ch = char(c.unicode());
            out += ch >= 'A' && ch <= 'Z' ? char(ch - 'A' + 'a') : ch;
        }
    } else {
        out += piece.toString().toLower().toStdString();
    }
    out += kSeparator;
}

// Appends `value` in decimal, then the separator, without a temporary string.
void appendInteger(std::string& out, std::int64_t value)
{
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out.append(digits, end);
    out += kSeparator;
}

// The value's text as attributeValueText gives it, lower-cased, without a QString for
// numbers and flags.
void appendValue(std::string& out, const MapAttributeValue& value)
{
    if (const auto* number = std::get_if<std::int64_t>(&value)) {
        appendInteger(out, *number);
    } else if (const auto* decimal = std::get_if<double>(&value)) {
        // The field app's number text; its exponent and word forms lower-cased.
        const std::size_t start = out.size();
        appendDouble(out, *decimal);
        for (std::size_t i = start; i < out.size(); ++i)
            out[i] = char(std::tolower(static_cast<unsigned char>(out[i])));
        out += kSeparator;
    } else if (const auto* text = std::get_if<QString>(&value)) {
        appendPiece(out, *text);
    } else {
        appendPiece(out, attributeValueText(value));
    }
}

void appendFeatureText(std::string& text, const CompiledMapFeature& feature)
{
    appendInteger(text, feature.id());
    const MapAttributes& attributes = feature.attributes();
    for (std::size_t i = 0; i < attributes.size(); ++i) {
        appendPiece(text, attributes.name(i));
        appendValue(text, attributes.value(i));
    }
}

bool pieceContains(const QString& piece, QStringView needle)
{
    return piece.toLower().contains(needle);
}

// Whether `text` holds a surrogate that is not half of a pair.
bool hasUnpairedSurrogate(QStringView text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        else if (c.isSurrogate())
            return true;
    }
    return false;
}

// Whether the needle holds a character that the UTF-8 text cannot match exactly: the
// separator, the replacement character that stands for unpaired surrogates in the text, or
// an unpaired surrogate itself. A pair (a character beyond the Basic Multilingual Plane,
// as an emoji) is one whole UTF-8 sequence on both sides and matches as any other text.
bool needsExactMatch(QStringView needle)
{
    return needle.contains(QChar(kSeparator)) || needle.contains(QChar(QChar::ReplacementCharacter)) ||
           hasUnpairedSurrogate(needle);
}

} // namespace

AttributeSearchIndex::AttributeSearchIndex(MapFeatureList features) : features_(std::move(features))
{
    const std::size_t count = features_.size();
    const std::size_t chunks = (count + kChunk - 1) / kChunk;
    std::vector<std::string> texts(chunks);
    std::vector<std::vector<std::size_t>> lengths(chunks);
    parallelFor(chunks, [&](std::size_t c) {
        const std::size_t end = std::min(count, (c + 1) * kChunk);
        // Room for a typical feature's text, so the chunk grows seldom.
        texts[c].reserve((end - c * kChunk) * 96);
        lengths[c].reserve(end - c * kChunk);
        for (std::size_t i = c * kChunk; i < end; ++i) {
            const std::size_t before = texts[c].size();
            appendFeatureText(texts[c], *features_[i]);
            lengths[c].push_back(texts[c].size() - before);
        }
    });
    std::size_t total = 0;
    for (const std::string& text : texts)
        total += text.size();
    text_.reserve(total);
    starts_.reserve(count + 1);
    // Join the chunks in order and record where each feature starts.
    for (std::size_t c = 0; c < chunks; ++c) {
        std::size_t offset = text_.size();
        for (std::size_t length : lengths[c]) {
            starts_.push_back(offset);
            offset += length;
        }
        text_ += texts[c];
        std::string().swap(texts[c]);
    }
    starts_.push_back(text_.size());
}

std::vector<std::size_t> AttributeSearchIndex::matches(QStringView needle) const
{
    if (needle.isEmpty()) {
        std::vector<std::size_t> all(size());
        for (std::size_t i = 0; i < all.size(); ++i)
            all[i] = i;
        return all;
    }
    if (needsExactMatch(needle))
        return matchesOneByOne(needle);
    const std::string utf8 = needle.toString().toStdString();
    const std::size_t count = size();
    const std::size_t chunks = (count + kChunk - 1) / kChunk;
    std::vector<std::vector<std::size_t>> found(chunks);
    parallelFor(chunks,
                [&](std::size_t c) { matchRange(utf8, c * kChunk, std::min(count, (c + 1) * kChunk), found[c]); });
    std::vector<std::size_t> out;
    for (const auto& part : found)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

void AttributeSearchIndex::matchRange(const std::string& needle, std::size_t begin, std::size_t end,
                                      std::vector<std::size_t>& out) const
{
    const std::string_view text(text_);
    std::size_t feature = begin;
    std::size_t from = starts_[begin];
    const std::size_t limit = starts_[end];
    while (feature < end) {
        const std::size_t at = text.substr(0, limit).find(needle, from);
        if (at == std::string_view::npos)
            return;
        // The feature whose text holds the match; a match never spans two features, since
        // the needle has no separator and every feature's text ends with one.
        feature = std::size_t(std::upper_bound(starts_.begin() + std::ptrdiff_t(feature),
                                               starts_.begin() + std::ptrdiff_t(end + 1), at) -
                              starts_.begin()) -
                  1;
        out.push_back(feature);
        ++feature;
        from = starts_[feature];
    }
}

std::vector<std::size_t> AttributeSearchIndex::matchesOneByOne(QStringView needle) const
{
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < features_.size(); ++i) {
        const CompiledMapFeature& feature = *features_[i];
        bool match = QString::number(feature.id()).contains(needle);
        const MapAttributes& attributes = feature.attributes();
        for (std::size_t a = 0; !match && a < attributes.size(); ++a)
            match = pieceContains(attributes.name(a), needle) ||
                    pieceContains(attributeValueText(attributes.value(a)), needle);
        if (match)
            out.push_back(i);
    }
    return out;
}

} // namespace formloom
