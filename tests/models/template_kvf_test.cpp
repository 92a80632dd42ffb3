/*
 * Tests how templates are read from and written to the KVF file format: readTemplateKvf turns
 * bytes and a fixed current time into a TemplateModel tree of features, sections and fields, and
 * writeTemplateKvf turns that tree back into indented JSON text. The helpers in the anonymous
 * namespace wrap both entry points and flatten results into comma- or pipe-joined strings, so each
 * table-driven case compares a single line of text. goldenModel and the golden fixture describe
 * the same template, so writing, reading and rewriting are all checked byte for byte. The
 * remaining cases cover legacy layouts, default values, lenient conversion of wrongly typed values
 * and the error messages for corrupt input.
 */
#include "models/template_kvf.h"
#include "support/template_builders.h"

#include "core/json_reader.h"
#include "core/json_writer.h"
#include "core/number_format.h"
#include "models/template_format_error.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string_view>
#include <type_traits>

using namespace std::literals;

using namespace formloom;

using formloom::test::field;

namespace {

// Every read in this file is given this clock, so a missing or unreadable timestamp falls back to
// a known value that expected text can spell out; its written form ends in Z, so it is held as
// UTC.
const DateTime kNow = DateTime::fromMicroseconds(1'700'000'000'123'000, true); // 2023-11-14T22:13:20.123Z

// Parses a whole template from a NUL-terminated JSON literal; any format error propagates as an
// exception to the calling test.
TemplateModelPtr read(const char* json)
{
    return readTemplateKvf(QByteArrayView(json), kNow);
}

// Reads a single field object with no template around it, so field-level conversions can be
// checked on their own; parse errors from parseJson propagate.
TemplateFieldPtr readField(const char* json)
{
    const rapidjson::Document doc = parseJson(QByteArrayView(json));
    return TemplateFieldModel::fromJson(doc);
}

// Converts the writer's bytes to std::string so a failed EXPECT_EQ prints readable text and find()
// can search for fragments.
std::string written(const TemplateModel& model)
{
    return writeTemplateKvf(model).toStdString();
}

// Joins the feature ids in model order; both an empty feature list and a single feature with an
// empty id give "", which is why the {"id": ""} case expects an empty string.
QString featureIds(const TemplateModel& model)
{
    QStringList ids;
    for (const TemplateFeaturePtr& feature : model.features)
        ids << feature->id;
    return ids.join(u',');
}

// Uses jsonValue, the same names the writer emits, so expected geometry lists read like file text.
QString geometryTexts(const TemplateModel& model)
{
    QStringList texts;
    for (TemplateGeometryType type : model.includedGeometryTypes)
        texts << jsonValue(type);
    return texts.join(u',');
}

// Each argument goes through QString::fromUtf8, so the tables can use plain literals for fieldId,
// operator and value.
FieldRuleConditionPtr condition(const char* fieldId, const char* op, const char* value)
{
    return std::make_shared<FieldRuleCondition>(
        FieldRuleCondition{QString::fromUtf8(fieldId), QString::fromUtf8(op), QString::fromUtf8(value)});
}

// allowedOptions stays empty here; callers that need it set it on the returned group afterwards.
FieldRuleGroupPtr group(RuleLogic logic, RuleAction action, std::vector<FieldRuleConditionPtr> conditions)
{
    auto g = std::make_shared<FieldRuleGroup>();
    g->logic = logic;
    g->action = action;
    g->conditions = std::move(conditions);
    return g;
}

// The template of tests/fixtures/kvf/golden.kvf, built in code.
TemplateModel goldenModel()
{
    // WritesTheGoldenTextByteForByte compares this model with the fixture exactly, so any change
    // here must also be made in the fixture file.
    TemplateModel model;
    model.id = QStringLiteral("tree_survey");
    // The quotes must come out escaped, while the non-ASCII characters are written as raw UTF-8,
    // following StringsEscapedOnlyWhereJsonRequires.
    model.title = QStringLiteral("Tree \"Survey\" – Café");
    model.description = QStringLiteral("Line 1\nLine 2\t✓ \\ \u0001");
    model.version = QStringLiteral("1.2.0");
    model.author = QStringLiteral("Field Team");
    // Parsed without a zone, so the value stays local; the read-back test asserts it is not UTC.
    model.createdAt = *DateTime::parse(u"2024-05-01T10:20:30");
    // Six fractional digits and a Z, which the read-back test expects to find unchanged in
    // toIso8601.
    model.modifiedAt = *DateTime::parse(u"2024-06-02T08:09:10.123456Z");
    model.includedGeometryTypes = {TemplateGeometryType::point, TemplateGeometryType::line};

    auto groupField = field("group", "Group", TemplateFieldType::dropdown);
    groupField->options = {QStringLiteral("broadleaf"), QStringLiteral("conifer")};

    auto species = field("species", "Species", TemplateFieldType::dropdown);
    species->isRequired = true;
    // A message of spaces only is trimmed to empty when written, so the writer falls back to the
    // label plus " is required."; reading the fixture back therefore gives "Species is required.".
    species->requiredMessage = QStringLiteral("  ");
    species->defaultValue = QStringLiteral("Oak");
    species->options = {QStringLiteral("Oak"), QStringLiteral("Pine")};
    species->dependsOnFieldId = QStringLiteral("group");
    // Each option of this dropdown names the option of the parent field "group" under which it is
    // offered.
    species->optionParentValues.insert(QStringLiteral("Oak"), QStringLiteral("broadleaf"));
    species->optionParentValues.insert(QStringLiteral("Pine"), QStringLiteral("conifer"));
    species->hint = QStringLiteral("Pick one");
    // A lone show group is also mirrored into visibleWhen on write; on read, visibleWhen is
    // ignored once rules yield a group, so the field still has exactly one rule.
    species->rules = {group(RuleLogic::all, RuleAction::show, {condition("group", "isNotEmpty", "")})};

    auto height = field("height", "Height (m)", TemplateFieldType::decimal);
    height->helperText = QStringLiteral("Measured at breast height");
    // A tiny limit checks the number format: the fixture holds it so that reading it back compares
    // equal to 1e-7 exactly.
    height->minimum = 1e-7;
    height->maximum = 5.0;
    // A filterOptions group with no conditions; its allowedOptions are written and read back as a
    // and b.
    auto filter = group(RuleLogic::any, RuleAction::filterOptions, {});
    filter->allowedOptions = {QStringLiteral("a"), QStringLiteral("b")};
    height->rules = {filter};

    auto notes = field("notes", "Notes", TemplateFieldType::text);
    notes->isRequired = true;
    notes->readOnly = true;
    notes->visible = false;
    // Leading and trailing spaces are trimmed when written, unlike the label in the message
    // fallback.
    notes->requiredMessage = QStringLiteral(" Tell us more ");
    notes->defaultValue = QStringLiteral("n/a");
    notes->minimumLength = 5;
    notes->maximumLength = 200;
    // Trimmed on write as well, so the read-back test expects the pattern without its outer
    // spaces.
    notes->pattern = QStringLiteral(" ^\\d+$ ");
    auto hide = group(RuleLogic::any, RuleAction::hide,
                      {condition("healthy", "equals", "Yes"), condition("height", "greaterThan", "30")});
    // Allowed options are kept under other actions but not written.
    hide->allowedOptions = {QStringLiteral("ignored")};
    // A makeRequired group with no conditions still survives the round trip as the second rule.
    notes->rules = {hide, group(RuleLogic::all, RuleAction::makeRequired, {})};

    auto healthy = field("healthy", "Healthy", TemplateFieldType::checkbox);
    // Checkbox defaults are read back only as Yes or No, so this value stays "No".
    healthy->defaultValue = QStringLiteral("No");

    auto general = std::make_shared<TemplateSectionModel>();
    general->id = QStringLiteral("general");
    general->title = QStringLiteral("General");
    // Only the first section is the default; the read-back test checks that the second is not.
    general->isDefault = true;
    general->fields = {groupField, species, height, notes, healthy};

    auto extra = std::make_shared<TemplateSectionModel>();
    extra->id = QStringLiteral("extra");
    extra->title = QStringLiteral("Extra");
    // A section with no fields checks that an empty fields list is written and read.
    extra->description = QStringLiteral("Optional details");

    auto trees = std::make_shared<TemplateFeatureModel>();
    trees->id = QStringLiteral("trees");
    trees->title = QStringLiteral("Trees");
    trees->description = QStringLiteral("Single trees");
    trees->sections = {general, extra};

    auto roads = std::make_shared<TemplateFeatureModel>();
    roads->id = QStringLiteral("roads");
    roads->title = QStringLiteral("Roads");
    // A feature with no sections and a line geometry, listed after trees so feature order is
    // checked too.
    roads->geometryType = TemplateGeometryType::line;

    // includedGeometryTypes was set explicitly above rather than derived, and its order (point,
    // line) must match the fixture.
    model.features = {trees, roads};
    return model;
}

QByteArray goldenBytes()
{
    // An empty or unreadable fixture fails here, and every comparison against it then fails as
    // well.
    const QByteArray bytes = test::readFile(test::fixturePath(QStringLiteral("kvf/golden.kvf")));
    EXPECT_FALSE(bytes.isEmpty());
    return bytes;
}

} // namespace

// Both sides are compared as std::string so a mismatch prints the differing text.
TEST(TemplateKvf, WritesTheGoldenTextByteForByte)
{
    EXPECT_EQ(written(goldenModel()), goldenBytes().toStdString());
}

// Reading the fixture and writing it again must reproduce the same bytes; the checks below focus
// on values whose read form differs from goldenModel, such as the required message filled in by
// fallback and the trimmed pattern.
TEST(TemplateKvf, GoldenTextReadsBackIntoTheSameTemplate)
{
    const TemplateModelPtr model = readTemplateKvf(goldenBytes(), kNow);
    EXPECT_EQ(written(*model), goldenBytes().toStdString());

    EXPECT_EQ(model->title, QStringLiteral("Tree \"Survey\" – Café"));
    EXPECT_FALSE(model->createdAt.isUtc()) << "a time without zone stays local";
    EXPECT_EQ(model->modifiedAt.toIso8601(), QStringLiteral("2024-06-02T08:09:10.123456Z"));
    ASSERT_EQ(model->features.size(), 2u);
    const TemplateSectionPtr general = model->features[0]->sections[0];
    EXPECT_TRUE(general->isDefault);
    EXPECT_FALSE(model->features[0]->sections[1]->isDefault);
    ASSERT_EQ(general->fields.size(), 5u);

    const TemplateFieldPtr species = general->fields[1];
    EXPECT_EQ(species->rules.size(), 1u) << "visibleWhen is ignored beside rules";
    EXPECT_EQ(species->requiredMessage, QStringLiteral("Species is required."));
    EXPECT_EQ(species->dependsOnFieldId, QStringLiteral("group"));
    EXPECT_EQ(species->optionParentValues.value(QStringLiteral("Pine")), QStringLiteral("conifer"));

    const TemplateFieldPtr height = general->fields[2];
    EXPECT_EQ(height->minimum, 1e-7);
    EXPECT_EQ(height->maximum, 5.0);
    EXPECT_EQ(height->rules[0]->allowedOptions, QStringList({QStringLiteral("a"), QStringLiteral("b")}));

    const TemplateFieldPtr notes = general->fields[3];
    EXPECT_TRUE(notes->isRequired);
    EXPECT_TRUE(notes->readOnly);
    EXPECT_FALSE(notes->visible);
    EXPECT_EQ(notes->minimumLength, 5);
    EXPECT_EQ(notes->maximumLength, 200);
    EXPECT_EQ(notes->pattern, QStringLiteral("^\\d+$"));
    EXPECT_EQ(notes->rules[1]->action, RuleAction::makeRequired);
    EXPECT_EQ(general->fields[4]->defaultValue, QStringLiteral("No"));
    // The "group" field was given no default, so after a round trip it must still have none rather
    // than an empty text.
    EXPECT_EQ(general->fields[0]->defaultValue, std::nullopt);
}

// A default-constructed model shows the fixed header key order, the two-space indentation and
// empty arrays written inline as []; both timestamps are set to kNow so the expected text is
// constant.
TEST(TemplateKvf, EmptyTemplateWritesEmptyListsInline)
{
    TemplateModel model;
    model.createdAt = kNow;
    model.modifiedAt = kNow;
    EXPECT_EQ(written(model), "{\n"
                              "  \"fileType\": \"OrvantisTemplate\",\n"
                              "  \"signature\": \"KVF\",\n"
                              "  \"schemaVersion\": 2,\n"
                              "  \"minimumAppVersion\": \"1.0.0\",\n"
                              "  \"templateVersion\": \"1.0.0\",\n"
                              "  \"id\": \"\",\n"
                              "  \"title\": \"\",\n"
                              "  \"description\": \"\",\n"
                              "  \"author\": \"Lumecarta One - Formloom\",\n"
                              "  \"createdWith\": \"Lumecarta One - Formloom 1.0\",\n"
                              "  \"createdAt\": \"2023-11-14T22:13:20.123Z\",\n"
                              "  \"modifiedAt\": \"2023-11-14T22:13:20.123Z\",\n"
                              "  \"includedGeometryTypes\": [],\n"
                              "  \"features\": []\n"
                              "}");
}

// Both keys absent or both null count as unsigned and are accepted; once either is present, both
// must hold the exact, case-sensitive values with no padding, and a null or non-string signature
// is rejected.
TEST(TemplateKvf, SignatureMustBeCompleteWhenPresent)
{
    const struct {
        const char* json;
        bool accepted;
    } cases[] = {
        {R"({})", true},
        {R"({"fileType": "OrvantisTemplate", "signature": "KVF"})", true},
        {R"({"fileType": null, "signature": null})", true},
        {R"({"fileType": "OrvantisTemplate"})", false},
        {R"({"signature": "KVF"})", false},
        {R"({"fileType": "OtherTemplate", "signature": "KVF"})", false},
        {R"({"fileType": "OrvantisTemplate", "signature": "kvf"})", false},
        {R"({"fileType": "OrvantisTemplate ", "signature": "KVF"})", false},
        {R"({"fileType": "OrvantisTemplate", "signature": null})", false},
        {R"({"fileType": "OrvantisTemplate", "signature": ["KVF"]})", false},
    };
    // Accepted rows only have to not throw; rejected rows must throw TemplateFormatError with
    // exactly this message, and any other exception type escapes and fails the test.
    for (const auto& c : cases) {
        if (c.accepted) {
            EXPECT_NO_THROW(read(c.json)) << c.json;
            continue;
        }
        try {
            read(c.json);
            // Reached only when read returned instead of throwing.
            ADD_FAILURE() << "accepted " << c.json;
        } catch (const TemplateFormatError& error) {
            EXPECT_EQ(error.message(), QStringLiteral("This file is not a valid Orvantis Template (.kvf)."));
        }
    }
}

// The rows show features taking precedence over templates, featureTemplates over templates, and
// templates over surveyTemplates; a null value moves on to the next key, an empty list is used as
// is, and entries that are not objects are dropped. A present key whose value is not a list
// triggers the single-feature fallback, whose id comes from featureId, then the template id, then
// "feature_1"; a numeric id such as 7 is turned into text.
TEST(TemplateKvf, FeatureListKeysInPrecedenceWithSingleFeatureFallback)
{
    const struct {
        const char* json;
        const char* ids;
    } cases[] = {
        {R"({"features": [{"id": "a"}, {"id": "b"}], "templates": [{"id": "t"}]})", "a,b"},
        {R"({"features": null, "templates": [{"id": "a"}, {"id": "b"}]})", "a,b"},
        {R"({"features": [], "templates": [{"id": "t"}], "sections": []})", ""},
        {R"({"featureTemplates": [{"id": "f"}], "templates": [{"id": "t"}]})", "f"},
        {R"({"templates": [{"id": "t"}], "surveyTemplates": [{"id": "s"}]})", "t"},
        {R"({"surveyTemplates": [{"id": "s"}, 5, "x", null, [], {"id": "s2"}]})", "s,s2"},
        // A present key whose value is not a list ends the search.
        {R"({"features": "none", "templates": [{"id": "t"}]})", "feature_1"},
        {R"({"features": {"id": "o"}, "id": "tpl"})", "tpl"},
        {R"({"featureId": "own", "id": "tpl"})", "own"},
        {R"({"featureId": null, "id": 7})", "7"},
        {R"({"id": ""})", ""},
    };
    // Each row is compared as one joined string, so both order and count of features are checked.
    for (const auto& c : cases)
        EXPECT_EQ(featureIds(*read(c.json)).toStdString(), c.ids) << c.json;
}

// The older single-feature layout keeps sections at the top level with featureTitle and
// geometryType beside them; the non-object section entry 3 is dropped, "yesNo" becomes checkbox
// with its default turned into "Yes", and the geometry list is derived from the one feature.
TEST(TemplateKvf, LegacySingleFeatureLayouts)
{
    const TemplateModelPtr trees = read(R"({"title": "Survey", "featureTitle": "Trees", "geometryType": "line",
        "sections": [{"id": "s", "fields": [{"id": "f", "type": "yesNo", "defaultValue": "yes"}]}, 3]})");
    ASSERT_EQ(trees->features.size(), 1u);
    const TemplateFeaturePtr feature = trees->features[0];
    EXPECT_EQ(feature->id, QStringLiteral("feature_1"));
    EXPECT_EQ(feature->title, QStringLiteral("Trees"));
    EXPECT_EQ(feature->description, QString());
    EXPECT_EQ(feature->geometryType, TemplateGeometryType::line);
    ASSERT_EQ(feature->sections.size(), 1u);
    EXPECT_EQ(feature->sections[0]->fields[0]->type, TemplateFieldType::checkbox);
    EXPECT_EQ(feature->sections[0]->fields[0]->defaultValue, QStringLiteral("Yes"));
    EXPECT_EQ(geometryTexts(*trees), QStringLiteral("line"));
    EXPECT_EQ(trees->title, QStringLiteral("Survey"));

