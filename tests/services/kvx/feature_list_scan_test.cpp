// The entries of a long list found on all cores against those the one-thread scan finds.
#include "services/kvx/feature_list_scan.h"

#include <gtest/gtest.h>

#include <string>

using namespace formloom;

namespace {

// `entry` repeated until the list holds more than 5 MB of text, between `head` and `tail`.
std::string longList(const std::string& head, const std::string& entry, const std::string& tail)
{
    // The list opens right after `head`, and entries are appended until the text passes 5 MB (5 <<
    // 20 bytes), so the parallel scan gets a list far longer than the short one it refuses in the
    // next test.
    std::string text = head + "[";
    // The size is checked before each append, so the last entry may run the text past 5 MB. The
    // comma goes only between entries, so the list never ends in a separator.
    for (std::size_t i = 0; text.size() < (std::size_t(5) << 20); ++i)
        text += (i > 0 ? "," : "") + entry;
    // The tail follows the closing bracket, so any text after the list sits beside it.
    return text + "]" + tail;
}

} // namespace

TEST(FeatureListScan, FindsWhatTheOneThreadScanFinds)
{
    // Entries whose strings hold brackets, separators, escaped quotes and runs of
    // backslashes that fall on every side of the chunk boundaries.
    const std::string entries[] = {
        R"({"id":1,"geometry":{"type":"Point","coordinates":[1.5,2.5]},"attributes":{"a":"x"}})",
        R"({"s":"],[{\"features\":[,]}","t":"\\","u":"\\\\\"","v":[[],{}]})",
        R"( { "k" : [ 1 , 2 ] } )",
        R"("a\\\"b")",
        "\n{\"deep\":[[[[[[[[1]]]]]]]]}\t",
    };
    // Each entry is tried behind a compact head and a spaced one that puts another member first,
    // which moves the key and the chunk boundaries relative to the entries.
    for (const std::string& entry : entries) {
        for (const std::string& head :
             {std::string(R"({"type":"x","features":)"), std::string(R"( { "crsWkt" : "W" , "features" : )")}) {
            // The tail names "features2" inside a later object; neither scan may take that for the
            // list.
            const std::string text = longList(head, entry, R"(,"after":{"features2":[1]}})");
            SCOPED_TRACE(entry);
            JsonListLayout serial;
            // The one-thread scan gives the reference layout, and the parallel one must match its
            // open and close offsets and every entry's begin and end.
            ASSERT_TRUE(locateJsonList(text, "features", serial));
            JsonListLayout parallel;
            ASSERT_TRUE(locateJsonListInParallel(text, "features", parallel));
            EXPECT_EQ(parallel.open, serial.open);
            EXPECT_EQ(parallel.close, serial.close);
            // Asserting equal counts first keeps the index loop below within both vectors.
            ASSERT_EQ(parallel.entries.size(), serial.entries.size());
            for (std::size_t i = 0; i < serial.entries.size(); ++i) {
                ASSERT_EQ(parallel.entries[i].begin, serial.entries[i].begin) << i;
                ASSERT_EQ(parallel.entries[i].end, serial.entries[i].end) << i;
            }
        }
    }
}

// Each text is ambiguous or malformed, so the parallel scan must return false. Only that refusal
// is checked here, not what the one-thread scan then makes of it.
TEST(FeatureListScan, LeavesToTheOneThreadScanWhatItCannotTellApart)
{
    const std::string entry = R"({"id":1,"geometry":{"type":"Point","coordinates":[1.5,2.5]}})";
    const struct {
        const char* why;
        std::string text;
    } cases[] = {
        {"the key first written as a value", longList(R"({"tags":["features"],"features":)", entry, "}")},
        {"the key first written in another object", longList(R"({"inner":{"features":[]},"features":)", entry, "}")},
        {"a repeated key", longList(R"({"features":)", entry, R"(,"features":[]})")},
        {"a separator before the end", longList(R"({"features":)", entry + ",", "}")},
        {"an empty entry", longList(R"({"features":)", entry + ", ,", "}")},
        {"a list that never closes", longList(R"({"features":)", entry, "").substr(0, std::size_t(5) << 20)},
        {"nesting deeper than a document may",
         longList(R"({"features":)", std::string(300, '[') + std::string(300, ']'), "}")},
        {"a short list", R"({"features":[1,2]})"},
    };
    // For "a list that never closes", cutting at exactly 5 << 20 bytes drops the closing bracket,
    // and possibly part of the last entry.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        JsonListLayout layout;
        EXPECT_FALSE(locateJsonListInParallel(c.text, "features", layout));
    }
}
