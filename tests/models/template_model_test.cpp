/*
 * Checks identifier normalization, how a model picks and repairs its active feature, where section
 * edits land, deep copies of fields with their rules, the mapping of enum values to JSON texts and
 * labels, and how selections compare. Models are built in memory; only the enum tests parse JSON,
 * through the local Json holder.
 */
#include "models/template_model.h"

#include "core/json_reader.h"

#include <gtest/gtest.h>

using namespace formloom;

namespace {

// Parses a JSON text and keeps the document alive for the lookup.
struct Json {
    // A Json built as a temporary inside a call's arguments lives to the end of that full
    // expression, so the pointer from ptr() stays valid for the whole lookup; the rapidjson
    // Document itself is handed out wherever a Value is read.
    explicit Json(const char* text) : doc(parseJson(QByteArrayView(text))) {}
    const rapidjson::Value* ptr() const { return &doc; }
    rapidjson::Document doc;
};

// Makes a feature titled with its own id, of point geometry unless another is given.
TemplateFeaturePtr feature(const char* id, TemplateGeometryType geometry = TemplateGeometryType::point)
{
    auto f = std::make_shared<TemplateFeatureModel>();
    f->id = QString::fromUtf8(id);
    f->title = f->id;
    f->geometryType = geometry;
    return f;
}

} // namespace

