#include "core/short_decimal.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

namespace formloom {

namespace {

// So that the digits read as an integer stay below 10^19 < 2^64; with a digit before the
// point, at most 18 follow it.
constexpr int kMostDigits = 19;
constexpr int kMostFraction = kMostDigits - 1;

// 10^0 … 10^18, each exactly a double (5^18 < 2^53).
constexpr std::array<double, kMostFraction + 1> kTens = {1e0, 1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8, 1e9,
                                                         1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18};

#if defined(__SIZEOF_INT128__)
__extension__ using Wide = unsigned __int128;

// 5^f shifted to its top bit, with its reciprocal as Möller and Granlund define it for the
// division of two words by one ("Improved division by invariant integers", 2011):
// floor((2^128 - 1) / divisor) - 2^64.
struct Divisor {
    std::uint64_t value = 0;
    int shift = 0;
    std::uint64_t reciprocal = 0;
};

constexpr std::array<Divisor, kMostFraction + 1> kFives = [] {
    std::array<Divisor, kMostFraction + 1> fives{};
    std::uint64_t five = 1;
    for (Divisor& divisor : fives) {
        divisor.shift = std::countl_zero(five);
        divisor.value = five << divisor.shift;
        divisor.reciprocal = std::uint64_t(~Wide(0) / divisor.value);
        five *= 5;
    }
    return fives;
}();

// The quotient and remainder of high:low by the divisor, high below it (their algorithm 4):
// the estimate from the reciprocal is exact or one off either way, which the remainder shows.
std::uint64_t divide(std::uint64_t high, std::uint64_t low, const Divisor& divisor, std::uint64_t& remainder)
{
    const Wide estimate = Wide(divisor.reciprocal) * high + ((Wide(high) << 64) | low);
    // Both corrections go either way at random over the digits read: taken without branches.
    std::uint64_t quotient = std::uint64_t(estimate >> 64) + 1;
    std::uint64_t rest = low - quotient * divisor.value;
    const std::uint64_t over = rest > std::uint64_t(estimate) ? 1 : 0;
    quotient -= over;
    rest += divisor.value & (0 - over);
    const std::uint64_t under = rest >= divisor.value ? 1 : 0;
    quotient += under;
    rest -= divisor.value & (0 - under);
    remainder = rest;
    return quotient;
}
#endif

// The double nearest to digits / 10^fraction, ties to even, for 0 < digits < 10^19 and
// 0 < fraction <= 18; the result lies between 10^-18 and 10^19, far inside the normal range.
double nearestQuotient(std::uint64_t digits, int fraction)
{
    // Both operands are exact doubles, and IEEE division rounds their exact quotient once.
    if (digits <= (std::uint64_t(1) << 53))
        return double(digits) / kTens[std::size_t(fraction)];
#if defined(__SIZEOF_INT128__)
    // digits / 10^f = digits / 5^f * 2^-f. With both operands shifted to their top bit, the
    // 64-bit quotient q and the remainder give the value as (q + remainder / divisor) * 2^scale,
    // q having its top bit set: its top 53 bits are the mantissa, the 11 below and whether the
    // remainder is zero decide the rounding exactly.
    const Divisor& divisor = kFives[std::size_t(fraction)];
    const int digitsShift = std::countl_zero(digits);
    const std::uint64_t top = digits << digitsShift;
    // The dividend, top * 2^64 or top * 2^63 when top is not below the divisor, keeps its high
    // word below the divisor, so that q fits 64 bits and is at least 2^63.
    const int above = top >= divisor.value ? 1 : 0;
    const int scale = divisor.shift - digitsShift - fraction - 64 + above;
    std::uint64_t remainder = 0;
    const std::uint64_t quotient = divide(top >> above, (top << 63) & (0 - std::uint64_t(above)), divisor, remainder);
    const std::uint64_t mantissa = quotient >> 11;
    const std::uint64_t rest = quotient & 0x7FF;
    const bool up = rest > 0x400 || (rest == 0x400 && (remainder != 0 || (mantissa & 1) != 0));
    // mantissa * 2^(scale + 11), built as bits: a mantissa rounded up to 2^53 carries into the
    // exponent field, which is the value it stands for.
    const std::uint64_t exponent = std::uint64_t(1023 + 52 + scale + 11);
    return std::bit_cast<double>((exponent << 52) + (mantissa + (up ? 1 : 0) - (std::uint64_t(1) << 52)));
#else
    return -1.0;
#endif
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The bytes, as loaded from text on a little-endian machine, that are not digits, each as a
// nonzero byte: a digit's high half is 3 and adding 6 to it does not carry out of its low
// half. A carry out of a byte that is no digit can only spoil the bytes after it.
std::uint64_t nonDigitBytes(std::uint64_t bytes)
{
    constexpr std::uint64_t kHigh = 0xF0F0F0F0F0F0F0F0;
    return ((bytes & kHigh) | (((bytes + 0x0606060606060606) & kHigh) >> 4)) ^ 0x3333333333333333;
}

// The value of eight digit bytes, first digit in the lowest byte: neighbouring digits are
// joined into pairs, then pairs into fours, then the two fours, each step with multiplications
// of lanes that cannot carry into each other.
std::uint64_t eightDigitValue(std::uint64_t bytes)
{
    bytes -= 0x3030303030303030;
    bytes = bytes * 10 + (bytes >> 8);
    constexpr std::uint64_t kPairs = 0x000000FF000000FF;
    constexpr std::uint64_t kHundredAndMillion = 100 + (std::uint64_t(1000000) << 32);
    constexpr std::uint64_t kOneAndTenThousand = 1 + (std::uint64_t(10000) << 32);
    return ((bytes & kPairs) * kHundredAndMillion + ((bytes >> 16) & kPairs) * kOneAndTenThousand) >> 32;
}

constexpr std::array<std::uint64_t, 9> kWholeTens = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};

// Reads the run of digits at `p` onto `digits` (wrapping past 19 of them) and returns its end.
const char* appendDigits(const char* p, const char* last, std::uint64_t& digits)
{
    if constexpr (std::endian::native == std::endian::little) {
        while (last - p >= 8) {
            std::uint64_t bytes;
            std::memcpy(&bytes, p, 8);
            const std::uint64_t others = nonDigitBytes(bytes);
            if (others == 0) {
                digits = digits * 100000000 + eightDigitValue(bytes);
                p += 8;
                continue;
            }
            // The count of digits before the first other byte, moved to the top and led by zeros.
            const int count = std::countr_zero(others) / 8;
            if (count > 0) {
                const int shift = 8 * (8 - count);
                const std::uint64_t padded = (bytes << shift) | (0x3030303030303030 >> (64 - shift));
                digits = digits * kWholeTens[std::size_t(count)] + eightDigitValue(padded);
            }
            return p + count;
        }
    }
    while (p < last && isDigit(*p))
        digits = 10 * digits + std::uint64_t(*p++ - '0');
    return p;
}

} // namespace

const char* readShortDecimal(const char* first, const char* last, double& value)
{
    const char* p = first;
    const bool negative = p < last && *p == '-';
    if (negative)
        ++p;
    if (p == last || !isDigit(*p))
        return nullptr;
    std::uint64_t digits = 0;
    const char* start = p;
    if (*p == '0') {
        ++p;
    } else {
        p = appendDigits(p, last, digits);
    }
    if (p == last || *p != '.')
        return nullptr;
    const char* point = p++;
    p = appendDigits(p, last, digits);
    const int fraction = int(p - point - 1);
    // Digits past the 19th have wrapped the integer; the test after the loop throws them out.
    if (fraction == 0 || (p - start) - 1 > kMostDigits ||
        (p < last && (*p == 'e' || *p == 'E')))
        return nullptr;
#if !defined(__SIZEOF_INT128__)
    if (digits > (std::uint64_t(1) << 53))
        return nullptr;
#endif
    const double magnitude = digits == 0 ? 0.0 : nearestQuotient(digits, fraction);
    value = negative ? -magnitude : magnitude;
    return p;
}

} // namespace formloom
