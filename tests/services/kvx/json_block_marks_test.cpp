/*
 * Checks that passDeepBlocks and passDeepBlocksPlain skip the same whole 64-byte blocks as a
 * byte-at-a-time reference, and leave the same depth and in-string state. Random texts built from
 * coordinate, bracket and string fragments start from shallow depths or depths near kMaxJsonDepth.
 * The test runs only on SSE2 builds.
 */
#include "services/kvx/json_block_marks.h"

#include "core/json_reader.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace formloom::kvx_detail {
namespace {

#if defined(__SSE2__)
struct Passed {
    std::size_t at;
    int nested;
    bool inString;
    bool operator==(const Passed&) const = default;
};

// What passing deep blocks must do, a byte at a time.
Passed reference(const std::string& text, int nested, bool inString)
{
    std::size_t i = 0;
    // The reference passes only whole blocks, so a remainder shorter than 64 bytes is never
    // passed.
    for (; i + 64 <= text.size(); i += 64) {
        const std::string block = text.substr(i, 64);
        // A backslash stops the walk, since escapes are not resolved here.
        if (block.find('\\') != std::string::npos)
            break;
        int opened = 0, closed = 0;
        bool inside = inString;
        for (const char c : block) {
            if (c == '"')
                inside = !inside;
            else if (!inside && (c == '[' || c == '{'))
                ++opened;
            else if (!inside && (c == ']' || c == '}'))
                ++closed;
        }
        // It stops before a block whose close count reaches the depth, e.g. nested 3 and closed 3.
        // It also stops if the opens would take 2 + depth past kMaxJsonDepth.
        if (nested <= closed || 2 + nested + opened > kMaxJsonDepth)
            break;
        nested += opened - closed;
        inString = inside;
    }
    return {i, nested, inString};
}

TEST(JsonBlockMarks, DeepBlocksPassAsTheirBytesOneByOneSayOnEveryPath)
{
    // Coordinates, texts with brackets inside, escapes, and depths near both ends.
    const std::string common[] = {"[12.5,-3.25]", ",", "[[", "]]", " ", "[", "]", "{\"a\":\"x]}\"}"};
    const std::string rare[] = {"\"", "\\\"", "{", "}"};
    std::mt19937 random(7);
    std::size_t blocksPassed = 0;
    for (int round = 0; round < 4000; ++round) {
        std::string text;
        while (text.size() < 64 * 6)
            text += random() % 40 == 0 ? rare[random() % std::size(rare)] : common[random() % std::size(common)];
        // One round in three starts at depth 0–7, and the rest within 40 of the limit, so both
        // stopping rules are reached.
        const int nested = round % 3 == 0 ? int(random() % 8) : kMaxJsonDepth - 2 - int(random() % 40);
        const bool inString = random() % 4 == 0;
        const Passed expected = reference(text, nested, inString);
        for (const auto pass : {&passDeepBlocks, &passDeepBlocksPlain}) {
            Passed got{0, nested, inString};
            got.at = pass(text.data(), 0, text.size(), got.nested, got.inString);
            ASSERT_EQ(got, expected) << text << " from depth " << nested << (inString ? " in a text" : "");
        }
        // This counts whole blocks passed, so the final check can show the comparison went beyond
        // the first block.
        blocksPassed += expected.at / 64;
    }
    // The texts pass blocks often enough for the comparison to reach past the first.
    EXPECT_GT(blocksPassed, 4000u);
}
#endif

} // namespace
} // namespace formloom::kvx_detail
