#pragma once
// The extra field by which ZipWriter lists the deflate slices of a member, and by which
// ZipReader finds them to inflate them side by side.
#include <zip.h>

#include <cstddef>

namespace formloom::zip_detail {

// The extra field (in the central directory) that lists a member's deflate slices: for each,
// in order, its inflated and its deflated size, both 32-bit little-endian (eight bytes a
// slice). Other readers skip it; ZipReader inflates the slices side by side.
constexpr zip_uint16_t kSliceFieldId = 0x4c46;
// A member's extra fields take at most 64 KiB in all; this leaves room for the others.
constexpr std::size_t kMaxListedSlices = (0xFFFF - 1024) / 8;
// A listed slice inflates to at most this much, or the member is inflated in one stream.
constexpr std::size_t kMaxListedSlice = std::size_t(8) << 20;

} // namespace formloom::zip_detail
