#include "core/number_format.h"

#include "core/text_util.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <locale.h>

namespace formloom {

void appendDouble(std::string& out, double value)
{
    if (std::isnan(value)) {
        out += "NaN";
        return;
    }
    if (std::isinf(value)) {
        out += value < 0 ? "-Infinity" : "Infinity";
        return;
    }
    if (value == 0.0) {
        out += std::signbit(value) ? "-0.0" : "0.0";
        return;
    }

    // Shortest round-trip digits in scientific form: "d.ddde+XX". Laid out from a stack
    // buffer: this runs for every coordinate of a map layer.
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    const char* at = buffer;
    const char* const end = result.ptr;
    if (*at == '-') {
        out += '-';
        ++at;
    }
    char digits[32];
    size_t digitCount = 0;
    for (; at < end && *at != 'e'; ++at) {
        if (*at != '.')
            digits[digitCount++] = *at;
    }
    ++at; // 'e'
    const bool negativeExponent = *at == '-';
    ++at; // sign
    int exponentMagnitude = 0;
    for (; at < end; ++at)
        exponentMagnitude = exponentMagnitude * 10 + (*at - '0');
    const int exponent = negativeExponent ? -exponentMagnitude : exponentMagnitude;

    const double magnitude = std::fabs(value);
    if (magnitude >= 1e-6 && magnitude < 1e21) {
        if (exponent >= 0) {
            const size_t intDigits = static_cast<size_t>(exponent) + 1;
            if (digitCount <= intDigits) {
                out.append(digits, digitCount);
                out.append(intDigits - digitCount, '0');
                out += ".0";
            } else {
                out.append(digits, intDigits);
                out += '.';
                out.append(digits + intDigits, digitCount - intDigits);
            }
        } else {
            out += "0.";
            out.append(static_cast<size_t>(-exponent - 1), '0');
            out.append(digits, digitCount);
        }
        return;
    }
    out += digits[0];
    if (digitCount > 1) {
        out += '.';
        out.append(digits + 1, digitCount - 1);
    }
    out += 'e';
    out += negativeExponent ? '-' : '+';
    char exponentText[8];
    const auto exponentEnd = std::to_chars(exponentText, exponentText + sizeof exponentText, exponentMagnitude).ptr;
    out.append(exponentText, static_cast<size_t>(exponentEnd - exponentText));
}

QString formatDouble(double value)
{
    std::string text;
    appendDouble(text, value);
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
    if (s.front() == '+' || s.front() == '-') {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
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
    if (i != s.size())
        return std::nullopt;

    // strtod in the C locale: the process locale may use another decimal point.
    static const locale_t cLocale = newlocale(LC_NUMERIC_MASK, "C", locale_t(nullptr));
    const std::string body(s);
    double value = strtod_l(body.c_str(), nullptr, cLocale);
    return negative ? -value : value;
}

std::optional<std::int64_t> parseInteger(QStringView text)
{
    const auto ascii = asciiOf(text);
    if (!ascii)
        return std::nullopt;
    std::string_view s = *ascii;
    if (s.front() == '+')
        s.remove_prefix(1);
    const size_t firstDigit = (!s.empty() && s.front() == '-' && ascii->front() != '+') ? 1 : 0;
    if (s.size() <= firstDigit)
        return std::nullopt;
    for (size_t i = firstDigit; i < s.size(); ++i)
        if (!isDigit(s[i]))
            return std::nullopt;
    std::int64_t value = 0;
    const auto result = std::from_chars(s.data(), s.data() + s.size(), value);
    if (result.ec != std::errc() || result.ptr != s.data() + s.size())
        return std::nullopt;
    return value;
}

} // namespace formloom
