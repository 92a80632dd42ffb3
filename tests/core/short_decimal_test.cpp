#include "core/short_decimal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstdint>
#include <random>
#include <string>

using namespace formloom;

namespace {

// The double std::from_chars reads from all of `text`.
double standardValue(const std::string& text)
{
    double value = 0.0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    EXPECT_EQ(result.ptr, text.data() + text.size()) << text;
    return value;
}

// Reads `text` both ways and compares the bits, the text alone and followed by more of a
// list, as in a package (the fast way reads ahead where the text goes on); false when the
// fast way declines it (either way alike).
bool readsAsStandard(const std::string& text)
{
    const double standard = standardValue(text);
    int read = 0;
    for (const std::string& more : {std::string(), std::string("],[-12.5,7.25],[1.75,-0.5]]]}")}) {
        const std::string list = text + more;
        double value = 0.0;
        const char* end = readShortDecimal(list.data(), list.data() + list.size(), value);
        if (end == nullptr)
            continue;
        ++read;
        EXPECT_EQ(end, list.data() + text.size()) << list;
        EXPECT_EQ(std::bit_cast<std::uint64_t>(value), std::bit_cast<std::uint64_t>(standard)) << list;
    }
    EXPECT_NE(read, 1) << text << " is read only alone or only followed by more";
    return read == 2;
}

} // namespace

TEST(ShortDecimal, ReadsHardCasesExactlyAsFromChars)
{
    const char* cases[] = {
        "0.0", "-0.0", "0.1", "-0.1", "0.5", "1.5", "0.30000000000000004", "-55.40502460018592",
        "-29.597752728440252", "179.99999999999997", "0.123456789012345678", "999999999999999999.9",
        // The edge of one exact division: 2^53 digits, then one more.
        "0.9007199254740992", "0.9007199254740993", "900719925474099.2", "900719925474099.3",
        // Halfway between two doubles: ties go to the even mantissa.
        "9007199254740993.0", "9007199254740995.0", "18014398509481986.0", "18014398509481990.0",
        "4503599627370496.5", "4503599627370497.5", "2251799813685248.25", "2251799813685248.75",
        "576460752303423552.0", "576460752303423680.0",
        // Next to halfway, on either side.
        "9007199254740993.01", "2251799813685248.249", "2251799813685248.251", "4503599627370496.49",
        // Near the smallest and largest of the range.
        "0.000000000000000001", "0.000000000000000005", "1.000000000000000000", "999999999999999999.0",
        "0.000000000000000009", "0.100000000000000005",
    };
    for (const char* text : cases)
        EXPECT_TRUE(readsAsStandard(text)) << text;
}

TEST(ShortDecimal, DeclinesOtherFormsAndStopsAtTheNumbersEnd)
{
    const struct {
        const char* text;
        std::ptrdiff_t end; // -1: declined
    } cases[] = {
        {"1.5]", 3},           {"-2.25,", 5},       {"0.5.5", 3},         {"", -1},
        {"-", -1},             {"1", -1},           {"15,", -1},          {"1.", -1},
        {".5", -1},            {"-.5", -1},         {"+1.5", -1},         {"01.5", -1},
        {"-01.5", -1},         {"1.5e3", -1},       {"1.5E-3", -1},       {"a.5", -1},
        {"0.1234567890123456789", -1},              {"12345678901234567890.5", -1},
        {"0.0000000000000000000000000001", -1},     {"1.2345678901234567890123456789", -1},
        {"0.0000000000000000000000001", -1},        {"9999999999999999999.0", -1},
        {"0.100000000000000005551115123125782702", -1},
    };
    for (const auto& c : cases) {
        const std::string text = c.text;
        double value = 0.0;
        const char* end = readShortDecimal(text.data(), text.data() + text.size(), value);
        if (c.end < 0) {
            EXPECT_EQ(end, nullptr) << text;
        } else {
            ASSERT_NE(end, nullptr) << text;
            EXPECT_EQ(end - text.data(), c.end) << text;
            EXPECT_EQ(value, standardValue(text.substr(0, std::size_t(c.end)))) << text;
        }
    }
}

TEST(ShortDecimal, ReadsRandomTextsExactlyAsFromChars)
{
    std::mt19937_64 random(20240501);
    std::size_t read = 0;
    // Shortest texts of doubles over a wide range of magnitudes, as packages hold them.
    for (int i = 0; i < 300000; ++i) {
        const double magnitude = std::ldexp(std::uniform_real_distribution<double>(1.0, 2.0)(random),
                                            std::uniform_int_distribution<int>(-60, 62)(random));
        const double x = (random() & 1) != 0 ? -magnitude : magnitude;
        char buffer[64];
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::fixed);
        std::string text(buffer, result.ptr);
        if (text.find('.') == std::string::npos)
            text += ".0";
        read += readsAsStandard(text);
    }
    // Digit strings of every length, most far from any double's shortest text.
    for (int i = 0; i < 300000; ++i) {
        std::string text = (random() & 1) != 0 ? "-" : "";
        const int whole = std::uniform_int_distribution<int>(0, 18)(random);
        const int fraction = std::uniform_int_distribution<int>(1, 20 - std::max(whole, 1))(random);
        text += whole == 0 ? '0' : char('1' + random() % 9);
        for (int k = 1; k < whole; ++k)
            text += char('0' + random() % 10);
        text += '.';
        for (int k = 0; k < fraction; ++k)
            text += char('0' + random() % 10);
        read += readsAsStandard(text);
    }
    // Exact halfway points between neighbouring doubles of 2^51 to 2^59, written out in full.
    for (int i = 0; i < 100000; ++i) {
        const int power = std::uniform_int_distribution<int>(51, 58)(random);
        const std::uint64_t mantissa = (std::uint64_t(1) << 52) | (random() >> 12);
        std::string text;
        if (power >= 53) {
            text = std::to_string((2 * mantissa + 1) << (power - 53)) + ".0";
        } else {
            // (2 * mantissa + 1) / 2^(54 - power), a quarter or a half.
            const std::uint64_t quarters = (2 * mantissa + 1) << (power - 51);
            text = std::to_string(quarters / 4) + (quarters % 4 == 1 ? ".25" : quarters % 4 == 2 ? ".5" : ".75");
        }
        EXPECT_TRUE(readsAsStandard(text)) << text;
    }
    // Most of the texts are of the fast form; the test is of that form.
    EXPECT_GT(read, 400000u);
}
