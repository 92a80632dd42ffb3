/*
 * Tests parseJson and its helpers. jsonValueText prints values; parseJson gives a sentence for
 * each kind of bad input; numbers keep their int64, uint64 or double kind and exact value; a lone
 * surrogate escape fails at its own byte; jsonString keeps byte order marks and NUL characters.
 * Every case parses a byte view. Failures surface as JsonParseError, whose message is compared in
 * whole or by its start.
 */
#include "core/json_reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace formloom;

TEST(JsonValueText, PrintsValuesAsTheFieldAppDoes)
{
    const struct {
        const char* json;
        // Integers print bare and doubles always carry a fraction, so 1e2 prints as 100.0. The
        // largest uint64 prints in double form. Strings inside lists and objects print unquoted.
        const char* text;
    } cases[] = {
        {R"("abc")", "abc"},
        {"5", "5"},
        {"2.5", "2.5"},
        {"5.0", "5.0"},
        {"1e2", "100.0"},
        {"true", "true"},
        {"null", "null"},
        {"-7", "-7"},
        {"18446744073709551615", "18446744073709552000.0"},
        {R"([1, "a", [true]])", "[1, a, [true]]"},
        {R"({"k": 1, "m": {"n": null}})", "{k: 1, m: {n: null}}"},
    };
    for (const auto& c : cases) {
        const auto doc = parseJson(QByteArrayView(c.json));
        EXPECT_EQ(jsonValueText(doc).toStdString(), c.text) << c.json;
    }
}

TEST(ParseJson, RejectsBadInputWithClearMessages)
{
    const struct {
        std::string bytes;
        const char* start;
    } cases[] = {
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
            // Only the start is compared here; the full sentences are checked below.
            EXPECT_TRUE(error.message().startsWith(QLatin1String(c.start))) << error.what();
        }
    }
    // Whole sentences: the reader's reason with the byte, or that the text stops early.
    const struct {
        std::string bytes;
        // Byte positions count from 0: in {"a": 1,,} the second comma is byte 8. A text cut short
        // says it ends early, with no position. Control characters are placed by line and column,
        // both counted from 1, so a NUL at byte 8 is column 9. Texts in UTF-16 or UTF-32, with or
        // without a byte order mark, are reported as not UTF-8.
        const char* message;
    } sentences[] = {
        {"not json", "The file is not valid JSON: invalid value at byte 1."},
        {"{\"a\": 1,,}", "The file is not valid JSON: missing a name for object member at byte 8."},
        {"", "The file is not valid JSON: the document is empty at byte 0."},
        {"{\"a\": 1", "The file is not valid JSON: the file ends early."},
        {"{\"a\": [1, ", "The file is not valid JSON: the file ends early."},
        {"{\"a\": \"tex", "The file is not valid JSON: the file ends early."},
        {"{\"a\": 1} 2", "The file is not valid JSON: the document root must not be followed by other values at byte 9."},
        // Control characters, named with their place; texts in other encodings, as such.
        {std::string("{\"a\": 1}\0{\"b\"", 13),
         "The file is not valid JSON: it holds a control character (U+0000) at line 1, column 9."},
        {"{\"title\": \"a\tb\"}", "The file is not valid JSON: it holds a control character (U+0009) at line 1, column 13."},
        {std::string("{\"title\": \"a\0b\"}", 17),
         "The file is not valid JSON: it holds a control character (U+0000) at line 1, column 13."},
        {std::string("\0{\"title\": 1}", 13), "The file is not valid JSON: it holds a control character (U+0000) at line 1, column 1."},
        {"{\n  \"t\u00e9\": \"\u00e9\",\n  \"a\": \x1f\n}",
         "The file is not valid JSON: it holds a control character (U+001F) at line 3, column 8."},
        {"\xff\xfe{\0\"\0a\0\"\0:\0""1\0}\0", "The file is not valid UTF-8 text."},
        {"\xfe\xff\0{\0\"\0a\0\"\0:\0""1\0}", "The file is not valid UTF-8 text."},
        {std::string("{\0\"\0a\0\"\0:\0""1\0}\0", 14), "The file is not valid UTF-8 text."},
        {std::string("\0\0\0{\0\0\0}", 8), "The file is not valid UTF-8 text."},
        {std::string("\xff\xfe\0\0{\0\0\0}\0\0\0", 12), "The file is not valid UTF-8 text."},
    };
    for (const auto& c : sentences) {
        try {
            parseJson(QByteArrayView(c.bytes.data(), static_cast<qsizetype>(c.bytes.size())));
            ADD_FAILURE() << "accepted " << c.bytes;
        } catch (const JsonParseError& error) {
            EXPECT_EQ(error.message().toStdString(), c.message) << c.bytes;
        }
    }
    // Brackets inside strings do not count as nesting.
    const std::string deepText = "\"" + std::string(1000, '[') + "\"";
    // The thousand brackets sit inside one string, so they are text and not nesting.
    EXPECT_NO_THROW(parseJson(QByteArrayView(deepText.data(), static_cast<qsizetype>(deepText.size()))));
}

