/*
 * Tests JsonWriter, which builds JSON text through chained calls: begin and end calls nest objects
 * and arrays, each object member is a key call followed by one value, and text() returns what is
 * still held. The tests check both layouts, string escaping and the refusal of non-finite numbers.
 * Groups written through valuesSideBySide must read exactly as if written in order, whether the
 * writer keeps everything or hands stretches to a TextSink. They also check continueArray, which
 * goes on in an array opened elsewhere, and positions, which writes flat x,y values as pairs.
 */
#include "core/json_writer.h"

#include "core/text_sink.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

using namespace formloom;

TEST(JsonWriter, IndentedLayoutPutsEachKeyAndElementOnItsOwnLine)
{
    // Indented layout puts two spaces per level and ": " after each key, while empty containers
    // stay "[]" and "{}" on one line.
    JsonWriter w(JsonWriter::Layout::Indented);
    w.beginObject();
    w.key("a").integer(1);
    // number(5.0) writes "5.0", not "5", so whole doubles stay apart from integer() output.
    w.key("list").beginArray().number(5.0).string(u"x").endArray();
    w.key("empty").beginArray().endArray();
    w.key("obj").beginObject().endObject();
    w.key("nested").beginObject().key("n").null().key("b").boolean(false).endObject();
    w.endObject();
    EXPECT_EQ(w.text(), "{\n"
                        "  \"a\": 1,\n"
                        "  \"list\": [\n"
                        "    5.0,\n"
                        "    \"x\"\n"
                        "  ],\n"
                        "  \"empty\": [],\n"
                        "  \"obj\": {},\n"
                        "  \"nested\": {\n"
                        "    \"n\": null,\n"
                        "    \"b\": false\n"
                        "  }\n"
                        "}");
}

TEST(JsonWriter, CompactLayoutHasNoWhiteSpace)
{
    // A writer built with no arguments uses the compact layout.
    JsonWriter w;
    // 1e-7 below 1e-6 gets exponent form with no "+" or padding, while -3 from integer() has no
    // fraction.
    w.beginObject().key("path").string(u"/a b").key("n").beginArray().integer(-3).number(1e-7).endArray().endObject();
    EXPECT_EQ(w.text(), R"({"path":"/a b","n":[-3,1e-7]})");
}

TEST(JsonWriter, EscapesOnlyWhatJsonRequires)
{
    const struct {
        QString in;
        const char* out;
    } cases[] = {
        {QStringLiteral("q\"b\\"), R"("q\"b\\")"},
        {QStringLiteral("\b\t\n\f\r"), R"("\b\t\n\f\r")"},
        {QString::fromUtf16(u"\u0001\u001f"), R"("\u0001\u001f")"},
        {QString::fromUtf16(u"Caf\u00e9 \u6728 \U0001F333 /"), "\"Caf\xc3\xa9 \xe6\x9c\xa8 \xf0\x9f\x8c\xb3 /\""},
        // Lone surrogates have no UTF-8 form; their escapes are refused by strict readers.
        {QString(QChar(0xD800)), "\"\xef\xbf\xbd\""},
        {QString::fromUtf16(u"a\xdc00"
                            u"b\xd83d"),
         "\"a\xef\xbf\xbd"
         "b\xef\xbf\xbd\""},
    };
    for (const auto& c : cases) {
        JsonWriter w;
        w.string(c.in);
        EXPECT_EQ(w.text(), c.out);
    }
}

TEST(JsonWriter, RefusesNumbersWithoutJsonForm)
{
    // NaN and both infinities have no JSON form, so number() throws JsonWriteError instead of
    // writing text.
    for (double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                       -std::numeric_limits<double>::infinity()}) {
        JsonWriter w;
        EXPECT_THROW(w.number(bad), JsonWriteError);
    }
}

namespace {

// Keeps every stretch handed over, the side-by-side ones written in order into one room, as a
// sink that reuses its rooms would.
class KeepingSink final : public TextSink {
public:
    // Keeps a copy of what the writer gathered and empties the writer's string, so the writer goes
    // on from an empty buffer.
    void take(std::string& text) override
    {
        stretches.push_back(text);
        text.clear();
    }
    void takeSideBySide(std::size_t count, const StretchWriter& write) override
    {
        for (std::size_t g = 0; g < count; ++g) {
            // The room is cleared before each group so no text of an earlier group reaches the
            // next.
            room.clear();
            stretches.emplace_back(write(g, room));
        }
    }
    std::vector<std::string> stretches;
    std::string room = "left from before";
};

} // namespace

