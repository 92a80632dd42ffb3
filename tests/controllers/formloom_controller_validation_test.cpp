// Template validation: the issue sentences, their order and the status line.
#include "controllers/formloom_controller.h"

#include "controllers/controller_test_support.h"

#include <gtest/gtest.h>

using namespace formloom;
using formloom::test::CountingListener;
using formloom::test::lines;
using formloom::test::s;

namespace {

// Selects the only field of `section` and updates it.
void updateOnlyField(FormloomController& c, const TemplateSectionPtr& section, const FieldUpdate& update)
{
    // updateField writes to whichever field is selected, so the selection comes first; at(0)
    // throws std::out_of_range when the section has no field rather than editing some other field.
    c.selectField(section, section->fields.at(0));
    c.updateField(update);
}

} // namespace

TEST(FormloomControllerValidation, GoldenListInOrder)
{
    FormloomController c;
    c.createNewTemplate(s("Survey"));
    // Blank and whitespace-only texts count as missing: the empty ID, the space title and the tab
    // version give the first three expected sentences.
    c.updateTemplate({.id = s(""), .title = s(" "), .version = s("\t")});

    // A feature without title, id or sections; blank texts are inserted as they stand.
    c.addFeature(TemplateGeometryType::point, s("x"));
    c.updateFeature({.id = s(""), .title = s(" ")});

    // Trees: three sections made by copying the first one.
    c.addFeature(TemplateGeometryType::point, s("Trees"));
    c.updateFeature({.id = s("trees")});
    // The field is added to the first Trees section before that section is copied, so each copy
    // carries a field of its own.
    c.addField();
    const TemplateFeaturePtr trees = c.activeFeature();
    c.selectSection(trees->sections[0]);
    c.duplicateSelection();
    c.duplicateSelection();
    ASSERT_EQ(trees->sections.size(), 3u);
    const TemplateSectionPtr blank = trees->sections[0];
    const TemplateSectionPtr plot = trees->sections[1];
    const TemplateSectionPtr plot2 = trees->sections[2];

    c.selectSection(blank);
    // The blank section and its field give four sentences: two for the section, named by its
    // feature, and two for the field, named by its blank section.
    c.updateSection({.id = s(""), .title = s(" ")});
    updateOnlyField(c, blank, {.id = s(""), .label = s(" ")});

    c.selectSection(plot);
    c.updateSection({.id = s("plot"), .title = s("Plot")});
    updateOnlyField(c, plot, {.id = s("height"), .label = s("Height")});

    c.selectSection(plot2);
    // The second "plot" and "height" repeat the IDs of the section before and its field; each
    // duplicate is reported once, naming the feature.
    c.updateSection({.id = s("plot"), .title = s("Plot 2")});
    updateOnlyField(c, plot2, {.id = s("height"), .label = s("Height again"), .type = TemplateFieldType::dropdown});
    // Minimum 5 over maximum 1 and minimum length 5 over maximum length 2 give the two range
    // sentences.
    c.updateFieldMinimum(5.0);
    c.updateFieldMaximum(1.0);
    c.updateFieldMinimumLength(5);
    c.updateFieldMaximumLength(2);
    // The new group starts with one condition at index 0, which is why condition 0 is updated
    // before any addRuleCondition.
    c.addRuleGroup();
    // Of the three conditions only "height" matches a field ID in Trees; "ghost" matches nothing
    // and "Height" matches only a label, so two reference sentences follow, one per bad condition.
    c.updateRuleCondition(0, 0, {.fieldId = s("ghost")});
    c.addRuleCondition(0);
    c.updateRuleCondition(0, 1, {.fieldId = s("height")});
    c.addRuleCondition(0);
    c.updateRuleCondition(0, 2, {.fieldId = s("Height")});

    c.addFeature(TemplateGeometryType::line, s("Roads"));
    // Roads takes the ID Trees already holds and has no section, giving the last two sentences.
    c.updateFeature({.id = s("trees")});

    // The listener is attached after all the edits, so it counts only the notifications from here
    // on.
    CountingListener listener(c);
    const QStringList expected = {
        s("Template title is required."),
        s("Template ID is required."),
        s("Template version is required."),
        s("A feature has no title."),
        s("Feature \" \" has no ID."),
        s("Feature \" \" needs at least one section."),
        s("A section in \"Trees\" has no title."),
        s("Section \" \" has no ID."),
        s("A field in \" \" has no label."),
        s("Field \" \" has no ID."),
        s("Duplicate section ID in \"Trees\": plot."),
        s("Duplicate field ID in \"Trees\": height."),
        s("Options field \"Height again\" needs at least one option."),
        s("Field \"Height again\" has a minimum greater than its maximum."),
        s("Field \"Height again\" has an invalid length range."),
        s("Field \"Height again\" references a missing field in \"Trees\"."),
        s("Field \"Height again\" references a missing field in \"Trees\"."),
        s("Duplicate feature ID: trees."),
        s("Feature \"Roads\" needs at least one section."),
    };
    // The sentences follow a walk through the template: template checks, then each feature, its
    // sections and their fields in order; a repeated ID is reported at its later holder where the
    // missing-ID check would go, which is why the duplicate feature ID precedes the Roads section
    // sentence.
    EXPECT_EQ(lines(c.validateTemplate()), lines(expected));
    // 19 is the size of expected; one issue takes the singular form further down.
    EXPECT_EQ(c.statusMessage(), s("Validation found 19 issues"));
    EXPECT_EQ(listener.take(), 1);

    // The one sentence that excludes the feature checks.
    c.createNewTemplate(s("Empty"));
    // A new template's own title, ID and version pass, since only the feature sentence appears,
    // and none of the earlier issues remain.
    EXPECT_EQ(c.validateTemplate(), QStringList{s("Add at least one feature.")});
    EXPECT_EQ(c.statusMessage(), s("Validation found 1 issue"));
    EXPECT_EQ(listener.take(), 2);
}

