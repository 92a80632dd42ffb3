#include "core/json_reader.h"

#include <gtest/gtest.h>

#include <string>

using namespace formloom;

TEST(JsonValueText, PrintsValuesAsTheFieldAppDoes)
{
    const struct { const char* json; const char* text; } cases[] = {
        {R"("abc")", "abc"}, {"5", "5"}, {"2.5", "2.5"}, {"5.0", "5.0"}, {"1e2", "100.0"},
        {"true", "true"}, {"null", "null"}, {"-7", "-7"}, {"18446744073709551615", "18446744073709552000.0"},
        {R"([1, "a", [true]])", "[1, a, [true]]"}, {R"({"k": 1, "m": {"n": null}})", "{k: 1, m: {n: null}}"},
    };
    for (const auto& c : cases) {
        const auto doc = parseJson(QByteArrayView(c.json));
        EXPECT_EQ(jsonValueText(doc).toStdString(), c.text) << c.json;
    }
}

TEST(ParseJson, RejectsBadInputWithClearMessages)
{
    const struct { std::string bytes; const char* start; } cases[] = {
        {"{\"a\": \"\xff\"}", "The file is not valid UTF-8 text."},
        {"not json", "The file is not valid JSON"},
        {"{\"a\": 1", "The file is not valid JSON"},
        {"", "The file is not valid JSON"},
        {std::string(100000, '['), "The file is nested too deeply to be read."},
    };
    for (const auto& c : cases) {
        try {
            parseJson(QByteArrayView(c.bytes.data(), static_cast<qsizetype>(c.bytes.size())));
            ADD_FAILURE() << "accepted " << c.bytes.substr(0, 20);
        } catch (const JsonParseError& error) {
            EXPECT_TRUE(error.message().startsWith(QLatin1String(c.start))) << error.what();
        }
    }
    // Brackets inside strings do not count as nesting.
    const std::string deepText = "\"" + std::string(1000, '[') + "\"";
    EXPECT_NO_THROW(parseJson(QByteArrayView(deepText.data(), static_cast<qsizetype>(deepText.size()))));
}

TEST(JsonMember, NullCountsAsAbsentAndRepeatedKeysKeepTheLast)
{
    const auto doc = parseJson(QByteArrayView(R"({"a": null, "b": 1, "b": 2})"));
    EXPECT_EQ(jsonMember(doc, "a"), nullptr);
    EXPECT_EQ(jsonMember(doc, "missing"), nullptr);
    ASSERT_NE(jsonMember(doc, "b"), nullptr);
    EXPECT_EQ(jsonMember(doc, "b")->GetInt(), 2);
}