TEST(JsonMember, NullCountsAsAbsentAndRepeatedKeysKeepTheLast)
{
    // "a" is null and so reads as absent, the same as a missing key. "b" appears twice, and the
    // later value, 2, is the one kept.
    const auto doc = parseJson(QByteArrayView(R"({"a": null, "b": 1, "b": 2})"));
    EXPECT_EQ(jsonMember(doc, "a"), nullptr);
    EXPECT_EQ(jsonMember(doc, "missing"), nullptr);
    ASSERT_NE(jsonMember(doc, "b"), nullptr);
    EXPECT_EQ(jsonMember(doc, "b")->GetInt(), 2);
}

TEST(ParseJson, NumbersKeepTheirTypeAndReadExactly)
{
    // 'i': an integer that fits int64, 'u': one that fits only uint64, 'd': a double.
    const std::string manyZeros = "0." + std::string(400, '0') + "15679666861567966686";
    const struct {
        std::string json;
        char kind;
        // -0 is a double, so its sign survives. The int64 minimum stays an integer. The uint64
        // maximum fits only as unsigned. One past either end becomes a double. 5.0 and 1e2 are
        // doubles even though their values are whole.
        double value;
    } cases[] = {
        {"5", 'i', 5},
        {"-0", 'd', -0.0},
        {"-9223372036854775808", 'i', -9223372036854775808.0},
        {"18446744073709551615", 'u', 18446744073709551615.0},
        {"18446744073709551616", 'd', 18446744073709551616.0},
        {"-9223372036854775809", 'd', -9223372036854775809.0},
        {"5.0", 'd', 5.0},
        {"1e2", 'd', 100.0},
        {"1e-7", 'd', 1e-7},
        {"0.1", 'd', 0.1},
        {"2.220446049250313e-16", 'd', 2.220446049250313e-16},
        {"0.184467440737095516159", 'd', 0.184467440737095516159},
        {"8.98846567431158e307", 'd', 8.98846567431158e307},
        {"4.9e-324", 'd', 4.9e-324},
        {"1.7976931348623157e308", 'd', 1.7976931348623157e308},
        {"0." + std::string(300, '0') + "12", 'd', 1.2e-301},
        // Below the smallest double: zero.
        {"0e100", 'd', 0.0},
        {"1e-400", 'd', 0.0},
        {"128.74836467836484838364836483643636483648e-336", 'd', 0.0},
        {manyZeros, 'd', 0.0},
    };
    for (const auto& c : cases) {
        const auto doc = parseJson(QByteArrayView(c.json.data(), static_cast<qsizetype>(c.json.size())));
        ASSERT_TRUE(doc.IsNumber()) << c.json;
        EXPECT_EQ(doc.IsInt64(), c.kind == 'i') << c.json;
        // A non-negative int64 also counts as a uint64.
        EXPECT_EQ(doc.IsUint64(), c.kind == 'u' || (c.kind == 'i' && doc.GetInt64() >= 0)) << c.json;
        EXPECT_EQ(doc.IsDouble(), c.kind == 'd') << c.json;
        EXPECT_EQ(doc.GetDouble(), c.value) << c.json;
    }
    for (const char* negativeZero : {"-0", "-0.0", "-0e5", "-1e-400"})
        EXPECT_TRUE(std::signbit(parseJson(QByteArrayView(negativeZero)).GetDouble())) << negativeZero;
    EXPECT_FALSE(std::signbit(parseJson(QByteArrayView("0")).GetDouble()));
    // 4294967295 fits an unsigned 32-bit integer.
    EXPECT_TRUE(parseJson(QByteArrayView("[4294967295]"))[0].IsUint());

    // A number beyond the largest double is an error, not infinity. 0.000001e400 is 1e394, so it
    // fails as well.
    for (const char* tooBig : {"1e309", "1.8e308", "-2e308", "[1, 1e99999]", "0.000001e400"}) {
        try {
            parseJson(QByteArrayView(tooBig));
            ADD_FAILURE() << "accepted " << tooBig;
        } catch (const JsonParseError& error) {
            EXPECT_TRUE(error.message().startsWith(QLatin1String("The file is not valid JSON: number too big")))
                << error.what();
        }
    }
}

