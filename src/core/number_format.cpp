/*
 * Formats doubles in one fixed text form and parses decimal and integer texts. writeDouble takes
 * the shortest round-trip digits that to_chars gives in scientific form and rearranges them into
 * plain decimal or exponent notation; appendDouble and formatDouble wrap it. The parsers trim the
 * text, turn it into ASCII, check it against a grammar, and only then convert it with strtod_l or
 * from_chars.
 */
#include "core/number_format.h"

#include "core/text_util.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <locale.h>

namespace formloom {

char* writeDouble(char* to, double value)
{
    const auto put = [&](std::string_view text) { return std::copy(text.begin(), text.end(), to); };
    // The special values and zero are handled apart, so zero keeps its sign and always has ".0".
    if (std::isnan(value))
        return put("NaN");
    if (std::isinf(value))
        return put(value < 0 ? "-Infinity" : "Infinity");
    if (value == 0.0)
        return put(std::signbit(value) ? "-0.0" : "0.0");

    // Shortest round-trip digits in scientific form ("d.ddde+XX"), laid out anew: this runs
    // for every coordinate of a map layer.
    char scientific[32];
    // With no precision given, scientific to_chars yields the fewest digits that read back as the
    // same double.
    const char* const end =
        std::to_chars(scientific, scientific + sizeof scientific, value, std::chars_format::scientific).ptr;
    const char* at = scientific;
    if (*at == '-')
        *to++ = *at++;
    char digits[24];
    std::size_t digitCount = 0;
    // The mantissa digits are gathered without the point: "1.2345e+03" gives "12345", five digits.
    for (; *at != 'e'; ++at) {
        if (*at != '.')
            digits[digitCount++] = *at;
    }
    ++at; // 'e'
    // Scientific to_chars always writes a sign after 'e'.
    const bool negativeExponent = *at++ == '-';
    const char* const exponentDigits = at;
    int exponentMagnitude = 0;
    for (; at < end; ++at)
        exponentMagnitude = exponentMagnitude * 10 + (*at - '0');
    const int exponent = negativeExponent ? -exponentMagnitude : exponentMagnitude;

    const double magnitude = std::fabs(value);
    // Inside this range the number is written in plain decimal, outside it in exponent form.
    if (magnitude >= 1e-6 && magnitude < 1e21) {
        if (exponent >= 0) {
            const std::size_t intDigits = static_cast<std::size_t>(exponent) + 1;
            // For 100.0, "1e+02" gives one digit and three integer places, so "1", then "00", then
            // ".0".
            if (digitCount <= intDigits) {
                to = std::copy_n(digits, digitCount, to);
                to = std::fill_n(to, intDigits - digitCount, '0');
                *to++ = '.';
                *to++ = '0';
            } else {
                // For 1234.5, the digits "12345" with four integer places give "1234.5".
                to = std::copy_n(digits, intDigits, to);
                *to++ = '.';
                to = std::copy_n(digits + intDigits, digitCount - intDigits, to);
            }
        } else {
            *to++ = '0';
            *to++ = '.';
            // For 0.00125, "1.25e-03" gives "0.", two zeros, then "125".
            to = std::fill_n(to, static_cast<std::size_t>(-exponent - 1), '0');
            to = std::copy_n(digits, digitCount, to);
        }
    } else {
        *to++ = digits[0];
        if (digitCount > 1) {
            *to++ = '.';
            to = std::copy_n(digits + 1, digitCount - 1, to);
        }
        *to++ = 'e';
        *to++ = negativeExponent ? '-' : '+';
        // The exponent without the leading zeros that to_chars writes ("e-07").
        const char* first = exponentDigits;
        // At least one exponent digit is always kept.
        while (first + 1 < end && *first == '0')
            ++first;
        to = std::copy(first, end, to);
    }
    return to;
}

void appendDouble(std::string& out, double value)
{
    // The buffer is kLongestDouble bytes, the most writeDouble writes.
    char text[kLongestDouble];
    out.append(text, static_cast<std::size_t>(writeDouble(text, value) - text));
}

QString formatDouble(double value)
{
    std::string text;
    appendDouble(text, value);
    // The text is ASCII only, so Latin-1 reads it unchanged.
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// ASCII form of a trimmed number text, or empty when it holds anything else.
std::optional<std::string> asciiOf(QStringView text)
{
    const QStringView trimmed = trimWhiteSpaceView(text);
    if (trimmed.isEmpty())
        return std::nullopt;
    std::string ascii;
    ascii.reserve(static_cast<size_t>(trimmed.size()));
    for (QChar c : trimmed) {
        // Any character above 0x7F rejects the whole text, so the grammar check and strtod only
        // ever see ASCII.
        if (c.unicode() > 0x7F)
            return std::nullopt;
        ascii += static_cast<char>(c.unicode());
    }
    return ascii;
}

} // namespace

std::optional<double> parseDecimal(QStringView text)
{
    const auto ascii = asciiOf(text);
    if (!ascii)
        return std::nullopt;
    std::string_view s = *ascii;
    bool negative = false;
    // The sign is taken off here and applied after conversion, which also gives "-Infinity", and
    // "-NaN" as NaN.
    if (s.front() == '+' || s.front() == '-') {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    // Only these exact spellings are accepted.
    if (s == "NaN")
        return std::numeric_limits<double>::quiet_NaN();
    if (s == "Infinity")
        return negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();

    // Grammar check: Digits ('.' Digits?)? Exponent? | '.' Digits Exponent?
    size_t i = 0;
    size_t intDigits = 0;
    while (i < s.size() && isDigit(s[i])) {
        ++i;
        ++intDigits;
    }
    size_t fracDigits = 0;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && isDigit(s[i])) {
            ++i;
            ++fracDigits;
        }
    }
    // At least one digit is needed on either side of the point: ".5" and "5." pass, "." fails.
    if (intDigits == 0 && fracDigits == 0)
        return std::nullopt;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-'))
            ++i;
        size_t expDigits = 0;
        while (i < s.size() && isDigit(s[i])) {
            ++i;
            ++expDigits;
        }
        if (expDigits == 0)
            return std::nullopt;
    }
    // Trailing characters are rejected, e.g. "1e5x".
    if (i != s.size())
        return std::nullopt;

    // strtod in the C locale: the process locale may use another decimal point.
    static const locale_t cLocale = newlocale(LC_NUMERIC_MASK, "C", locale_t(nullptr));
    const std::string body(s);
    // Only the unsigned body is converted, so strtod never sees a sign.
    double value = strtod_l(body.c_str(), nullptr, cLocale);
    return negative ? -value : value;
}

std::optional<std::int64_t> parseInteger(QStringView text)
{
    const auto ascii = asciiOf(text);
    if (!ascii)
        return std::nullopt;
    std::string_view s = *ascii;
    // One leading '+' is removed; a '-' stays, since from_chars reads a leading minus.
    if (s.front() == '+')
        s.remove_prefix(1);
    // A '-' after a removed '+' counts as a non-digit, so "+-5" fails, while "-5" skips its minus
    // in the digit check.
    const size_t firstDigit = (!s.empty() && s.front() == '-' && ascii->front() != '+') ? 1 : 0;
    // A lone sign has no digits and is rejected.
    if (s.size() <= firstDigit)
        return std::nullopt;
    for (size_t i = firstDigit; i < s.size(); ++i)
        if (!isDigit(s[i]))
            return std::nullopt;
    std::int64_t value = 0;
    // from_chars reports values beyond the 64-bit range as an error, which yields empty.
    const auto result = std::from_chars(s.data(), s.data() + s.size(), value);
    if (result.ec != std::errc() || result.ptr != s.data() + s.size())
        return std::nullopt;
    return value;
}

} // namespace formloom