    // Without featureTitle, the feature takes the template title; a sections value that is not a
    // list gives no sections, and the geometry defaults to point.
    const TemplateModelPtr plain = read(R"({"title": "Survey", "featureDescription": "Old", "sections": "x"})");
    EXPECT_EQ(plain->features[0]->title, QStringLiteral("Survey"));
    EXPECT_EQ(plain->features[0]->description, QStringLiteral("Old"));
    EXPECT_EQ(plain->features[0]->geometryType, TemplateGeometryType::point);
    EXPECT_TRUE(plain->features[0]->sections.empty());
    // With no title at all, the feature title falls back to "Feature".
    EXPECT_EQ(read("{}")->features[0]->title, QStringLiteral("Feature"));

    // An older file is written back in the current layout.
    const std::string text = written(*trees);
    // The current layout writes a features array whose entries carry both title and name with the
    // same text, and the legacy keys are not written at all.
    EXPECT_NE(text.find("\"features\": [\n    {\n      \"id\": \"feature_1\",\n      \"title\": \"Trees\",\n"
                        "      \"name\": \"Trees\""),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("featureTitle"), std::string::npos);
}

// A file list is kept in first-seen order with repeats dropped; in the second row the number 4
// comes out as point. An empty or non-list value derives the list from the features in order, a
// feature without geometryType contributing point, and no features gives an empty list.
TEST(TemplateKvf, IncludedGeometryTypesKeepFileOrderOrFollowFeatures)
{
    const struct {
        const char* json;
        const char* types;
    } cases[] = {
        {R"({"includedGeometryTypes": ["line", "point", "line", "square"], "features": []})", "line,point"},
        {R"({"includedGeometryTypes": ["polygon", 4], "features": []})", "polygon,point"},
        {R"({"features": [{"geometryType": "polygon"}, {"geometryType": "line"}, {"geometryType": "polygon"}]})",
         "polygon,line"},
        {R"({"includedGeometryTypes": [], "features": [{"geometryType": "line"}]})", "line"},
        {R"({"includedGeometryTypes": "line", "features": [{}]})", "point"},
        {R"({"features": []})", ""},
    };
    for (const auto& c : cases) {
        const TemplateModelPtr model = read(c.json);
        EXPECT_EQ(geometryTexts(*model).toStdString(), c.types) << c.json;
    }
    // Non-empty arrays are written across several lines, with items indented four spaces inside
    // the two-space object.
    const std::string text = written(*read(cases[0].json));
    EXPECT_NE(text.find("\"includedGeometryTypes\": [\n    \"line\",\n    \"point\"\n  ]"), std::string::npos);
}

