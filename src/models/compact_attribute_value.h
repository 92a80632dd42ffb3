#pragma once
// One attribute value in 16 bytes, for the many values of the features read together into
// an arena (a MapAttributeValue takes 32). A short text of Latin-1 characters (names, codes,
// dates) is kept in the value itself, a byte per character; a longer one, given a store, in
// the store, also a byte per character. Any other text is kept as the characters of a QString
// together with a share of that string's storage, so the text it gives back is that very
// string again, sharing its storage with no copy of the characters.
#include "models/latin1_text_blocks.h"
#include "models/map_attributes.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace formloom {

class CompactAttributeValue {
public:
    // Null.
    CompactAttributeValue() = default;
    // Holds `value`. A long Latin-1 text goes into `latin1` when given, which must then
    // outlive this value; any other text that is not short shares the storage of its QString.
    explicit CompactAttributeValue(const MapAttributeValue& value, Latin1TextBlocks* latin1 = nullptr);
    CompactAttributeValue(const CompactAttributeValue&) = delete;
    CompactAttributeValue& operator=(const CompactAttributeValue&) = delete;
    CompactAttributeValue(CompactAttributeValue&& other) noexcept;
    CompactAttributeValue& operator=(CompactAttributeValue&& other) noexcept;
    ~CompactAttributeValue() { release(); }

    // The value held, equal to the one given (a text null or empty as it was; one held as a
    // share of its string's storage is that very string).
    MapAttributeValue value() const;

    // Texts of this many characters at most, each of them Latin-1, are held in the value itself.
    static constexpr std::size_t kShortTextLength = 15;

private:
    enum class Kind : std::uint8_t { Null, False, True, Integer, Real, SharedText, RawText, ShortText, Latin1Text };

    // The 16 bytes: a payload in the first eight (an integer, a floating-point number, a
    // SharedText's storage, of which this holds a share, a RawText's characters, which the
    // string did not own, or a Latin1Text's bytes in a store), a text's length in characters
    // in the next four, a SharedText's character offset from its storage's start in the three
    // after them, and the kind in the low half of the last byte. A ShortText's characters take
    // the first 15 bytes instead and its length the high half of the last.
    static constexpr std::size_t kLengthAt = 8;
    static constexpr std::size_t kOffsetAt = 12;
    static constexpr std::size_t kKindAt = 15;

    void holdText(const QString& text, Latin1TextBlocks* latin1);
    bool holdShortText(const QString& text);
    void release() noexcept;
    Kind kind() const { return Kind(bytes_[kKindAt] & 0x0F); }
    void setKind(Kind kind, std::size_t shortLength = 0)
    {
        bytes_[kKindAt] = static_cast<unsigned char>(std::size_t(kind) | shortLength << 4);
    }
    template <typename T>
    T load(std::size_t at) const
    {
        T value;
        std::memcpy(&value, bytes_ + at, sizeof value);
        return value;
    }
    template <typename T>
    void store(std::size_t at, T value)
    {
        std::memcpy(bytes_ + at, &value, sizeof value);
    }

    alignas(8) unsigned char bytes_[16] = {};
};

static_assert(sizeof(CompactAttributeValue) == 16);

} // namespace formloom
