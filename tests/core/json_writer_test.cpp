#include "core/json_writer.h"

#include <gtest/gtest.h>

#include <limits>

using namespace formloom;

TEST(JsonWriter, IndentedLayoutPutsEachKeyAndElementOnItsOwnLine)
{
    JsonWriter w(JsonWriter::Layout::Indented);
    w.beginObject();
    w.key("a").integer(1);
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
    JsonWriter w;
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
    for (double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                       -std::numeric_limits<double>::infinity()}) {
        JsonWriter w;
        EXPECT_THROW(w.number(bad), JsonWriteError);
    }
}
