/*
 * Checks how the live preview derives its values from a template: the default each field type
 * shows, the values rebuilt by a reset, the field the inspector picks, date text and control
 * labels. The session keeps an ordered list of id and value pairs plus a selected field id, and
 * resetValues replaces the list from the active feature's fields while leaving the selection
 * alone. fieldsOf flattens the active feature's sections in order, and inspectedField picks from
 * that flat list, so a repeated id decides which field wins.
 */
#include "controllers/live_preview_session.h"

#include <gtest/gtest.h>

using namespace formloom;

namespace {

TemplateFieldPtr field(const QString& id, TemplateFieldType type, std::optional<QString> defaultValue = std::nullopt)
{
    auto f = std::make_shared<TemplateFieldModel>();
    f->id = id;
    // The label is the id in upper case, so a label never equals its id here.
    f->label = id.toUpper();
    f->type = type;
    f->defaultValue = std::move(defaultValue);
    return f;
}

// A template whose active feature holds two sections: (a, b) and (c, a).
TemplateModelPtr twoSections()
{
    auto first = std::make_shared<TemplateSectionModel>();
    // b's default has spaces and upper case, to show that checkbox defaults are trimmed and
    // compared without case.
    first->fields = {field(QStringLiteral("a"), TemplateFieldType::text, QStringLiteral("first")),
                     field(QStringLiteral("b"), TemplateFieldType::checkbox, QStringLiteral(" TRUE "))};
    auto second = std::make_shared<TemplateSectionModel>();
    // The id "a" appears again in the second section with a different default.
    second->fields = {field(QStringLiteral("c"), TemplateFieldType::dropdown),
                      field(QStringLiteral("a"), TemplateFieldType::text, QStringLiteral("second"))};
    auto feature = std::make_shared<TemplateFeatureModel>();
    feature->sections = {first, second};
    auto model = std::make_shared<TemplateModel>();
    model->features = {feature};
    return model;
}

} // namespace

TEST(LivePreviewSession, DefaultValuesPerFieldType)
{
    struct Case {
        TemplateFieldType type;
        std::optional<QString> stored;
        QString expected;
    };
    // Checkbox defaults are trimmed, the no-break space included, and "true"/"yes" or "false"/"no"
    // in any case become Yes or No; anything else, "1" included, gives empty text. Other types
    // show the stored text unchanged.
    const Case cases[] = {
        {TemplateFieldType::checkbox, QStringLiteral("true"), QStringLiteral("Yes")},
        {TemplateFieldType::checkbox, QStringLiteral(" Yes\u00A0"), QStringLiteral("Yes")},
        {TemplateFieldType::checkbox, QStringLiteral("FALSE"), QStringLiteral("No")},
        {TemplateFieldType::checkbox, QStringLiteral("no"), QStringLiteral("No")},
        {TemplateFieldType::checkbox, QStringLiteral("maybe"), QString()},
        {TemplateFieldType::checkbox, QStringLiteral("1"), QString()},
        {TemplateFieldType::checkbox, std::nullopt, QString()},
        {TemplateFieldType::text, QStringLiteral(" true "), QStringLiteral(" true ")},
        {TemplateFieldType::dropdown, QStringLiteral("Oak"), QStringLiteral("Oak")},
        {TemplateFieldType::date, std::nullopt, QString()},
    };
    for (const Case& c : cases) {
        const TemplateFieldPtr f = field(QStringLiteral("f"), c.type, c.stored);
        EXPECT_EQ(LivePreviewSession::defaultValue(*f), c.expected)
            << c.stored.value_or(QStringLiteral("<none>")).toStdString();
    }
}

TEST(LivePreviewSession, ResetGivesDefaultsInOrderAndKeepsTheSelection)
{
    const TemplateModelPtr model = twoSections();
    LivePreviewSession session;
    // A new session shows the debugger.
    EXPECT_TRUE(session.showDebugger());
    session.setValue(QStringLiteral("c"), QStringLiteral("Pine"));
    // A value for an id that matches no field is accepted, and the next reset drops it.
    session.setValue(QStringLiteral("zz"), QStringLiteral("stray"));
    EXPECT_EQ(session.selectedFieldId(), QStringLiteral("c")); // the first value selects
    session.setValue(QStringLiteral("b"), QStringLiteral("No"));
    EXPECT_EQ(session.selectedFieldId(), QStringLiteral("c")); // later ones do not

    // Reset keeps the selected id but rebuilds the values from the fields, so Pine is replaced by
    // c's empty default.
    session.resetValues(model.get());
    EXPECT_EQ(session.selectedFieldId(), QStringLiteral("c"));
    ASSERT_EQ(session.values().size(), 3);
    // Entries follow the first appearance of each id, so "a" stays at index 0 of three entries.
    EXPECT_EQ(session.values().entryAt(0).first, QStringLiteral("a"));
    EXPECT_EQ(session.value(QStringLiteral("a")), QStringLiteral("second")); // the later field's default wins
    EXPECT_EQ(session.value(QStringLiteral("b")), QStringLiteral("Yes"));
    EXPECT_EQ(session.value(QStringLiteral("c")), QString());
    EXPECT_FALSE(session.values().contains(QStringLiteral("zz")));

    // Without a model the reset leaves no values.
    session.resetValues(nullptr);
    EXPECT_TRUE(session.values().isEmpty());
    session.toggleDebugger();
    EXPECT_FALSE(session.showDebugger());
}

TEST(LivePreviewSession, InspectedFieldIsTheLastWithTheIdElseTheFirst)
{
    const TemplateModelPtr model = twoSections();
    const auto fields = LivePreviewSession::fieldsOf(model->peekActiveFeature().get());
    // The fields keep their order across sections, duplicates included: a, b, c, a.
    ASSERT_EQ(fields.size(), 4u);
    // The last field with the id wins, so "a" gives index 3; an unknown or absent id gives the
    // first field, and an empty list gives null.
    EXPECT_EQ(LivePreviewSession::inspectedField(fields, QStringLiteral("a")), fields[3]);
    EXPECT_EQ(LivePreviewSession::inspectedField(fields, QStringLiteral("c")), fields[2]);
    EXPECT_EQ(LivePreviewSession::inspectedField(fields, QStringLiteral("gone")), fields[0]);
    EXPECT_EQ(LivePreviewSession::inspectedField(fields, std::nullopt), fields[0]);
    EXPECT_EQ(LivePreviewSession::inspectedField({}, QStringLiteral("a")), nullptr);
    EXPECT_TRUE(LivePreviewSession::fieldsOf(nullptr).empty());
}

TEST(LivePreviewSession, DatesAndLabels)
{
    // Dates are written as year-month-day with zero padding, across the centuries shown.
    EXPECT_EQ(LivePreviewSession::dateValue(QDate(1900, 1, 1)), QStringLiteral("1900-01-01"));
    EXPECT_EQ(LivePreviewSession::dateValue(QDate(2024, 3, 5)), QStringLiteral("2024-03-05"));
    EXPECT_EQ(LivePreviewSession::dateValue(QDate(2100, 12, 31)), QStringLiteral("2100-12-31"));

    const TemplateFieldPtr f = field(QStringLiteral("f"), TemplateFieldType::text);
    f->label = QStringLiteral("Height");
    PreviewFieldState state;
    EXPECT_EQ(LivePreviewSession::controlLabel(*f, state), QStringLiteral("Height"));
    state.required = true;
    // A required state appends " *" to the label.
    EXPECT_EQ(LivePreviewSession::controlLabel(*f, state), QStringLiteral("Height *"));
}
