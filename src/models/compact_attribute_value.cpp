#include "models/compact_attribute_value.h"

#include <limits>
#include <stdexcept>
#include <utility>

namespace formloom {

namespace {

// The largest offset of a text's characters from its storage's start that the tag holds.
constexpr std::uintptr_t kLargestOffset = (std::uintptr_t(1) << 24) - 1;

} // namespace

CompactAttributeValue::CompactAttributeValue(const MapAttributeValue& value)
{
    std::visit(
        [this](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::monostate>) {
                tag_ = std::uint32_t(Kind::Null);
            } else if constexpr (std::is_same_v<T, bool>) {
                tag_ = std::uint32_t(v ? Kind::True : Kind::False);
            } else if constexpr (std::is_same_v<T, std::int64_t>) {
                payload_.integer = v;
                tag_ = std::uint32_t(Kind::Integer);
            } else if constexpr (std::is_same_v<T, double>) {
                payload_.real = v;
                tag_ = std::uint32_t(Kind::Real);
            } else {
                holdText(v);
            }
        },
        value);
}

void CompactAttributeValue::holdText(const QString& text)
{
    if (std::uint64_t(text.size()) > std::numeric_limits<std::uint32_t>::max())
        throw std::length_error("attribute text too long");
    // The storage of a string, unlike its characters, is only reachable through its data pointer.
    QString::DataPointer& data = const_cast<QString&>(text).data_ptr();
    QArrayData* const storage = data.d_ptr();
    if (storage == nullptr) {
        // Characters the string does not own (a literal, the shared empty text) stay where they are.
        payload_.raw = data.data();
        length_ = std::uint32_t(text.size());
        tag_ = std::uint32_t(Kind::RawText);
        return;
    }
    const std::uintptr_t offset =
        reinterpret_cast<std::uintptr_t>(data.data()) - reinterpret_cast<std::uintptr_t>(storage);
    if (offset > kLargestOffset) {
        // Far into its storage (free room before the text): a copy of its own, at its start.
        holdText(QString(text.constData(), text.size()));
        return;
    }
    storage->ref();
    payload_.storage = storage;
    length_ = std::uint32_t(text.size());
    tag_ = std::uint32_t(Kind::SharedText) | std::uint32_t(offset << 8);
}

CompactAttributeValue::CompactAttributeValue(CompactAttributeValue&& other) noexcept
    : payload_(other.payload_), length_(other.length_), tag_(std::exchange(other.tag_, 0))
{
}

CompactAttributeValue& CompactAttributeValue::operator=(CompactAttributeValue&& other) noexcept
{
    if (this != &other) {
        release();
        payload_ = other.payload_;
        length_ = other.length_;
        tag_ = std::exchange(other.tag_, 0);
    }
    return *this;
}

void CompactAttributeValue::release() noexcept
{
    if (kind() == Kind::SharedText) {
        // Through a string that adopts the share, which frees the storage when it is the last.
        QString adopted(QString::DataPointer(static_cast<QTypedArrayData<char16_t>*>(payload_.storage), nullptr, 0));
    }
    tag_ = 0;
}

MapAttributeValue CompactAttributeValue::value() const
{
    switch (kind()) {
    case Kind::False:
    case Kind::True:
        return kind() == Kind::True;
    case Kind::Integer:
        return payload_.integer;
    case Kind::Real:
        return payload_.real;
    case Kind::SharedText: {
        QArrayData* const storage = payload_.storage;
        storage->ref();
        auto* const characters = reinterpret_cast<char16_t*>(reinterpret_cast<char*>(storage) + (tag_ >> 8));
        return QString(QString::DataPointer(static_cast<QTypedArrayData<char16_t>*>(storage), characters,
                                            qsizetype(length_)));
    }
    case Kind::RawText:
        return QString(QString::DataPointer(nullptr, const_cast<char16_t*>(payload_.raw), qsizetype(length_)));
    case Kind::Null:
        break;
    }
    return std::monostate{};
}

} // namespace formloom
