// The text of a map label from its feature's attribute value, one feature at a time and
// feature after feature of a layer.
#include "map_view/label_field_lookup.h"
#include "map_view/label_text.h"

#include <gtest/gtest.h>

using namespace formloom;

// Blank here means only whitespace, including the non-breaking and ideographic spaces of "blank",
// and gives no text, while text with content comes back untrimmed ("  Elm  ", "\tA"). A double
// with no fraction keeps one decimal ("5.0"), a bool reads "true", and a null value, an empty
// string, an absent field or a differently cased name ("Name") all give none.
TEST(LabelText, TextFormOfTheFieldsValue)
{
    const MapAttributes attributes(
        MapAttributeNames({"name", "blank", "padded", "decimal", "whole", "integer", "yes", "none", "empty", "tab"}),
        {QStringLiteral("Main Street"), QStringLiteral(" \u00A0\u3000 "), QStringLiteral("  Elm  "), 12.5, 5.0,
         std::int64_t(-42), true, std::monostate(), QString(), QStringLiteral("\tA")});
    const struct {
        const char* field;
        std::optional<QString> text;
    } cases[] = {
        {"name", QStringLiteral("Main Street")},
        {"blank", std::nullopt},
        {"padded", QStringLiteral("  Elm  ")},
        {"decimal", QStringLiteral("12.5")},
        {"whole", QStringLiteral("5.0")},
        {"integer", QStringLiteral("-42")},
        {"yes", QStringLiteral("true")},
        {"none", std::nullopt},
        {"empty", std::nullopt},
        {"tab", QStringLiteral("\tA")},
        {"missing", std::nullopt},
        {"Name", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(labelTextOf(attributes, QString::fromUtf8(c.field)), c.text) << c.field;
}

// One lookup object serves every feature; asking for b again after c checks that each answer
// follows that feature's own names, not the order of the feature looked at just before.
TEST(LabelFieldLookup, FollowsEachFeaturesOwnNames)
{
    // Features of one layer may carry name lists of their own, in other orders.
    const MapAttributeNames first(std::vector<QString>{QStringLiteral("id"), QStringLiteral("name")});
    const MapAttributeNames second(std::vector<QString>{QStringLiteral("name"), QStringLiteral("id")});
    const MapAttributes a(first, {std::int64_t(1), QStringLiteral("Alpha")});
    const MapAttributes b(first, {std::int64_t(2), QStringLiteral("Beta")});
    const MapAttributes c(second, {QStringLiteral("Gamma"), std::int64_t(3)});
    // Default-constructed attributes carry no names, so every field is absent.
    const MapAttributes none;
    LabelFieldLookup lookup;
    const QString name = QStringLiteral("name");
    EXPECT_EQ(lookup.textOf(a, name), QStringLiteral("Alpha"));
    EXPECT_EQ(lookup.textOf(b, name), QStringLiteral("Beta"));
    EXPECT_EQ(lookup.textOf(c, name), QStringLiteral("Gamma"));
    EXPECT_EQ(lookup.textOf(none, name), std::nullopt);
    EXPECT_EQ(lookup.textOf(a, QStringLiteral("id")), QStringLiteral("1"));
    EXPECT_EQ(lookup.textOf(c, QStringLiteral("id")), QStringLiteral("3"));
    EXPECT_EQ(lookup.textOf(b, name), QStringLiteral("Beta"));
}