// Integers and integer strings, padding included, are read as they stand, while missing, null,
// fractional (even 3.0), exponent, boolean, non-numeric or int64-overflowing values read as 2; on
// write, anything below 2 is replaced by 2, so 1, 0 and -4 become 2.
TEST(TemplateKvf, SchemaVersionsReadAndWrittenBack)
{
    const struct {
        const char* value;
        std::int64_t read;
        std::int64_t written;
    } cases[] = {
        {nullptr, 2, 2},
        {"null", 2, 2},
        {"1", 1, 2},
        {"2", 2, 2},
        {"3", 3, 3},
        {R"("3")", 3, 3},
        {"5", 5, 5},
        {R"(" 7 ")", 7, 7},
        {"2.5", 2, 2},
        {"3.0", 2, 2},
        {"0", 0, 2},
        {"-4", -4, 2},
        {R"("abc")", 2, 2},
        {"true", 2, 2},
        {"1e3", 2, 2},
        {"99999999999999999999", 2, 2},
        {"9007199254740993", 9007199254740993, 9007199254740993},
    };
    // The last row lies above 2^53, where a double cannot hold it (it would round to ...992), so
    // it only passes if the integer is read without going through a double.
    for (const auto& c : cases) {
        // A null value means the schemaVersion key is left out entirely, unlike the "null" row,
        // which writes a JSON null.
        const std::string json = c.value ? std::string(R"({"features": [], "schemaVersion": )") + c.value + "}"
                                         : std::string(R"({"features": []})");
        const TemplateModelPtr model = read(json.c_str());
        EXPECT_EQ(model->schemaVersion, c.read) << json;
        // The trailing comma in the search text stops "2" from matching the start of a longer
        // number such as 20.
        const std::string expected = "\"schemaVersion\": " + std::to_string(c.written) + ",";
        EXPECT_NE(written(*model).find(expected), std::string::npos) << json;
    }
}

