#pragma once
// Number texts as the field app writes and reads them.
#include <QString>
#include <QStringView>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace formloom {

// Appends the shortest text that reads back as `value`: plain decimal for
// 1e-6 <= |x| < 1e21 with ".0" on whole numbers, exponent form outside it
// ("1e-7", "1.5e+21"), "-0.0", and "NaN" / "Infinity" / "-Infinity".
void appendDouble(std::string& out, double value);
// Writes the same text at `to` and returns its end; it takes at most kLongestDouble bytes.
constexpr std::size_t kLongestDouble = 32;
char* writeDouble(char* to, double value);

// The same text as a QString.
QString formatDouble(double value);

// Parses a decimal number after trimming white space: optional sign, digits with
// optional fraction and exponent (".5", "5.", "+5", "1e5"), or NaN / Infinity with an
// optional sign. Out-of-range magnitudes become infinity or zero. Empty when malformed.
std::optional<double> parseDecimal(QStringView text);

// Parses a decimal integer after trimming white space: optional sign and digits.
// Empty when malformed or outside the 64-bit range.
std::optional<std::int64_t> parseInteger(QStringView text);

} // namespace formloom
