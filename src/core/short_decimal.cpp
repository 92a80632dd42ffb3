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
    // Up when the 11 bits below are over half, or at half with anything below them or an odd
    // mantissa: when they and that one bit add up to over half. Taken without a branch, which
    // would go either way at random at the end of all the work above.
    const std::uint64_t mantissa = quotient >> 11;
    const std::uint64_t rest = quotient & 0x7FF;
    const std::uint64_t sticky = (remainder != 0 ? 1 : 0) | (mantissa & 1);
    const std::uint64_t up = (0x400 - (rest + sticky)) >> 63;
    // mantissa * 2^(scale + 11), built as bits: a mantissa rounded up to 2^53 carries into the
    // exponent field, which is the value it stands for.
    const std::uint64_t exponent = std::uint64_t(1023 + 52 + scale + 11);
    return std::bit_cast<double>((exponent << 52) + (mantissa + up - (std::uint64_t(1) << 52)));
#else
    return -1.0;
#endif
}

// The magnitude (not negative) with the sign set when `negative`, without a branch on it.
double withSign(double magnitude, bool negative)
{
    return std::bit_cast<double>(std::bit_cast<std::uint64_t>(magnitude) | (std::uint64_t(negative) << 63));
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
[[gnu::always_inline]] inline const char* appendDigits(const char* p, const char* last, std::uint64_t& digits)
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

// The reader for any text of the form, a run of digits at a time.
const char* readByRuns(const char* first, const char* last, double& value)
{
    const char* p = first;
    const bool negative = p < last && *p == '-';
    if (negative)
        ++p;
    if (p == last || !isDigit(*p))
        return nullptr;
    std::uint64_t digits = 0;
    const char* start = p;
    // The whole part is short as a rule (degrees, or metres up to millions): read a digit at a time.
    if (*p == '0') {
        ++p;
    } else {
        while (p < last && isDigit(*p))
            digits = 10 * digits + std::uint64_t(*p++ - '0');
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
    value = withSign(magnitude, negative);
    return p;
}

// The bytes from a number's start that readLoaded may load.
constexpr std::ptrdiff_t kLoadedReach = 24;

std::uint64_t load(const char* p)
{
    std::uint64_t bytes;
    std::memcpy(&bytes, p, 8);
    return bytes;
}

// How many of the eight bytes lead as digits, 0 to 8.
int leadingDigits(std::uint64_t bytes)
{
    const std::uint64_t others = nonDigitBytes(bytes);
    return others == 0 ? 8 : std::countr_zero(others) / 8;
}

// The low `count` bytes of eight, for count 0 to 8.
constexpr std::array<std::uint64_t, 9> kLowBytes = [] {
    std::array<std::uint64_t, 9> low{};
    for (std::size_t c = 0; c < low.size(); ++c)
        low[c] = c == 8 ? ~std::uint64_t(0) : (std::uint64_t(1) << (8 * c)) - 1;
    return low;
}();

// The eight bytes with those from `count` on taken as the digit 0.
std::uint64_t zeroPast(std::uint64_t bytes, int count)
{
    const std::uint64_t kept = kLowBytes[std::size_t(count)];
    return (bytes & kept) | (0x3030303030303030 & ~kept);
}

// A number of up to 3 whole digits and up to 15 fraction digits lies within three 8-byte loads:
// of the whole part, and of two runs of the fraction, each run read as 8 digits with the bytes
// past its end taken as zeros. That is the number times a power of ten, read as digits / 10^8
// or digits / 10^16 to the same double, with branches that follow the shape of the numbers
// (how long the fraction is) rather than their digits. nullptr when the number is not of this
// shape; the text must go on for kLoadedReach bytes.
const char* readLoaded(const char* first, double& value)
{
    const bool negative = *first == '-';
    const char* p = first + (negative ? 1 : 0);
    const std::uint64_t wholeBytes = load(p);
    const int whole = leadingDigits(wholeBytes);
    // A zero leads only alone.
    if (whole == 0 || whole > 3 || (whole > 1 && *p == '0') || p[whole] != '.')
        return nullptr;
    const char* fraction = p + whole + 1;
    const std::uint64_t firstRun = load(fraction);
    const std::uint64_t secondRun = load(fraction + 8);
    const int firstCount = leadingDigits(firstRun);
    const int secondCount = leadingDigits(secondRun);
    const bool twoRuns = firstCount == 8;
    if (firstCount == 0 || (twoRuns && secondCount == 8))
        return nullptr;
    const char* end = fraction + firstCount + (twoRuns ? secondCount : 0);
    if (*end == 'e' || *end == 'E')
        return nullptr;
    // The whole digits, moved to the top of their eight bytes behind zeros.
    const int wholeShift = 8 * (8 - whole);
    const std::uint64_t wholeValue =
        eightDigitValue((wholeBytes << wholeShift) | (0x3030303030303030 >> (64 - wholeShift)));
    const std::uint64_t firstValue = eightDigitValue(zeroPast(firstRun, firstCount));
    std::uint64_t digits = wholeValue * 100000000 + firstValue;
    if (twoRuns)
        digits = digits * 100000000 + eightDigitValue(zeroPast(secondRun, secondCount));
    const double magnitude = digits == 0 ? 0.0 : nearestQuotient(digits, twoRuns ? 16 : 8);
    value = withSign(magnitude, negative);
    return end;
}

} // namespace

const char* readShortDecimal(const char* first, const char* last, double& value)
{
#if defined(__SIZEOF_INT128__)
    if constexpr (std::endian::native == std::endian::little) {
        if (last - first >= kLoadedReach) {
            if (const char* end = readLoaded(first, value))
                return end;
        }
    }
#endif
    return readByRuns(first, last, value);
}

} // namespace formloom
