/*
 * Packs a MapAttributeValue into 16 bytes and unpacks it again. The constructor dispatches on the
 * variant's alternative. Texts go through holdText, which tries the in-place short form, then the
 * Latin-1 store, then a pointer to characters no storage owns, and otherwise takes a reference on
 * the QString's storage and records the characters' offset from it. Moves copy the bytes and leave
 * the source Null, so only the destination releases a storage share.
 */
#include "models/compact_attribute_value.h"

#include "models/shared_string_storage.h"

#include <limits>
#include <stdexcept>
#include <utility>

namespace formloom {

namespace {

// The largest offset of a text's characters from its storage's start that three bytes hold.
constexpr std::uintptr_t kLargestOffset = (std::uintptr_t(1) << 24) - 1;

} // namespace

CompactAttributeValue::CompactAttributeValue(const MapAttributeValue& value, Latin1TextBlocks* latin1)
{
    std::visit(
        [this, latin1](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::monostate>) {
                setKind(Kind::Null);
            } else if constexpr (std::is_same_v<T, bool>) {
                setKind(v ? Kind::True : Kind::False);
            } else if constexpr (std::is_same_v<T, std::int64_t>) {
                store(0, v);
                setKind(Kind::Integer);
            } else if constexpr (std::is_same_v<T, double>) {
                store(0, v);
                setKind(Kind::Real);
            } else {
                holdText(v, latin1);
            }
        },
        value);
}

bool CompactAttributeValue::holdShortText(const QString& text)
{
    const qsizetype length = text.size();
    // An empty text never takes the short form; a Latin-1 text of 15 characters fits, one of 16
    // does not.
    if (length == 0 || std::size_t(length) > kShortTextLength || !Latin1TextBlocks::holds(text))
        return false;
    const QChar* const characters = text.constData();
    for (qsizetype i = 0; i < length; ++i)
        bytes_[i] = static_cast<unsigned char>(characters[i].unicode());
    // The length goes in the high half of the kind byte: a 15-character text puts 15 << 4 = 0xF0
    // there, ORed with the kind.
    setKind(Kind::ShortText, std::size_t(length));
    return true;
}

void CompactAttributeValue::holdText(const QString& text, Latin1TextBlocks* latin1)
{
    if (holdShortText(text))
        return;
    // The length is kept in four bytes, so a longer text could not be recorded.
    if (std::uint64_t(text.size()) > std::numeric_limits<std::uint32_t>::max())
        throw std::length_error("attribute text too long");
    if (latin1 != nullptr && !text.isEmpty() && Latin1TextBlocks::holds(text)) {
        store(0, latin1->store(text));
        store(kLengthAt, std::uint32_t(text.size()));
        setKind(Kind::Latin1Text);
        return;
    }
    // The storage of a string, unlike its characters, is only reachable through its data pointer.
    QString::DataPointer& data = const_cast<QString&>(text).data_ptr();
    QArrayData* const storage = data.d_ptr();
    if (storage == nullptr) {
        // Characters the string does not own (a literal, the shared empty text) stay where they are.
        store(0, static_cast<const char16_t*>(data.data()));
        store(kLengthAt, std::uint32_t(text.size()));
        setKind(Kind::RawText);
        return;
    }
    // The byte distance from the storage header to the first character; it must fit the three
    // bytes at kOffsetAt.
    const std::uintptr_t offset =
        reinterpret_cast<std::uintptr_t>(data.data()) - reinterpret_cast<std::uintptr_t>(storage);
    if (offset > kLargestOffset) {
        // Far into its storage (free room before the text): a copy of its own, at its start.
        holdText(QString(text.constData(), text.size()), nullptr);
        return;
    }
    // This reference is the one release() later gives back, and it keeps the characters alive
    // after the source string is gone.
    storage->ref();
    store(0, storage);
    store(kLengthAt, std::uint32_t(text.size()));
    for (std::size_t i = 0; i < 3; ++i)
        bytes_[kOffsetAt + i] = static_cast<unsigned char>(offset >> (8 * i));
    setKind(Kind::SharedText);
}

CompactAttributeValue::CompactAttributeValue(CompactAttributeValue&& other) noexcept
{
    std::memcpy(bytes_, other.bytes_, sizeof bytes_);
    // The source becomes Null so that its destructor does not release the storage share that now
    // belongs here.
    other.setKind(Kind::Null);
}

CompactAttributeValue& CompactAttributeValue::operator=(CompactAttributeValue&& other) noexcept
{
    if (this != &other) {
        // Any share held here is given back before its bytes are overwritten.
        release();
        std::memcpy(bytes_, other.bytes_, sizeof bytes_);
        other.setKind(Kind::Null);
    }
    return *this;
}

void CompactAttributeValue::release() noexcept
{
    if (kind() == Kind::SharedText)
        releaseStringStorage(load<QArrayData*>(0));
    setKind(Kind::Null);
}

MapAttributeValue CompactAttributeValue::value() const
{
    switch (kind()) {
    case Kind::False:
    case Kind::True:
        // Both booleans are kept only as the kind, with no payload.
        return kind() == Kind::True;
    case Kind::Integer:
        return load<std::int64_t>(0);
    case Kind::Real:
        return load<double>(0);
    case Kind::ShortText:
        // The length comes back from the high half of the kind byte.
        return QString::fromLatin1(reinterpret_cast<const char*>(bytes_), qsizetype(bytes_[kKindAt] >> 4));
    case Kind::Latin1Text:
        return QString::fromLatin1(load<const char*>(0), qsizetype(load<std::uint32_t>(kLengthAt)));
    case Kind::SharedText: {
        auto* const storage = load<QArrayData*>(0);
        const std::size_t offset = std::size_t(bytes_[kOffsetAt]) | std::size_t(bytes_[kOffsetAt + 1]) << 8 |
                                   std::size_t(bytes_[kOffsetAt + 2]) << 16;
        // The characters are found again as the storage address plus the saved byte offset.
        auto* const characters = reinterpret_cast<char16_t*>(reinterpret_cast<char*>(storage) + offset);
        return stringSharingStorage(storage, characters, qsizetype(load<std::uint32_t>(kLengthAt)));
    }
    case Kind::RawText:
        // With no storage given, the rebuilt string points at the characters where they already
        // are, the same way the source string did.
        return QString(QString::DataPointer(nullptr, const_cast<char16_t*>(load<const char16_t*>(0)),
                                            qsizetype(load<std::uint32_t>(kLengthAt))));
    case Kind::Null:
        break;
    }
    return std::monostate{};
}

} // namespace formloom