// With only an empty feature list, the header texts take their defaults and both timestamps take
// the given clock.
TEST(TemplateKvf, TemplateTextsAndTheirDefaults)
{
    const TemplateModelPtr defaults = read(R"({"features": []})");
    EXPECT_EQ(defaults->version, QStringLiteral("1.0.0"));
    EXPECT_EQ(defaults->author, QStringLiteral("Lumecarta One - Formloom"));
    EXPECT_EQ(defaults->minimumAppVersion, QStringLiteral("1.0.0"));
    EXPECT_EQ(defaults->createdWith, QStringLiteral("Lumecarta One - Formloom 1.0"));
    EXPECT_EQ(defaults->createdAt, kNow);
    EXPECT_EQ(defaults->modifiedAt, kNow);

    // Non-string values are turned into their JSON text (12, false, 3.5); templateVersion fills
    // model.version; an empty author stays empty instead of taking the default.
    const TemplateModelPtr given = read(R"({"features": [], "id": "Not Normalised!", "title": 12, "description": false,
        "templateVersion": 3.5, "author": "", "minimumAppVersion": "2.0", "createdWith": "Other 9"})");
    EXPECT_EQ(given->id, QStringLiteral("Not Normalised!")) << "ids stay as stored";
    EXPECT_EQ(given->title, QStringLiteral("12"));
    EXPECT_EQ(given->description, QStringLiteral("false"));
    EXPECT_EQ(given->version, QStringLiteral("3.5"));
    EXPECT_EQ(given->author, QString());
    EXPECT_EQ(given->minimumAppVersion, QStringLiteral("2.0"));
    EXPECT_EQ(given->createdWith, QStringLiteral("Other 9"));
}

// Written times always have at least three fractional digits and keep six when the input had more;
// offsets are converted to UTC with Z (12:20:30+02:00 gives 10:20:30Z, and 10:20:30-0130 gives
// 11:50:30Z), while a time without a zone or a bare date stays local with no Z.
TEST(TemplateKvf, DateTimeFormsReadAndWritten)
{
    const struct {
        const char* value;
        const char* written;
    } cases[] = {
        {R"("2024-05-01T10:20:30.000Z")", "2024-05-01T10:20:30.000Z"},
        {R"("2024-05-01T10:20:30Z")", "2024-05-01T10:20:30.000Z"},
        {R"("2024-05-01T10:20:30.123456Z")", "2024-05-01T10:20:30.123456Z"},
        {R"("2024-05-01T10:20:30.120")", "2024-05-01T10:20:30.120"},
        {R"("2024-05-01T10:20:30.000100")", "2024-05-01T10:20:30.000100"},
        {R"("2024-05-01")", "2024-05-01T00:00:00.000"},
        {R"("2024-05-01T12:20:30+02:00")", "2024-05-01T10:20:30.000Z"},
        {R"("2024-05-01T10:20:30-0130")", "2024-05-01T11:50:30.000Z"},
        {R"("+012345-01-01T00:00:00Z")", "+012345-01-01T00:00:00.000Z"},
        {"20240501", "2024-05-01T00:00:00.000"},
        // Missing or unreadable: the current time in UTC.
        {"null", "2023-11-14T22:13:20.123Z"},
        {R"("yesterday")", "2023-11-14T22:13:20.123Z"},
        {R"("")", "2023-11-14T22:13:20.123Z"},
        {"5", "2023-11-14T22:13:20.123Z"},
        {"{}", "2023-11-14T22:13:20.123Z"},
    };
    // Each value is checked twice: as the parsed time's ISO form and as the exact text the writer
    // emits for createdAt.
    for (const auto& c : cases) {
        const std::string json = std::string(R"({"features": [], "createdAt": )") + c.value + "}";
        const TemplateModelPtr model = read(json.c_str());
        EXPECT_EQ(model->createdAt.toIso8601().toStdString(), c.written) << json;
        EXPECT_NE(written(*model).find(std::string("\"createdAt\": \"") + c.written + "\""), std::string::npos);
    }
}

