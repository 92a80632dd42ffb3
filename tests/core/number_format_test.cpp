/*
 * Tests the number text helpers. formatDouble writes the shortest digits that read back exactly,
 * in plain form with at least ".0" for magnitudes from 1e-6 up to 1e21 and in exponent form
 * outside that range. parseDecimal trims white space, Unicode spaces included, and accepts a sign,
 * a bare leading or trailing dot and an exponent, with overflow to infinity and underflow to zero.
 * parseInteger accepts only signed digits within the int64 range.
 */
#include "core/number_format.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>

using namespace formloom;

TEST(FormatDouble, WritesShortestTextInFieldAppForm)
{
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {5.0, "5.0"},
        {-5.0, "-5.0"},
        {2.5, "2.5"},
        {0.1, "0.1"},
        {0.0, "0.0"},
        {-0.0, "-0.0"},
        {0.000001, "0.000001"},
        {1e-7, "1e-7"},
        {1.5e-7, "1.5e-7"},
        {-2.5e-10, "-2.5e-10"},
        {1e20, "100000000000000000000.0"},
        {1e21, "1e+21"},
        {1.2345e25, "1.2345e+25"},
        {123456.789, "123456.789"},
        {0.30000000000000004, "0.30000000000000004"},
        {1e308, "1e+308"},
        {5e-324, "5e-324"},
        {1234567890123.0, "1234567890123.0"},
        {std::numeric_limits<double>::quiet_NaN(), "NaN"},
        {std::numeric_limits<double>::infinity(), "Infinity"},
        {-std::numeric_limits<double>::infinity(), "-Infinity"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatDouble(c.value).toStdString(), c.text) << c.text;
}

TEST(FormatDouble, ReadsBackExactlyWithTheShortestDigitsAcrossTheRange)
{
    // Random bit patterns cover every exponent; random coordinates the common case.
    std::mt19937_64 random(42);
    std::uniform_real_distribution<double> coordinate(-1e7, 1e7);
    for (int i = 0; i < 200000; ++i) {
        // Even steps bit_cast random 64 bits, reaching every exponent including subnormals. NaN,
        // infinity and zero are skipped below.
        double value = i % 2 == 0 ? std::bit_cast<double>(random()) : coordinate(random);
        if (!std::isfinite(value) || value == 0.0)
            continue;
        const std::string text = formatDouble(value).toStdString();
        ASSERT_EQ(std::strtod(text.c_str(), nullptr), value) << text;
        const double magnitude = std::fabs(value);
        // Exponent form must appear exactly when the magnitude is outside [1e-6, 1e21).
        const bool plain = magnitude >= 1e-6 && magnitude < 1e21;
        ASSERT_EQ(text.find('e') == std::string::npos, plain) << text;
        if (plain) {
            ASSERT_NE(text.find('.'), std::string::npos) << text;
        }
        // The same significant digits as the shortest scientific form.
        char shortest[64];
        // to_chars in scientific form without a precision gives the shortest digits that read back
        // exactly.
        const char* end = std::to_chars(shortest, shortest + sizeof shortest, value, std::chars_format::scientific).ptr;
        std::string digits;
        for (const char* at = shortest; at < end && *at != 'e'; ++at) {
            if (*at >= '0' && *at <= '9')
                digits += *at;
        }
        std::string written;
        for (const char c : text.substr(0, text.find('e'))) {
            if (c >= '0' && c <= '9')
                written += c;
        }
        // Both digit runs are reduced to their significant part. 1e20 gives "1" from "1e+20" and
        // "1" from 21 written digits, and 0.000001 drops its leading zeros.
        const std::size_t first = written.find_first_not_of('0');
        written = written.substr(first, written.find_last_not_of('0') - first + 1);
        digits = digits.substr(0, digits.find_last_not_of('0') + 1);
        ASSERT_EQ(written, digits) << text;
    }
}

TEST(ParseDecimal, AcceptsFieldAppForms)
{
    const struct {
        const char* text;
        double value;
    } accepted[] = {
        {"5", 5},
        {" 5 ", 5},
        {"+5", 5},
        {"-5", -5},
        {".5", 0.5},
        {"5.", 5},
        {"1e5", 1e5},
        {"1E-2", 0.01},
        {"-2.5e+3", -2500},
        {"\u00a012\u3000", 12},
        {"1e400", HUGE_VAL},
        {"-1e400", -HUGE_VAL},
        {"1e-400", 0.0},
        {"Infinity", HUGE_VAL},
        {"-Infinity", -HUGE_VAL},
    };
    for (const auto& c : accepted) {
        const auto parsed = parseDecimal(QString::fromUtf8(c.text));
        ASSERT_TRUE(parsed.has_value()) << c.text;
        EXPECT_EQ(*parsed, c.value) << c.text;
    }
    EXPECT_TRUE(std::isnan(*parseDecimal(u"NaN")));
    // Lowercase nan and inf, hex, a comma as decimal point and a non-ASCII digit are all refused.
    // Only exact "NaN" and "Infinity" are names.
    for (const char* text : {"", " ", ".", "e5", "1e", "1e+", "--5", "+-5", "5x", "0x10", "1,5", "nan", "inf", "١"})
        EXPECT_FALSE(parseDecimal(QString::fromUtf8(text)).has_value()) << text;
}

TEST(ParseInteger, AcceptsSignedDigitsWithinRange)
{
    EXPECT_EQ(parseInteger(u" 42 "), 42);
    EXPECT_EQ(parseInteger(u"+7"), 7);
    // The int64 minimum is accepted, but one more than the maximum, 9223372036854775808, is
    // refused rather than wrapped.
    EXPECT_EQ(parseInteger(u"-9223372036854775808"), std::numeric_limits<std::int64_t>::min());
    for (const char* text : {"", "-", "+", "5.0", "1e3", "+-5", "-+5", "9223372036854775808", "12a"})
        EXPECT_FALSE(parseInteger(QString::fromUtf8(text)).has_value()) << text;
}
