// The text of a map label from its feature's attribute value.
#include "map_view/label_text.h"

#include <gtest/gtest.h>

using namespace formloom;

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