// Every character outside ASCII letters and digits separates words, whether punctuation,
// underscore, whitespace or a non-ASCII letter; a run of separators becomes one underscore,
// separators at either end are dropped, and letters are lower-cased. So "__A--B__" gives "a_b", a
// non-ASCII character between two ASCII letters splits them, and input made only of separators
// gives an empty id.
TEST(NormalizeIdentifier, KeepsLowerCaseAsciiRunsJoinedByUnderscores)
{
    const struct {
        const char* typed;
        const char* id;
    } cases[] = {
        {" Tree Survey 2024! ", "tree_survey_2024"},
        {"Café", "caf"},
        {"__A--B__", "a_b"},
        {"!!!", ""},
        {"", ""},
        {"already_ok_1", "already_ok_1"},
        {"\xc2\xa0"
         "Plot\xe3\x80\x80"
         "No.\t7\xef\xbb\xbf",
         "plot_no_7"},
        {"Ärger über Öl", "rger_ber_l"},
        {"木 tree", "tree"},
        {"ÉCOLE", "cole"},
        {"a\xcc\x81"
         "b",
         "a_b"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(normalizeIdentifier(QString::fromUtf8(c.typed)).toStdString(), c.id) << c.typed;
}

// With no features, activeFeature() gives null and geometryType() falls back to point. Once
// features exist, an index outside 0..size-1 means the first feature: peekActiveFeature() only
// reports it, while activeFeature() also writes 0 back to activeFeatureIndex.
TEST(TemplateModel, ActiveFeatureFallsBackToFirstAndResetsIndex)
{
    TemplateModel model;
    EXPECT_EQ(model.activeFeature(), nullptr);
    EXPECT_EQ(model.geometryType(), TemplateGeometryType::point);

    model.features = {feature("a", TemplateGeometryType::line), feature("b"), feature("c")};
    model.activeFeatureIndex = 5;
    EXPECT_EQ(model.peekActiveFeature(), model.features[0]);
    EXPECT_EQ(model.activeFeatureIndex, 5) << "peeking changes nothing";
    EXPECT_EQ(model.activeFeature(), model.features[0]);
    EXPECT_EQ(model.activeFeatureIndex, 0);
    // geometryType() goes through the same repair: -1 becomes 0, and the geometry read is that of
    // feature "a", which is line.
    model.activeFeatureIndex = -1;
    EXPECT_EQ(model.geometryType(), TemplateGeometryType::line);
    EXPECT_EQ(model.activeFeatureIndex, 0);
    model.activeFeatureIndex = 2;
    EXPECT_EQ(model.activeFeature(), model.features[2]);
}

// sections() returns the active feature's own list when there is one, so a push changes that
// feature. Without a feature it returns a list that belongs to no feature and is empty again on
// the next call, so anything pushed there is lost.
TEST(TemplateModel, SectionsAreTheLiveListOrADetachedEmptyOne)
{
    TemplateModel model;
    TemplateSectionList& detached = model.sections();
    detached.push_back(std::make_shared<TemplateSectionModel>());
    EXPECT_TRUE(model.sections().empty()) << "changes without a feature are lost";

    model.features = {feature("a")};
    model.sections().push_back(std::make_shared<TemplateSectionModel>());
    EXPECT_EQ(model.features[0]->sections.size(), 1u);
    EXPECT_NE(&model.sections(), &detached);
}

// copyWithNewId sets the new id and appends " Copy" to the label once per copy ("Name", "Name
// Copy", "Name Copy Copy"). dependsOnFieldId is kept as the same text, but each rule group and
// condition is a new object with equal contents, so edits to the copy's options, parent values,
// rules or conditions leave the source unchanged.
TEST(TemplateFieldModel, CopyWithNewIdIsDeepAndKeepsReferences)
{
    TemplateFieldModel field;
    field.id = QStringLiteral("name");
    field.label = QStringLiteral("Name");
    field.options = {QStringLiteral("a"), QStringLiteral("b")};
    field.dependsOnFieldId = QStringLiteral("parent");
    field.optionParentValues.insert(QStringLiteral("a"), QStringLiteral("x"));
    auto group = std::make_shared<FieldRuleGroup>();
    group->action = RuleAction::filterOptions;
    group->logic = RuleLogic::any;
    group->allowedOptions = {QStringLiteral("a")};
    group->conditions.push_back(std::make_shared<FieldRuleCondition>(
        FieldRuleCondition{QStringLiteral("other"), QStringLiteral("equals"), QStringLiteral("1")}));
    field.rules.push_back(group);

    const auto copy = field.copyWithNewId(QStringLiteral("name_2"));
    EXPECT_EQ(copy->id, QStringLiteral("name_2"));
    EXPECT_EQ(copy->label, QStringLiteral("Name Copy"));
    EXPECT_EQ(copy->copyWithNewId(QStringLiteral("n3"))->label, QStringLiteral("Name Copy Copy"));
    EXPECT_EQ(copy->dependsOnFieldId, field.dependsOnFieldId);
    ASSERT_EQ(copy->rules.size(), 1u);
    EXPECT_NE(copy->rules[0], group);
    EXPECT_NE(copy->rules[0]->conditions[0], group->conditions[0]);
    EXPECT_EQ(copy->rules[0]->conditions[0]->fieldId, QStringLiteral("other"));
    EXPECT_EQ(copy->rules[0]->action, RuleAction::filterOptions);
    EXPECT_EQ(copy->rules[0]->logic, RuleLogic::any);

    // Changing the copy leaves the source as it was.
    copy->options.append(QStringLiteral("c"));
    copy->optionParentValues.insert(QStringLiteral("a"), QStringLiteral("y"));
    copy->rules[0]->allowedOptions.append(QStringLiteral("b"));
    copy->rules[0]->conditions[0]->value = QStringLiteral("2");
    EXPECT_EQ(field.options.size(), 2);
    EXPECT_EQ(field.optionParentValues.value(QStringLiteral("a")), QStringLiteral("x"));
    EXPECT_EQ(group->allowedOptions.size(), 1);
    EXPECT_EQ(group->conditions[0]->value, QStringLiteral("1"));
}

// Matching is exact and case-sensitive, so "Boolean", "Line", "HIDE" and "ANY" miss. Legacy texts
// map onto current types: "boolean", "checkbox" and "yesNo" to checkbox, "options" to dropdown.
// Unmatched text, a non-string value or a null pointer gets the fallback: text for field types,
// point for geometry, show for actions, all for logic.
TEST(EnumerationTexts, FromJsonValueMatchesExactlyWithLegacyTexts)
{
    const struct {
        const char* json;
        TemplateFieldType type;
    } fieldTypes[] = {
        {R"("text")", TemplateFieldType::text},
        {R"("integer")", TemplateFieldType::integer},
        {R"("decimal")", TemplateFieldType::decimal},
        {R"("date")", TemplateFieldType::date},
        {R"("boolean")", TemplateFieldType::checkbox},
        {R"("checkbox")", TemplateFieldType::checkbox},
        {R"("yesNo")", TemplateFieldType::checkbox},
        {R"("Boolean")", TemplateFieldType::text},
        {R"("dropdown")", TemplateFieldType::dropdown},
        {R"("options")", TemplateFieldType::dropdown},
        {R"("photo")", TemplateFieldType::photo},
        {R"("video")", TemplateFieldType::video},
        {R"("multilineText")", TemplateFieldType::text},
        {R"("coordinate")", TemplateFieldType::text},
        {R"("signature")", TemplateFieldType::text},
        {"3", TemplateFieldType::text},
        {"null", TemplateFieldType::text},
    };
    for (const auto& c : fieldTypes)
        EXPECT_EQ(templateFieldTypeFromJsonValue(Json(c.json).ptr()), c.type) << c.json;
    EXPECT_EQ(templateFieldTypeFromJsonValue(nullptr), TemplateFieldType::text);

    const struct {
        const char* json;
        TemplateGeometryType type;
    } geometries[] = {
        {R"("point")", TemplateGeometryType::point},     {R"("line")", TemplateGeometryType::line},
        {R"("polygon")", TemplateGeometryType::polygon}, {R"("Line")", TemplateGeometryType::point},
        {R"("square")", TemplateGeometryType::point},    {"1", TemplateGeometryType::point},
    };
    for (const auto& c : geometries)
        EXPECT_EQ(templateGeometryTypeFromJsonValue(Json(c.json).ptr()), c.type) << c.json;

    const struct {
        const char* json;
        RuleAction action;
    } actions[] = {
        {R"("hide")", RuleAction::hide},
        {R"("makeRequired")", RuleAction::makeRequired},
        {R"("filterOptions")", RuleAction::filterOptions},
        {R"("makerequired")", RuleAction::show},
        {R"("HIDE")", RuleAction::show},
        {"false", RuleAction::show},
    };
    for (const auto& c : actions)
        EXPECT_EQ(RuleActionX::fromJson(Json(c.json).ptr()), c.action) << c.json;
    EXPECT_EQ(RuleActionX::fromJson(nullptr), RuleAction::show);

    EXPECT_EQ(RuleLogicX::fromJson(Json(R"("any")").ptr()), RuleLogic::any);
    EXPECT_EQ(RuleLogicX::fromJson(Json(R"("ANY")").ptr()), RuleLogic::all);
    EXPECT_EQ(RuleLogicX::fromJson(nullptr), RuleLogic::all);
}

// The k arrays list values in declaration order. Writing uses one text per type: checkbox is
// written "boolean" and labelled "Yes/No", and dropdown is written "dropdown"; the reader above
// maps both back.
TEST(EnumerationTexts, LabelsAndFileTextsInDeclarationOrder)
{
    QStringList labels, texts;
    for (TemplateFieldType type : kTemplateFieldTypes) {
        labels << label(type);
        texts << jsonValue(type);
    }
    EXPECT_EQ(labels.join(u','), QStringLiteral("Text,Integer,Decimal,Date,Yes/No,Options,Photo,Video"));
    EXPECT_EQ(texts.join(u','), QStringLiteral("text,integer,decimal,date,boolean,dropdown,photo,video"));
    QStringList actions;
    for (RuleAction action : kRuleActions)
        actions << RuleActionX::name(action);
    EXPECT_EQ(actions.join(u','), QStringLiteral("show,hide,enable,disable,makeRequired,makeOptional,makeReadOnly,"
                                                 "makeEditable,filterOptions"));
}

// forField sets section and field and leaves feature null. Equality compares the shared pointers,
// so a different field object with equal contents does not match.
TEST(TemplateSelection, SharedConstantsAndShapes)
{
    EXPECT_EQ(TemplateSelection::none().kind, SelectionKind::none);
    EXPECT_EQ(TemplateSelection::templateSelection().kind, SelectionKind::template_);
    auto section = std::make_shared<TemplateSectionModel>();
    auto field = std::make_shared<TemplateFieldModel>();
    const auto selection = TemplateSelection::forField(section, field);
    EXPECT_EQ(selection.feature, nullptr);
    EXPECT_EQ(selection.section, section);
    // Equal contents are not the same objects.
    EXPECT_FALSE(selection == TemplateSelection::forField(section, std::make_shared<TemplateFieldModel>()));
    EXPECT_TRUE(selection == TemplateSelection::forField(section, field));
}