TEST(TemplateKvf, StringsEscapedOnlyWhereJsonRequires)
{
    const struct {
        std::u16string_view text;
        const char* json;
    } cases[] = {
        {u"plain", R"("plain")"},
        {u"say \"hi\"", R"("say \"hi\"")"},
        {u"back\\slash", R"("back\\slash")"},
        {u"a/b", R"("a/b")"},
        {u"line\nbreak\r\ttab", R"("line\nbreak\r\ttab")"},
        {u"\b\f", R"("\b\f")"},
        {u"\u0001\u001f", R"("\u0001\u001f")"},
        {u"nul\u0000end"sv, R"("nul\u0000end")"},
        {u"\u007f", "\"\x7f\""},
        {u"Café – 日本 😀", "\"Café – 日本 😀\""},
        {u"\u2028\u2029\u00a0", "\"\u2028\u2029\u00a0\""},
        {u"\ufeffT", "\"\ufeffT\""},
        {u"\ufeff\ufeff", "\"\ufeff\ufeff\""},
    };
    for (const auto& c : cases) {
        // Not QString::fromUtf16, which drops a leading U+FEFF.
        const QString text(reinterpret_cast<const QChar*>(c.text.data()), static_cast<qsizetype>(c.text.size()));
        TemplateModel model;
        model.title = text;
        const std::string out = written(model);
        // The title line must end in ",\n", which proves the escaped value ends exactly where
        // expected.
        EXPECT_NE(out.find(std::string("\"title\": ") + c.json + ",\n"), std::string::npos) << c.json;
        // Reading the output back must give the identical QString, so a leading U+FEFF inside the
        // string value has to survive parsing too.
        EXPECT_EQ(readTemplateKvf(QByteArrayView(out.data(), static_cast<qsizetype>(out.size())), kNow)->title, text)
            << c.json;
    }
}

// Validators are applied in list order, so a later min replaces an earlier one and a later
// unreadable value clears it; min and max accept padded or leading-dot number texts, NaN and
// Infinity texts, with 1e999 becoming Infinity, whereas lengths accept only integers. Unknown or
// miscased types, entries that are not objects and a validators value that is not a list are
// ignored.
TEST(TemplateKvf, ValidatorsReadInOrderWithoutTouchingRequired)
{
    // Each row: the validators list, then message|minimum|maximum|minLength|maxLength|pattern.
    const struct {
        const char* validators;
        const char* summary;
    } cases[] = {
        {R"([{"type": "required", "message": "Say it"}])", "Say it|-|-|-|-|"},
        {R"([{"type": "required"}])", "|-|-|-|-|"},
        {R"([{"type": "required", "message": 5}])", "5|-|-|-|-|"},
        {R"([{"type": "min", "value": 5}, {"type": "max", "value": "7.25"}])", "|5.0|7.25|-|-|"},
        {R"([{"type": "min", "value": " 2.5 "}, {"type": "max", "value": ".5"}])", "|2.5|0.5|-|-|"},
        {R"([{"type": "min", "value": 1}, {"type": "min", "value": 2}])", "|2.0|-|-|-|"},
        {R"([{"type": "min", "value": 1}, {"type": "min", "value": "x"}])", "|-|-|-|-|"},
        {R"([{"type": "min"}, {"type": "max", "value": null}])", "|-|-|-|-|"},
        {R"([{"type": "min", "value": "NaN"}, {"type": "max", "value": "Infinity"}])", "|NaN|Infinity|-|-|"},
        {R"([{"type": "min", "value": "-Infinity"}, {"type": "max", "value": "1e999"}])", "|-Infinity|Infinity|-|-|"},
        {R"([{"type": "min", "value": -0.0}, {"type": "max", "value": 1e-7}])", "|-0.0|1e-7|-|-|"},
        {R"([{"type": "min", "value": -0}, {"type": "minLength", "value": -0}])", "|-0.0|-|-|-|"},
        {R"([{"type": "minLength", "value": 5}, {"type": "maxLength", "value": "12"}])", "|-|-|5|12|"},
        {R"([{"type": "minLength", "value": 5.0}, {"type": "maxLength", "value": "1e2"}])", "|-|-|-|-|"},
        {R"([{"type": "maxLength", "value": 3}, {"type": "maxLength"}])", "|-|-|-|-|"},
        {R"([{"type": "pattern", "value": "^a+$"}])", "|-|-|-|-|^a+$"},
        {R"([{"type": "pattern", "value": 12}, {"type": "pattern"}])", "|-|-|-|-|"},
        {R"([{"type": "Min", "value": 1}, {"type": "email"}, {"value": 3}, "min", 4, null])", "|-|-|-|-|"},
        {R"({"type": "min", "value": 1})", "|-|-|-|-|"},
    };
    // Absent optionals print as "-"; if constexpr chooses at compile time between formatDouble for
    // the double limits, which writes 5 as 5.0 and keeps -0.0 and 1e-7 as shown, and
    // QString::number for the integer lengths.
    auto optionalText = [](const auto& value) -> QString {
        if (!value)
            return QStringLiteral("-");
        if constexpr (std::is_same_v<std::decay_t<decltype(*value)>, double>)
            return formatDouble(*value);
        else
            return QString::number(*value);
    };
    for (const auto& c : cases) {
        const std::string json = std::string(R"({"id": "f", "validators": )") + c.validators + "}";
        const TemplateFieldPtr f = readField(json.c_str());
        // The six columns are joined in the same order as the row comment above, so one string
        // compares every limit at once.
        const QString summary = QStringList{f->requiredMessage,
                                            optionalText(f->minimum),
                                            optionalText(f->maximum),
                                            optionalText(f->minimumLength),
                                            optionalText(f->maximumLength),
                                            f->pattern}
                                    .join(u'|');
        EXPECT_EQ(summary.toStdString(), c.summary) << c.validators;
        // A required validator fills only requiredMessage; isRequired comes from the field's own
        // flag and stays false here.
        EXPECT_FALSE(f->isRequired) << c.validators;
    }
}

