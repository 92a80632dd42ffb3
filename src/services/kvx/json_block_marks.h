#pragma once
// The marks that change what a scan of JSON text knows (quotes, backslashes and brackets),
// read many bytes at a time, for the scan of a features list for its entries.
#include <array>
#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace formloom::kvx_detail {

// The first of `text`'s bytes from `i` on that is a quote, a backslash or a bracket, or
// `size`: sixteen bytes at a time where the processor allows.
inline std::size_t nextMark(const char* text, std::size_t i, std::size_t size, const std::array<bool, 256>& marks)
{
#if defined(__SSE2__)
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i backslash = _mm_set1_epi8('\\');
    // '{' '}' '[' ']' are 0x7B 0x7D 0x5B 0x5D: with bit 5 set, 0x7B or 0x7D.
    const __m128i caseBit = _mm_set1_epi8(0x20);
    const __m128i openBrace = _mm_set1_epi8('{');
    const __m128i closeBrace = _mm_set1_epi8('}');
    for (; i + 16 <= size; i += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
        const __m128i folded = _mm_or_si128(bytes, caseBit);
        const __m128i hits =
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, quote), _mm_cmpeq_epi8(bytes, backslash)),
                         _mm_or_si128(_mm_cmpeq_epi8(folded, openBrace), _mm_cmpeq_epi8(folded, closeBrace)));
        if (const int mask = _mm_movemask_epi8(hits))
            return i + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
    }
#endif
    while (i < size && !marks[static_cast<unsigned char>(text[i])])
        ++i;
    return i;
}

#if defined(__SSE2__)
// The quotes, backslashes, opening and closing brackets of the 64 bytes at `text`, a bit
// for each byte.
struct BlockMarks {
    std::uint64_t quotes = 0;
    std::uint64_t backslashes = 0;
    std::uint64_t opens = 0;
    std::uint64_t closes = 0;
};
inline BlockMarks blockMarks(const char* text)
{
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i backslash = _mm_set1_epi8('\\');
    const __m128i caseBit = _mm_set1_epi8(0x20);
    const __m128i openBrace = _mm_set1_epi8('{');
    const __m128i closeBrace = _mm_set1_epi8('}');
    BlockMarks marks;
    for (int k = 0; k < 4; ++k) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + 16 * k));
        const __m128i folded = _mm_or_si128(bytes, caseBit);
        const auto bits = [&](__m128i hits) {
            return std::uint64_t(static_cast<unsigned>(_mm_movemask_epi8(hits))) << (16 * k);
        };
        marks.quotes |= bits(_mm_cmpeq_epi8(bytes, quote));
        marks.backslashes |= bits(_mm_cmpeq_epi8(bytes, backslash));
        marks.opens |= bits(_mm_cmpeq_epi8(folded, openBrace));
        marks.closes |= bits(_mm_cmpeq_epi8(folded, closeBrace));
    }
    return marks;
}

// Bit k of the result: whether an odd number of the bits 0 to k of `bits` are set.
inline std::uint64_t prefixXor(std::uint64_t bits)
{
    for (int shift = 1; shift < 64; shift *= 2)
        bits ^= bits << shift;
    return bits;
}

// Passes the 64-byte blocks of `text` from `i` on that hold no backslash and whose brackets outside
// texts only move the depth: their closing ones cannot bring it to the entry's end, nor
// their opening ones past the deepest nesting. The blocks of coordinates, deep in their
// arrays, go so. Returns where it stopped: the block that needs the closer look, or where
// fewer than 64 bytes are left.
std::size_t passDeepBlocks(const char* text, std::size_t i, std::size_t size, int& nested, bool& inString);
// The same with 16-byte compares only: what passDeepBlocks does where the processor lacks
// the wider instructions it otherwise takes.
std::size_t passDeepBlocksPlain(const char* text, std::size_t i, std::size_t size, int& nested, bool& inString);
#endif

} // namespace formloom::kvx_detail
