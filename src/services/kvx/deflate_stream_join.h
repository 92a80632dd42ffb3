#pragma once
// Making a whole raw deflate stream (one that ends with its final block, as compressors that
// take the whole input at once write it) into one that more streams can follow, as one.
#include <cstddef>
#include <optional>

namespace formloom::zip_detail {

// Where, in bits from the start, a whole raw deflate stream's final block begins and where the
// stream ends (just after that block's last bit).
struct DeflateStreamEnds {
    std::size_t finalBlockBit = 0;
    std::size_t endBit = 0;
};

// Walks the blocks of the raw deflate stream in `data`, decoding their codes but writing
// nothing, to find where its final block begins and where it ends. Nothing when the bytes are
// not one whole stream that ends in their last byte.
std::optional<DeflateStreamEnds> findStreamEnds(const unsigned char* data, std::size_t size);

// The bytes a stream grows by at most in continuableStream.
constexpr std::size_t kContinuationRoom = 5;

// Makes the whole raw deflate stream in `data` one that ends, not final, on a byte boundary
// after an empty stored block (as a sync flush ends it), so that another stream's bytes can
// follow it as one stream; `data` has room for kContinuationRoom bytes more. The new size, or
// nothing when the bytes are not one whole stream.
std::optional<std::size_t> continuableStream(unsigned char* data, std::size_t size);

} // namespace formloom::zip_detail