// With isRequired set, a required validator is always written: the message is trimmed, and if it
// turns out empty the untrimmed label plus " is required." is used, so " Name " gives " Name  is
// required."; the pattern is trimmed and left out when blank.
TEST(TemplateKvf, WrittenValidatorsTrimAndFallBack)
{
    const struct {
        const char* label;
        const char* message;
        const char* pattern;
        const char* validators;
    } cases[] = {
        {"Name", "", "", R"([{"type":"required","message":"Name is required."}])"},
        {"Name", " \t ", "   ", R"([{"type":"required","message":"Name is required."}])"},
        {" Name ", "", "", R"([{"type":"required","message":" Name  is required."}])"},
        {"Name", "  Fill it in  ", " [a-z]+ ",
         R"([{"type":"required","message":"Fill it in"},)"
         R"({"type":"pattern","value":"[a-z]+"}])"},
    };
    for (const auto& c : cases) {
        TemplateFieldModel f;
        f.label = QString::fromUtf8(c.label);
        f.isRequired = true;
        f.requiredMessage = QString::fromUtf8(c.message);
        f.pattern = QString::fromUtf8(c.pattern);
        JsonWriter writer;
        f.toJson(writer);
        const std::string out = writer.text();
        // The closing brace after the list shows validators is the last key of the compact field
        // object.
        EXPECT_NE(out.find(std::string("\"validators\":") + c.validators + "}"), std::string::npos) << out;
    }

    // Neither the parent map nor an empty parent id is written for a plain dropdown.
    TemplateFieldModel dropdown;
    dropdown.type = TemplateFieldType::dropdown;
    dropdown.options = {QStringLiteral("a")};
    JsonWriter writer;
    dropdown.toJson(writer);
    // The full compact key order of a field; defaultValue is null when absent, and
    // dependsOnFieldId and optionParentValues are omitted because the dropdown has no parent.
    EXPECT_EQ(writer.text(), R"({"id":"","label":"","type":"dropdown","required":false,"readOnly":false,)"
                             R"("visible":true,"defaultValue":null,"options":["a"],"hint":"","helperText":"",)"
                             R"("visibleWhen":[],"rules":[],"validators":[]})");
}

// A NaN or infinite minimum or maximum makes the write throw JsonWriteError, whose message
// contains the formatDouble text of the offending value; each of the three values is tried on both
// limits of the golden height field.
TEST(TemplateKvf, NonFiniteLimitsAreKeptOnReadAndFailTheWrite)
{
    for (double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                       -std::numeric_limits<double>::infinity()}) {
        for (bool asMinimum : {true, false}) {
            TemplateModel model = goldenModel();
            TemplateFieldModel& height = *model.features[0]->sections[0]->fields[2];
            (asMinimum ? height.minimum : height.maximum) = bad;
            try {
                writeTemplateKvf(model);
                ADD_FAILURE() << "wrote " << bad;
            } catch (const JsonWriteError& error) {
                // Only JsonWriteError is caught; if the write returned, ADD_FAILURE above has
                // already failed the case.
                EXPECT_TRUE(error.message().contains(formatDouble(bad))) << error.message().toStdString();
            }
        }
    }
    // A file carrying such limits as texts keeps them, so saving it again fails the same way
    // instead of silently losing the validators.
    const TemplateModelPtr model = read(R"({"features": [{"sections": [{"fields": [{"id": "h", "type": "decimal",
        "validators": [{"type": "min", "value": "NaN"}, {"type": "max", "value": "-Infinity"}]}]}]}]})");
    // The text limits are read as NaN and -Infinity instead of being dropped, which is why the
    // write below throws.
    const TemplateFieldPtr height = model->features[0]->sections[0]->fields[0];
    ASSERT_TRUE(height->minimum.has_value());
    EXPECT_TRUE(std::isnan(*height->minimum));
    EXPECT_EQ(height->maximum, -std::numeric_limits<double>::infinity());
    EXPECT_THROW(writeTemplateKvf(*model), JsonWriteError);
}

// For boolean, checkbox and yesNo, any letter case of yes or true, or a JSON true, gives "Yes",
// and the same for no and false gives "No"; padded text, other words, numbers, empty text and null
// give no default. The type name itself is case-sensitive, so "Boolean" keeps "TRUE" as plain
// text, and other types turn numbers, booleans and arrays into text while null still gives none.
TEST(TemplateKvf, CheckboxAndOtherDefaultValues)
{
    const struct {
        const char* type;
        const char* value;
        const char* expected;
    } cases[] = {
        {R"("boolean")", R"("TRUE")", "Yes"},
        {R"("boolean")", R"("yes")", "Yes"},
        {R"("boolean")", R"("YeS")", "Yes"},
        {R"("boolean")", "true", "Yes"},
        {R"("boolean")", R"("False")", "No"},
        {R"("boolean")", R"("no")", "No"},
        {R"("boolean")", "false", "No"},
        {R"("boolean")", R"(" yes ")", nullptr},
        {R"("boolean")", R"("nope")", nullptr},
        {R"("boolean")", R"("")", nullptr},
        {R"("boolean")", "1", nullptr},
        {R"("boolean")", "null", nullptr},
        {R"("checkbox")", R"("Yes")", "Yes"},
        {R"("yesNo")", R"("NO")", "No"},
        {R"("text")", "42", "42"},
        {R"("text")", "true", "true"},
        {R"("text")", R"(" x ")", " x "},
        {R"("decimal")", "2.50", "2.5"},
        {R"("decimal")", "-0", "-0.0"},
        {R"("decimal")", "0", "0"},
        {R"("dropdown")", R"("")", ""},
        {R"("text")", "null", nullptr},
        {R"("Boolean")", R"("TRUE")", "TRUE"},
        {R"("date")", "[1, \"a\"]", "[1, a]"},
    };
    for (const auto& c : cases) {
        const std::string json = std::string(R"({"type": )") + c.type + R"(, "defaultValue": )" + c.value + "}";
        const TemplateFieldPtr f = readField(json.c_str());
        if (c.expected == nullptr)
            EXPECT_FALSE(f->defaultValue.has_value()) << json;
        else
            EXPECT_EQ(f->defaultValue.value_or(QStringLiteral("<none>")).toStdString(), c.expected) << json;
    }
    // Without a defaultValue key, a boolean field has no default either.
    EXPECT_FALSE(readField(R"({"type": "boolean"})")->defaultValue.has_value());
}

