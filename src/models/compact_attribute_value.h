#pragma once
// One attribute value in 16 bytes, for the many values of the features read together into
// an arena (a MapAttributeValue takes 32). A text is kept as the characters of a QString
// together with a share of that string's storage, so the text it gives back is that very
// string again, sharing its storage with no copy of the characters.
#include "models/map_attributes.h"

#include <QString>

#include <cstdint>

namespace formloom {

class CompactAttributeValue {
public:
    // Null.
    CompactAttributeValue() = default;
    // Holds `value`; a text shares the storage of its QString.
    explicit CompactAttributeValue(const MapAttributeValue& value);
    CompactAttributeValue(const CompactAttributeValue&) = delete;
    CompactAttributeValue& operator=(const CompactAttributeValue&) = delete;
    CompactAttributeValue(CompactAttributeValue&& other) noexcept;
    CompactAttributeValue& operator=(CompactAttributeValue&& other) noexcept;
    ~CompactAttributeValue() { release(); }

    // The value held, equal to the one given (a text is the same QString, null or empty as it was).
    MapAttributeValue value() const;

private:
    enum class Kind : std::uint8_t { Null, False, True, Integer, Real, SharedText, RawText };

    void holdText(const QString& text);
    void release() noexcept;
    Kind kind() const { return Kind(tag_ & 0xFF); }

    union Payload {
        std::int64_t integer;
        double real;
        QArrayData* storage; // SharedText: the string's storage, of which this holds a share
        const char16_t* raw; // RawText: characters the string did not own
    } payload_{.integer = 0};
    std::uint32_t length_ = 0; // of a text, in UTF-16 units
    // The kind in the low byte; for SharedText the characters' byte offset from the storage's
    // start above it.
    std::uint32_t tag_ = 0;
};

static_assert(sizeof(CompactAttributeValue) == 16);

} // namespace formloom