TEST(FormloomControllerValidation, FieldIdsAreUniquePerFeatureAndRulesLookOnlyThere)
{
    FormloomController c;
    c.createNewTemplate(s("Survey"));
    c.addFeature(TemplateGeometryType::point, s("Trees"));
    c.addField();
    c.addField();
    // Both fields added above sit in this first Trees section; the pointer is kept because Roads
    // becomes the active feature next.
    const TemplateSectionPtr trees = c.activeFeature()->sections[0];
    c.addFeature(TemplateGeometryType::line, s("Roads"));
    c.addField();
    const TemplateFieldPtr roadField = c.activeFeature()->sections[0]->fields[0];
    // The same section and field ids in another feature are fine.
    c.selectSection(c.activeFeature()->sections[0]);
    // Roads' section takes the Trees section's ID, and no duplicate-section sentence follows
    // because section IDs are compared within one feature.
    c.updateSection({.id = trees->id});

    c.selectField(trees, trees->fields[0]);
    c.updateField({.id = s("same")});
    c.addRuleGroup();
    // The condition names the Roads field by the ID it has at this point; the resulting sentence
    // names Trees, the feature that holds the rule.
    c.updateRuleCondition(0, 0, {.fieldId = roadField->id});
    c.selectField(trees, trees->fields[1]);
    c.updateField({.id = s("same")});
    c.selectField(c.activeFeature()->sections[0], roadField);
    // The Roads field's "same" adds no sentence, because field IDs are compared only within a
    // feature.
    c.updateField({.id = s("same")});

    // The reference sentence comes first because it belongs to the first field, while the
    // duplicate is reported at the second holder of "same".
    EXPECT_EQ(lines(c.validateTemplate()), lines({
                                               s("Field \"Field 1\" references a missing field in \"Trees\"."),
                                               s("Duplicate field ID in \"Trees\": same."),
                                           }));
    EXPECT_EQ(c.statusMessage(), s("Validation found 2 issues"));

    // Equal limits are a valid range.
    c.selectField(trees, trees->fields[1]);
    // Renaming the second field removes the duplicate and gives the rule a target inside Trees.
    c.updateField({.id = s("other")});
    // The rule and the limits below apply to the selected field, so the first field is selected
    // again.
    c.selectField(trees, trees->fields[0]);
    c.updateRuleCondition(0, 0, {.fieldId = s("other")});
    c.updateFieldMinimum(2.0);
    c.updateFieldMaximum(2.0);
    c.updateFieldMinimumLength(3);
    c.updateFieldMaximumLength(3);
    EXPECT_TRUE(c.validateTemplate().isEmpty());
    EXPECT_EQ(c.statusMessage(), s("Template validation passed"));
}

TEST(FormloomControllerValidation, WithoutTemplate)
{
    FormloomController c;
    CountingListener listener(c);
    EXPECT_EQ(c.validateTemplate(), QStringList{s("No template is currently loaded.")});
    EXPECT_EQ(c.statusMessage(), s("No template to validate"));
    EXPECT_EQ(listener.take(), 1) << "validation notifies even without a template";
    // Validation only reports; it leaves the unsaved-changes flag unset.
    EXPECT_FALSE(c.hasUnsavedChanges());
}
