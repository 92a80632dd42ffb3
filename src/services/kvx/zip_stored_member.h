#pragma once
// Reading a deflated member straight from the bytes of its archive: where its stored bytes
// sit, the little-endian fields that say so, and the raw inflate state that inflates them.
#include <QByteArrayView>

#include <zip.h>
#include <zlib.h>

#include <cstdint>
#include <optional>
#include <string_view>

namespace formloom::zip_detail {

// A raw inflate state (no zlib or gzip header), ended with its holder; not `ready` when zlib
// could not make one.
struct RawInflate {
    RawInflate() : ready(inflateInit2(&stream, -15) == Z_OK) {}
    ~RawInflate()
    {
        if (ready)
            inflateEnd(&stream);
    }
    RawInflate(const RawInflate&) = delete;
    RawInflate& operator=(const RawInflate&) = delete;

    z_stream stream{};
    const bool ready;
};

// The 16- and 32-bit little-endian numbers that begin at `p`.
inline std::uint16_t le16(const unsigned char* p)
{
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

inline std::uint32_t le32(const unsigned char* p)
{
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
}

// Where the stored (deflated) bytes of the member at `index` of the central directory sit in
// the archive's bytes, found by the directory and the member's local header, every offset
// checked against the bytes there are. Nothing for an archive in the 64-bit form, or one
// whose records do not agree with `compressedSize`: such a member is read through libzip.
std::optional<std::string_view> storedBytes(QByteArrayView archive, zip_uint64_t index, std::uint64_t compressedSize);

} // namespace formloom::zip_detail
