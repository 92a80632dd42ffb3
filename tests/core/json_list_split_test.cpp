/*
 * Checks SplitJsonObject against a whole-text parseJson. It cuts an object's named list into runs
 * of entries, and those runs must hold the same entries and root members as a whole parse, and
 * fail with the same message. dataFile builds the texts. listText joins the runs into one compact
 * array text so the two results compare as strings. parseFailure returns the message from either
 * reader, or a "no failure" marker.
 */
#include "core/json_list_split.h"

#include "core/decoded_json.h"
#include "core/json_reader.h"

#include <gtest/gtest.h>

#include <string>

using namespace formloom;

namespace {

// A data file with `count` features of varied content: escapes, brackets and commas inside
// strings, nesting, white space between tokens.
std::string dataFile(int count, const std::string& extraEntry = {})
{
    // Members sit both before and after the list. "tail" holds a nested "features" key that must
    // not be taken for the list.
    std::string text = "{ \"type\" : \"OrvantisFeatureCollection\", \"extent\":[0,1,2,3],\n \"features\" : [\n";
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            text += i % 3 == 0 ? " ,\n" : ",";
        // The "t" string holds an escaped quote, a bracket, a brace, a comma and an escaped
        // backslash. These characters sit inside a string and must not count as structure.
        text += "{\"id\":" + std::to_string(i) + ",\"geometry\":{\"type\":\"Point\",\"coordinates\":[" +
                std::to_string(i) + ".5, -1e-3]},\"attributes\":{\"t\":\"a\\\"],{\\\\ " + std::to_string(i) +
                "\",\"n\":null,\"l\":[[1],{\"x\":[]}]}}";
    }
    // extraEntry goes after the last entry and before the closing bracket, so a case can add a
    // trailing comma or a bad entry.
    text += extraEntry + "\n ], \"tail\": {\"features\": [1]} }";
    return text;
}

// The entries of the list as one compact text, and the other members.
std::string listText(const std::vector<const rapidjson::Value*>& runs)
{
    JsonWriter out;
    out.beginArray();
    // Runs are joined in order, so the text matches the whole list only if the runs cover it with
    // no gap and no overlap.
    for (const rapidjson::Value* run : runs) {
        for (const rapidjson::Value& entry : run->GetArray())
            writeDecodedJson(out, entry);
    }
    out.endArray();
    return out.takeText();
}

std::string parseFailure(const std::string& text, bool split)
{
    const QByteArrayView bytes(text.data(), static_cast<qsizetype>(text.size()));
    try {
        if (split)
            SplitJsonObject(bytes, "features");
        else
            parseJson(bytes);
    } catch (const JsonParseError& error) {
        return error.message().toStdString();
    }
    return "no failure";
}

} // namespace

TEST(SplitJsonObject, GivesWhatParsingTheWholeTextGives)
{
    // The counts sit on either side of 4096 entries.
    for (int count : {0, 3, 4095, 4096, 6000}) {
        SCOPED_TRACE(count);
        const std::string text = dataFile(count);
        const QByteArrayView bytes(text.data(), static_cast<qsizetype>(text.size()));
        const rapidjson::Document whole = parseJson(bytes);
        const SplitJsonObject split(bytes, "features");
        EXPECT_EQ(listText(split.listRuns()), listText({jsonMember(whole, "features")}));
        // For these counts, the list comes back in more than one run exactly when it has 4096
        // entries or more.
        EXPECT_EQ(split.listRuns().size() > 1, count >= 4096);
        ASSERT_TRUE(split.root().IsObject());
        for (const char* key : {"type", "extent", "tail"}) {
            JsonWriter a, b;
            writeDecodedJson(a, *jsonMember(split.root(), key));
            writeDecodedJson(b, *jsonMember(whole, key));
            EXPECT_EQ(a.text(), b.text()) << key;
        }
    }
}

TEST(SplitJsonObject, FailsAsParsingTheWholeTextFails)
{
    std::string deep = "{\"a\":";
    // One entry is nested 300 brackets deep.
    for (int i = 0; i < 300; ++i)
        deep += '[';
    const std::string cases[] = {
        dataFile(5000, ","),                 // a trailing comma in the list
        dataFile(5000, ",{\"x\":\"\xFF\"}"), // bad UTF-8 in an entry
        dataFile(5000, "," + deep),          // an entry nested too deeply
        dataFile(5000) + " x",               // text after the object
    };
    for (const std::string& text : cases) {
        const std::string expected = parseFailure(text, false);
        // Each case must really fail. Otherwise two "no failure" results would compare equal and
        // pass.
        EXPECT_NE(expected, "no failure");
        EXPECT_EQ(parseFailure(text, true), expected);
    }

    // A repeated list key or one written with an escape is read as a whole parse reads it.
    std::string repeated = dataFile(5000);
    // Inserting at index 1, right after the opening brace, puts an earlier "features":[7] before
    // the real list. The split must take the list the whole parse keeps.
    repeated.insert(1, "\"features\":[7],");
    std::string escaped = dataFile(5000);
    escaped.replace(escaped.find("\"features\""), 10, "\"f\\u0065atures\"");
    const std::string list = "[" + dataFile(5000) + "]";
    // An array at the root, with no object around the list, still parses and comes back as an
    // array root.
    EXPECT_TRUE(SplitJsonObject(QByteArrayView(list.data(), qsizetype(list.size())), "features").root().IsArray());
    for (const std::string& text : {repeated, escaped}) {
        const QByteArrayView bytes(text.data(), static_cast<qsizetype>(text.size()));
        const rapidjson::Document whole = parseJson(bytes);
        EXPECT_EQ(listText(SplitJsonObject(bytes, "features").listRuns()), listText({jsonMember(whole, "features")}));
    }
}