TEST(TemplateKvf, FieldFlagsOptionsAndParents)
{
    // Flags accept only JSON booleans: the string "true" and 1 leave required and readOnly at
    // false, and null leaves visible at true. Every option entry, null and nested values included,
    // is turned into text; the id keeps its padding while dependsOnFieldId is trimmed.
    const TemplateFieldPtr f = readField(R"({"id": " Keep Me ", "required": "true", "visible": null,
        "readOnly": 1, "options": [1, "a", true, null, {"k": 1}, 2.5, [2]],
        "dependsOnFieldId": "  parent  ", "optionParentValues": {"a": "x", "b": 2, "c": null, "a": "y"}})");
    EXPECT_EQ(f->id, QStringLiteral(" Keep Me "));
    EXPECT_FALSE(f->isRequired);
    EXPECT_TRUE(f->visible);
    EXPECT_FALSE(f->readOnly);
    EXPECT_EQ(f->options.join(u'|'), QStringLiteral("1|a|true|null|{k: 1}|2.5|[2]"));
    EXPECT_EQ(f->dependsOnFieldId, QStringLiteral("parent"));
    QStringList entries;
    for (const auto& [option, parent] : f->optionParentValues)
        entries << option + u'=' + parent;
    // A repeated key stays where it first appeared but takes the value seen last, and non-string
    // parents become their JSON text.
    EXPECT_EQ(entries.join(u','), QStringLiteral("a=y,b=2,c=null")) << "a repeated key keeps its first place";

    const TemplateFieldPtr flags = readField(R"({"required": true, "visible": false, "readOnly": true})");
    EXPECT_TRUE(flags->isRequired);
    EXPECT_FALSE(flags->visible);
    EXPECT_TRUE(flags->readOnly);

    // A blank, empty or null parent id is read as no parent rather than an empty one.
    for (const char* parent : {R"("   ")", R"("")", "null"})
        EXPECT_FALSE(
            readField((std::string(R"({"dependsOnFieldId": )") + parent + "}").c_str())->dependsOnFieldId.has_value())
            << parent;
    EXPECT_EQ(readField(R"({"dependsOnFieldId": 5})")->dependsOnFieldId, QStringLiteral("5"));
    // Options that are not a list, and a parent map that is not an object, are read as empty.
    EXPECT_TRUE(readField(R"({"options": "a,b", "optionParentValues": ["a"]})")->options.isEmpty());
    EXPECT_TRUE(readField(R"({"optionParentValues": ["a"]})")->optionParentValues.isEmpty());
}

// visibleWhen is used only when rules yields no group, whether the list is empty, not a list or
// holds only non-objects; it becomes a single all/show group whose object entries are its
// conditions, with "equals" as the default operator and empty text for missing parts, and it makes
// no group when none of its entries is an object. Logic and action names are case-sensitive,
// unknown ones fall back to all and show, and allowedOptions are read under any action.
TEST(TemplateKvf, RulesAndTheOlderVisibleWhenList)
{
    const struct {
        const char* json;
        const char* rules;
    } cases[] = {
        // Each group as logic/action/conditions(fieldId operator value;...)/allowedOptions.
        {R"({"rules": [{"logic": "any", "action": "hide", "conditions": [{"fieldId": "a", "operator": "equals",
            "value": "1"}]}], "visibleWhen": [{"fieldId": "z"}]})",
         "any/hide/a equals 1/"},
        {R"({"rules": [], "visibleWhen": [{"fieldId": "a", "value": 5}, 3, {"operator": "isEmpty"}]})",
         "all/show/a equals 5;  isEmpty /"},
        {R"({"rules": ["x", 1], "visibleWhen": [{"fieldId": "b"}]})", "all/show/b equals /"},
        {R"({"visibleWhen": [5, "a"]})", ""},
        {R"({"rules": {"logic": "any"}, "visibleWhen": []})", ""},
        {R"({"rules": [{}]})", "all/show//"},
        {R"({"rules": [{"logic": "ANY", "action": "bogus", "conditions": {"fieldId": "a"},
            "allowedOptions": ["p", 2, null]}]})",
         "all/show//p,2,null"},
        {R"({"rules": [{"logic": "any", "action": "filterOptions", "conditions": [{"fieldId": 1, "operator": 2,
            "value": true}], "allowedOptions": "p"}, {"action": "makeReadOnly"}]})",
         "any/filterOptions/1 2 true/|all/makeReadOnly//"},
    };
    for (const auto& c : cases) {
        QStringList groups;
        const TemplateFieldPtr f = readField(c.json);
        // Groups are flattened in order, so both the order and the content of each rule are
        // compared.
        for (const FieldRuleGroupPtr& g : f->rules) {
            QStringList conditions;
            for (const FieldRuleConditionPtr& cond : g->conditions)
                conditions << cond->fieldId + u' ' + cond->operatorName + u' ' + cond->value;
            groups << RuleLogicX::name(g->logic) + u'/' + RuleActionX::name(g->action) + u'/' +
                          conditions.join(QStringLiteral("; ")) + u'/' + g->allowedOptions.join(u',');
        }
        EXPECT_EQ(groups.join(u'|').toStdString(), c.rules) << c.json;
    }
}

// The writer fills visibleWhen only when rules hold exactly one group whose action is show,
// whatever its logic; two groups, including a copy of the same one, or a lone hide group, give an
// empty list.
TEST(TemplateKvf, VisibleWhenMirrorsOnlyALoneShowRule)
{
    auto visibleWhenOf = [](std::vector<FieldRuleGroupPtr> rules) {
        TemplateFieldModel f;
        f.rules = std::move(rules);
        JsonWriter writer;
        f.toJson(writer);
        const std::string& out = writer.text();
        // The slice runs from the visibleWhen key to ",\"rules\"", which relies on rules directly
        // following visibleWhen in the compact output.
        const size_t start = out.find("\"visibleWhen\":");
        return out.substr(start, out.find(",\"rules\"") - start);
    };
    const auto shown = group(RuleLogic::any, RuleAction::show, {condition("a", "equals", "1")});
    EXPECT_EQ(visibleWhenOf({shown}), R"("visibleWhen":[{"fieldId":"a","operator":"equals","value":"1"}])");
    EXPECT_EQ(visibleWhenOf({}), R"("visibleWhen":[])");
    EXPECT_EQ(visibleWhenOf({shown, shown->copy()}), R"("visibleWhen":[])");
    EXPECT_EQ(visibleWhenOf({group(RuleLogic::all, RuleAction::hide, {condition("a", "equals", "1")})}),
              R"("visibleWhen":[])");
}

