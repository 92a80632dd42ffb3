// What the form designer canvas shows for a controller's state and for each kind of field.
#include "controllers/form_designer_model.h"

#include "controllers/controller_test_support.h"

#include <gtest/gtest.h>

using namespace formloom;
using formloom::test::s;
using formloom::test::Scene;

TEST(FormDesignerModel, BodyAndHeaderFollowTheTemplateAndItsActiveFeature)
{
    FormloomController c;
    // Without a template the body is noTemplate and there is no header text at all.
    EXPECT_EQ(designerBody(c), DesignerBody::noTemplate);
    EXPECT_EQ(designerHeaderText(c), std::nullopt);

    // A new template has no feature yet, so the header falls back to a fixed text.
    c.createNewTemplate();
    EXPECT_EQ(designerBody(c), DesignerBody::noFeature);
    EXPECT_EQ(designerHeaderText(c), s("No feature selected"));

    // Adding a feature makes it active, and the header joins its title and geometry name with a
    // bullet.
    c.addFeature(TemplateGeometryType::polygon, s("Parcels"));
    EXPECT_EQ(designerBody(c), DesignerBody::form);
    EXPECT_EQ(designerHeaderText(c), s("Parcels • Polygon"));
}

TEST(FormDesignerModel, ControlLookAlikesReadAsTheFieldAppsControls)
{
    struct Case {
        TemplateFieldType type;
        const char* hint;
        const char* label;
        std::optional<QString> defaultValue;
        QStringList options;
        FieldControlKind kind;
        const char* shown;
        bool isHint;
        FieldControlIcon icon;
    };
    using K = FieldControlKind;
    using I = FieldControlIcon;
    using T = TemplateFieldType;
    // Text and number inputs show the hint, or "Enter" plus the lower-cased label when the hint is
    // empty. A date field always shows Select date. A checkbox shows its default only for the
    // exact No tested here; lower-case yes falls back to the placeholder. A dropdown shows its
    // placeholder even when it has a default. Photo and video ignore the hint and show a caption
    // that is not a hint.
    const Case cases[] = {
        {T::text, "", "Tree Name", {}, {}, K::textInput, "Enter tree name", true, I::none},
        {T::text, "Common name", "Tree Name", {}, {}, K::textInput, "Common name", true, I::none},
        {T::integer, "", "Count", {}, {}, K::textInput, "Enter count", true, I::number},
        {T::decimal, "Metres", "Height", {}, {}, K::textInput, "Metres", true, I::numbers},
        {T::date, "When planted", "Planted", {}, {}, K::textInput, "Select date", true, I::calendar},
        {T::checkbox, "", "Healthy", {}, {}, K::dropDown, "Select Yes or No", true, I::none},
        {T::checkbox, "", "Healthy", s("No"), {}, K::dropDown, "No", false, I::none},
        {T::checkbox, "", "Healthy", s("yes"), {}, K::dropDown, "Select Yes or No", true, I::none},
        {T::dropdown, "", "Species", s("Oak"), {s("Oak"), s("Pine")}, K::dropDown, "Select an option", true, I::none},
        {T::dropdown, "", "Species", {}, {}, K::dropDown, "No options configured", true, I::none},
        {T::photo, "Hint", "Photo", {}, {}, K::button, "Capture photo", false, I::camera},
        {T::video, "", "Clip", {}, {}, K::button, "Capture video", false, I::videoCamera},
    };
    // Each row builds a bare field model, so the look depends only on these five values.
    for (const Case& c : cases) {
        TemplateFieldModel field;
        field.type = c.type;
        field.hint = s(c.hint);
        field.label = s(c.label);
        field.defaultValue = c.defaultValue;
        field.options = c.options;
        const FieldControlLook look = fieldControlLook(field);
        // The trace names the row by the type's JSON spelling and the expected text, so a failing
        // row can be found within the loop.
        SCOPED_TRACE(jsonValue(c.type).toStdString() + " " + c.shown);
        EXPECT_EQ(look.kind, c.kind);
        EXPECT_EQ(look.text, s(c.shown));
        EXPECT_EQ(look.isHint, c.isHint);
        EXPECT_EQ(look.icon, c.icon);
        // Checkbox entries are always Yes and No, whatever the options. Dropdown entries mirror
        // the options and are empty when none are configured.
        if (c.type == T::checkbox) {
            EXPECT_EQ(look.entries, (QStringList{s("Yes"), s("No")}));
        }
        if (c.type == T::dropdown) {
            EXPECT_EQ(look.entries, c.options);
        }
    }
}