TEST(ParseJson, RefusesEitherHalfOfASurrogatePairAloneAtItsEscape)
{
    const struct {
        const char* json;
        int at;
    } cases[] = {
        {R"(["\ud800"])", 2},       {R"(["\udc00"])", 2},       {R"(["ab\uDFFFcd"])", 4},
        {R"({"\udc00": 1})", 2},    {R"(["\ud83d\u0041"])", 2}, {R"(["\ud83d\ude00", "\\", "x\ude00"])", 25},
        {R"(["\udc00\ud800"])", 2},
    };
    for (const auto& c : cases) {
        try {
            parseJson(QByteArrayView(c.json));
            ADD_FAILURE() << "accepted " << c.json;
        } catch (const JsonParseError& error) {
            EXPECT_EQ(error.message().toStdString(),
                      "The file is not valid JSON: the surrogate pair in string is invalid at byte " +
                          std::to_string(c.at) + ".")
                << c.json;
        }
    }
    // A whole pair is one character; an escaped backslash before "udc00" is no escape.
    EXPECT_EQ(jsonString(parseJson(QByteArrayView(R"("\ud83d\ude00")"))), QStringLiteral("😀"));
    // The escaped backslash decodes to one backslash, and "udc00" follows it as plain letters.
    EXPECT_EQ(jsonString(parseJson(QByteArrayView(R"("\\udc00")"))), QStringLiteral("\\udc00"));
}

TEST(JsonString, KeepsEveryCharacterIncludingALeadingByteOrderMark)
{
    const struct {
        const char* json;
        std::u16string text;
    } cases[] = {
        {R"("\ufeffT")", u"\ufeffT"},
        {"\"\xEF\xBB\xBFT\"", u"\ufeffT"},
        {R"("\ufeff\ufeff")", u"\ufeff\ufeff"},
        {R"("T\ufeff")", u"T\ufeff"},
        {R"("\u0000x")", std::u16string(u"\0x", 2)},
    };
    // U+FEFF is kept whether it is escaped or written as raw UTF-8 bytes, whether it is at the
    // start or the end, and when it is doubled. An escaped NUL stays a character and does not end
    // the string.
    for (const auto& c : cases) {
        const QString text = jsonString(parseJson(QByteArrayView(c.json)));
        // (QString::fromUtf16 would drop a leading U+FEFF of the expected text too.)
        EXPECT_EQ(text, QString(reinterpret_cast<const QChar*>(c.text.data()), static_cast<qsizetype>(c.text.size())))
            << c.json;
    }
    // A leading U+FEFF in both a key and a value survives printing.
    EXPECT_EQ(jsonValueText(parseJson(QByteArrayView(R"({"\ufeffk": "\ufeffv"})"))),
              QStringLiteral("{\ufeffk: \ufeffv}"));
}