// A numeric id becomes text, name stands in for a missing title, geometry names are case-sensitive
// (so "Line" gives the default point), isDefault needs a JSON true, non-object fields are dropped
// and a fields value that is not a list gives none.
TEST(TemplateKvf, SectionAndFeatureObjects)
{
    const TemplateModelPtr model = read(R"({"features": [
        {"id": 1, "name": "By name", "geometryType": "Line", "sections": [
            {"id": "s", "isDefault": "true", "fields": [{"id": "f"}, 2, {"id": "g"}]},
            {"isDefault": true, "fields": "none"}]},
        {"title": "", "name": "ignored", "geometryType": "polygon", "description": null}]})");
    ASSERT_EQ(model->features.size(), 2u);
    const TemplateFeaturePtr first = model->features[0];
    EXPECT_EQ(first->id, QStringLiteral("1"));
    EXPECT_EQ(first->title, QStringLiteral("By name"));
    EXPECT_EQ(first->geometryType, TemplateGeometryType::point);
    ASSERT_EQ(first->sections.size(), 2u);
    EXPECT_FALSE(first->sections[0]->isDefault);
    EXPECT_EQ(first->sections[0]->fields.size(), 2u);
    EXPECT_TRUE(first->sections[1]->isDefault);
    EXPECT_TRUE(first->sections[1]->fields.empty());
    EXPECT_EQ(model->features[1]->title, QString()) << "a present title wins even when empty";
    EXPECT_EQ(model->features[1]->description, QString());
    EXPECT_EQ(model->features[1]->geometryType, TemplateGeometryType::polygon);
    // After reading, the first feature is the active one.
    EXPECT_EQ(model->activeFeatureIndex, 0);
}

// Writing, reading and writing again must give identical bytes, so any value the reader normalises
// has to be stable on its second pass; the rows cover an unknown field type, the visibleWhen
// conversion, a legacy layout with a local time, and an explicit geometry list.
TEST(TemplateKvf, WrittenTemplatesReadBackUnchanged)
{
    // A re-read of the writer's output must give the same text again.
    for (const char* json : {
             R"({"schemaVersion": 9, "features": [{"sections": [{"fields": [{"type": "options",
                 "visibleWhen": [{"fieldId": "x"}], "defaultValue": 3, "dependsOnFieldId": " p "}]}]}]})",
             R"({"featureTitle": "Old", "createdAt": "2020-01-01T00:00:00", "sections": [{"fields": [{}]}]})",
             R"({"includedGeometryTypes": ["polygon"], "templates": [{"geometryType": "line"}]})",
         }) {
        const QByteArray first = writeTemplateKvf(*read(json));
        EXPECT_EQ(writeTemplateKvf(*readTemplateKvf(first, kNow)), first) << json;
    }
}

// Each error is caught through UserError, and only the start of its message is compared, because
// JSON errors append details after the fixed text; invalid UTF-8, trailing data, a NaN literal and
// truncated fixture text are all rejected, and the depth limit applies to both 300 and 100000
// opening brackets.
TEST(TemplateKvf, CorruptInputGivesAClearErrorAndNoCrash)
{
    const QByteArray golden = goldenBytes();
    // Three hundred nested arrays inside an options value exceed the nesting limit.
    const QByteArray deep = QByteArray(R"({"options": )") + QByteArray(300, '[') + QByteArray(300, ']') + "}";
    const struct {
        QByteArray bytes;
        const char* message;
    } cases[] = {
        {QByteArray("{\"title\": \"caf\xc3\"}"), "The file is not valid UTF-8 text."},
        {QByteArray("{\"title\": \"\xff\xfe\"}"), "The file is not valid UTF-8 text."},
        {QByteArray(), "The file is not valid JSON"},
        {QByteArray("not json"), "The file is not valid JSON"},
        {QByteArray("{\"features\": [}"), "The file is not valid JSON"},
        {QByteArray("{} {}"), "The file is not valid JSON"},
        {QByteArray("{\"a\": NaN}"), "The file is not valid JSON"},
        {golden.left(golden.size() / 2), "The file is not valid JSON"},
        {golden.left(golden.size() - 1), "The file is not valid JSON"},
        {deep, "The file is nested too deeply to be read."},
        {QByteArray(100000, '['), "The file is nested too deeply to be read."},
        {QByteArray("[]"), "The selected file does not contain a template object."},
        {QByteArray("[{\"fileType\": \"OrvantisTemplate\", \"signature\": \"KVF\"}]"),
         "The selected file does not contain a template object."},
        {QByteArray("\"KVF\""), "The selected file does not contain a template object."},
        {QByteArray("null"), "The selected file does not contain a template object."},
        {QByteArray("42"), "The selected file does not contain a template object."},
        {QByteArray("{\"fileType\": \"OrvantisTemplate\"}"), "This file is not a valid Orvantis Template (.kvf)."},
    };
    for (const auto& c : cases) {
        try {
            // Reaching the next line means the input was accepted, which counts as a failure.
            readTemplateKvf(c.bytes, kNow);
            ADD_FAILURE() << "read " << c.bytes.left(60).toStdString();
        } catch (const UserError& error) {
            EXPECT_TRUE(error.message().startsWith(QString::fromUtf8(c.message)))
                << c.bytes.left(60).toStdString() << " gave " << error.message().toStdString();
        }
    }

    // Nesting just inside the limit still reads, and its text is kept.
    const QByteArray nested = QByteArray(R"({"features": [{"sections": [{"fields": [{"options": [)") +
                              QByteArray(200, '[') + QByteArray(200, ']') + "]}]}]}]}";
    const TemplateModelPtr model = readTemplateKvf(nested, kNow);
    EXPECT_TRUE(model->features[0]->sections[0]->fields[0]->options[0].startsWith(QStringLiteral("[[[")));
}