TEST(JsonWriter, ValuesWrittenSideBySideReadAsThoseWrittenInOrder)
{
    // A list with values before the groups or none, groups of one value or several, nested.
    struct Case {
        // The number of values written before the groups, each with group index -1, so each is
        // [-0.5,v].
        int before;
        std::vector<int> groups; // values in each
    };
    // For {0,{3,1,2}}, there are no leading values and three groups of 3, 1 and 2 values, then
    // [99.5,0]. The commas at each group boundary must match the in-order text.
    const std::vector<Case> cases = {{0, {1}}, {0, {3, 1, 2}}, {2, {1}}, {1, {1, 1, 1, 1, 1}}, {0, {2, 40, 1}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.groups) + " after " + std::to_string(c.before));
        // Each value is a two-element array, so group 2, value 1 is [2.5,1].
        const auto value = [](JsonWriter& w, int g, int v) { w.beginArray().number(g + 0.5).integer(v).endArray(); };
        const auto writeAll = [&](JsonWriter& w, bool sideBySide) {
            w.beginObject().key("head").stringUtf8("h").key("list").beginArray();
            for (int v = 0; v < c.before; ++v)
                value(w, -1, v);
            const auto group = [&](std::size_t g, JsonWriter& into) {
                for (int v = 0; v < c.groups[g]; ++v)
                    value(into, int(g), v);
            };
            if (sideBySide) {
                // valuesSideBySide hands each group index its own writer, and the joined result
                // must equal the in-order text byte for byte.
                w.valuesSideBySide(c.groups.size(), group);
            } else {
                for (std::size_t g = 0; g < c.groups.size(); ++g)
                    group(g, w);
            }
            value(w, 99, 0);
            w.endArray().key("tail").null().endObject();
        };
        JsonWriter inOrder;
        writeAll(inOrder, false);

        JsonWriter joined;
        writeAll(joined, true);
        EXPECT_EQ(joined.text(), inOrder.text());

        // With a sink: the text before the groups, then each group, go to it; the writer keeps
        // only what follows.
        KeepingSink sink;
        // The writer starts its text with "prefix;" and sends stretches to the sink, so it keeps
        // only the text written after the groups.
        JsonWriter sent("prefix;", &sink);
        writeAll(sent, true);
        // There is one stretch for the prefix and everything before the groups, then one stretch
        // for each group.
        ASSERT_EQ(sink.stretches.size(), 1 + c.groups.size());
        EXPECT_EQ(sink.stretches.front().substr(0, 7), "prefix;");
        std::string all;
        for (const std::string& stretch : sink.stretches)
            all += stretch;
        // substr(7) drops the seven characters of "prefix;" so the sink's text plus the writer's
        // rest reads as the in-order text.
        EXPECT_EQ(all.substr(7) + sent.text(), inOrder.text());
        // "head" came before the groups, so it went to the sink and is no longer in the writer.
        EXPECT_EQ(sent.text().find("head"), std::string::npos);

        // Indentation across group boundaries must also match writing in order.
        JsonWriter indented(JsonWriter::Layout::Indented);
        writeAll(indented, true);
        JsonWriter indentedInOrder(JsonWriter::Layout::Indented);
        writeAll(indentedInOrder, false);
        EXPECT_EQ(indented.text(), indentedInOrder.text());
    }
}

TEST(JsonWriter, GoesOnInAListOpenedBefore)
{
    for (std::size_t written : {0, 2}) {
        JsonWriter w;
        // continueArray(n) writes no "[" and puts a comma before the first new element only when n
        // is nonzero, and endArray closes with "]".
        w.continueArray(written).integer(7).beginObject().endObject().endArray();
        EXPECT_EQ(w.text(), written == 0 ? "7,{}]" : ",7,{}]");
    }
}

TEST(JsonWriter, PositionsReadAsTheirNumbersWrittenOneByOne)
{
    // None, one, an odd number left out, and more than one buffer of the longest numbers.
    std::vector<double> longest;
    // There are 150 values, cycling through a tiny exponent, a long plain fraction and -1e20, so
    // every number's text is long.
    for (int i = 0; i < 150; ++i)
        longest.push_back(i % 3 == 0 ? -1.2345678901234567e-300 : i % 3 == 1 ? -0.0000012345678901234567 : -1e20);
    const std::vector<std::vector<double>> cases = {{}, {1.0, -2.5}, {3.0, 4.0, 5.0}, longest};
    for (const auto layout : {JsonWriter::Layout::Compact, JsonWriter::Layout::Indented}) {
        for (const std::vector<double>& xy : cases) {
            JsonWriter oneByOne(layout);
            JsonWriter atOnce(layout);
            for (JsonWriter* w : {&oneByOne, &atOnce})
                w->beginArray().integer(1);
            oneByOne.beginArray();
            // An odd last value has no partner and is left out, so {3,4,5} gives [[3.0,4.0]].
            for (std::size_t i = 0; i + 1 < xy.size(); i += 2)
                oneByOne.beginArray().number(xy[i]).number(xy[i + 1]).endArray();
            oneByOne.endArray();
            atOnce.positions(xy);
            for (JsonWriter* w : {&oneByOne, &atOnce})
                w->null().endArray();
            EXPECT_EQ(atOnce.text(), oneByOne.text());
        }
    }
    JsonWriter w;
    // The infinity is the y of the second pair, so positions throws even though three values
    // before it are finite.
    EXPECT_THROW(w.positions(std::vector<double>{1.0, 2.0, 3.0, std::numeric_limits<double>::infinity()}),
                 JsonWriteError);
}
