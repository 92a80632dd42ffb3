/*
 * Skips 64-byte blocks of JSON text that cannot end an entry or break the depth limit, updating
 * the caller's `nested` depth and `inString` state as it goes. passDeepBlocks picks, on its first
 * call, a path of 32-byte compares where the processor has them, and the 16-byte path otherwise.
 */
#include "services/kvx/json_block_marks.h"

#include "core/json_reader.h"

#include <bit>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace formloom::kvx_detail {

#if defined(__SSE2__)
namespace {

[[gnu::always_inline]] inline std::size_t passDeepBlocksHere(const char* text, std::size_t i,
                                                                      std::size_t size, int& nested,
                                                                      bool& inString)
{
    // Only whole blocks are read, so the loads never pass `size`; `nested` and `inString` change
    // only for passed blocks, so on return they hold at the offset returned.
    for (; i + 64 <= size; i += 64) {
        const BlockMarks marks = blockMarks(text + i);
        // A backslash could escape a quote, which the parity below does not model; such blocks are
        // left to the caller.
        if (marks.backslashes != 0)
            break;
        // Bit k is set when byte k lies inside a string, an opening quote included; starting
        // inside a string flips every bit.
        const std::uint64_t inside = prefixXor(marks.quotes) ^ (inString ? ~std::uint64_t(0) : 0);
        const int opened = std::popcount(marks.opens & ~inside);
        const int closed = std::popcount(marks.closes & ~inside);
        // The order within the block is not checked, so any block whose outside closes alone could
        // bring the depth to zero is left; e.g. `nested` 3 with 2 closes and 1 open passes and
        // leaves 2.
        if (nested <= closed || 2 + nested + opened > kMaxJsonDepth)
            break;
        nested += opened - closed;
        // The last byte's bit tells whether the next block starts inside a string.
        inString = (inside >> 63) != 0;
    }
    return i;
}
#if defined(__x86_64__)
// The bits of the 64 bytes in `low` and `high` equal to `c`.
[[gnu::target("avx2"), gnu::always_inline]] inline std::uint64_t wideMarks(__m256i low, __m256i high,
                                                                                  __m256i c)
{
    // Each movemask gives 32 bits, one per byte; the high half's bits are shifted above the low
    // half's.
    return std::uint64_t(static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(low, c)))) |
           std::uint64_t(static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(high, c)))) << 32;
}

// The same pass with 32-byte compares, the processor's population count, and the
// quotes' prefix parity by one carry-less multiply by all ones.
[[gnu::target("avx2,popcnt,pclmul")]] std::size_t passDeepBlocksWide(const char* text, std::size_t i,
                                                                             std::size_t size, int& nested,
                                                                             bool& inString)
{
    const __m256i quote = _mm256_set1_epi8('"');
    const __m256i backslash = _mm256_set1_epi8('\\');
    // '{' '}' '[' ']' are 0x7B 0x7D 0x5B 0x5D: with bit 5 set, 0x7B or 0x7D.
    const __m256i caseBit = _mm256_set1_epi8(0x20);
    const __m256i openBrace = _mm256_set1_epi8('{');
    const __m256i closeBrace = _mm256_set1_epi8('}');
    const __m128i ones = _mm_set1_epi8(-1);
    for (; i + 64 <= size; i += 64) {
        const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(text + i));
        const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(text + i + 32));
        if (wideMarks(low, high, backslash) != 0)
            break;
        const std::uint64_t quotes = wideMarks(low, high, quote);
        const __m256i foldedLow = _mm256_or_si256(low, caseBit);
        const __m256i foldedHigh = _mm256_or_si256(high, caseBit);
        const std::uint64_t opens = wideMarks(foldedLow, foldedHigh, openBrace);
        const std::uint64_t closes = wideMarks(foldedLow, foldedHigh, closeBrace);
        // Only the low 64 bits of the product are kept: bit k is the XOR of quote bits 0 to k, as
        // prefixXor gives.
        const std::uint64_t parity = static_cast<std::uint64_t>(
            _mm_cvtsi128_si64(_mm_clmulepi64_si128(_mm_cvtsi64_si128(static_cast<long long>(quotes)), ones, 0)));
        const std::uint64_t inside = parity ^ (inString ? ~std::uint64_t(0) : 0);
        const int opened = std::popcount(opens & ~inside);
        const int closed = std::popcount(closes & ~inside);
        if (nested <= closed || 2 + nested + opened > kMaxJsonDepth)
            break;
        nested += opened - closed;
        inString = (inside >> 63) != 0;
    }
    return i;
}
#endif

} // namespace

std::size_t passDeepBlocksPlain(const char* text, std::size_t i, std::size_t size, int& nested, bool& inString)
{
    return passDeepBlocksHere(text, i, size, nested, inString);
}

std::size_t passDeepBlocks(const char* text, std::size_t i, std::size_t size, int& nested,
                                  bool& inString)
{
#if defined(__x86_64__)
    // A function-local static, so the processor is queried only on the first call.
    static const bool wide = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt") &&
                             __builtin_cpu_supports("pclmul");
    if (wide)
        return passDeepBlocksWide(text, i, size, nested, inString);
#endif
    return passDeepBlocksHere(text, i, size, nested, inString);
}
#endif

} // namespace formloom::kvx_detail
