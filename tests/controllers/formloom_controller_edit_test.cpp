// The controller's state, selection and edit operations, driven through its own API.
#include "controllers/formloom_controller.h"

#include "controllers/controller_test_support.h"

#include <gtest/gtest.h>

#include <functional>

using namespace formloom;
using formloom::test::CountingListener;
using formloom::test::s;
using formloom::test::Scene;

namespace {

// Field ids in list order, used to check where copies land and which ids the counter handed out.
QStringList ids(const std::vector<TemplateFieldPtr>& fields)
{
    QStringList out;
    for (const TemplateFieldPtr& field : fields)
        out << field->id;
    return out;
}

// Field labels in list order, used to check the order after moves and the Copy suffixes.
QStringList labels(const std::vector<TemplateFieldPtr>& fields)
{
    QStringList out;
    for (const TemplateFieldPtr& field : fields)
        out << field->label;
    return out;
}

// Copies the included geometry types in their stored order, because the tests check order as well
// as membership.
std::vector<TemplateGeometryType> geometryTypes(const TemplateModel& model)
{
    return {model.includedGeometryTypes.begin(), model.includedGeometryTypes.end()};
}

// A dropdown field "Kind" with options A and B, a parent field and a default, selected.
TemplateFieldPtr makeDropdown(Scene& scene)
{
    FormloomController& c = scene.controller;
    c.selectField(scene.general, scene.first);
    // Makes Field 1 a dropdown named Kind with options A and B.
    c.updateField({.label = s("Kind"), .type = TemplateFieldType::dropdown, .options = QStringList{s("A"), s("B")}});
    // A parent field must be set before parent values are accepted; the failed-preconditions test
    // shows that updateOptionParentValue does nothing without one. field_4 is Scene's second
    // field.
    c.updateFieldDependency(scene.second->id);
    c.updateOptionParentValue(s("A"), s("x"));
    // The default is set last, once A is an option. The caller then expects two parent value
    // entries, A to x and B to the empty text.
    c.updateField({.defaultValue = s("A")});
    return scene.first;
}

} // namespace

TEST(FormloomController, StartsEmpty)
{
    FormloomController controller;
    EXPECT_EQ(controller.statusMessage(), s("Ready"));
    EXPECT_EQ(controller.templateModel(), nullptr);
    EXPECT_EQ(controller.selection(), TemplateSelection::none());
    EXPECT_EQ(controller.documentTitle(), s("No template"));
    EXPECT_EQ(controller.fieldCount(), 0);
    EXPECT_EQ(controller.sectionCount(), 0);
    EXPECT_EQ(controller.activeFeature(), nullptr);
    // A fresh controller has no path, and nothing is unsaved.
    EXPECT_FALSE(controller.currentPath().has_value());
    EXPECT_FALSE(controller.hasUnsavedChanges());
}

TEST(FormloomController, CreateNewTemplate)
{
    FormloomController controller;
    CountingListener listener(controller);
    // A blank title falls back to New Template and an empty type list to point alone; exactly one
    // notification follows.
    controller.createNewTemplate(s(" \t "), {});
    EXPECT_EQ(listener.take(), 1);
    const TemplateModelPtr model = controller.templateModel();
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->title, s("New Template"));
    // The id is derived from the title, lower-cased with spaces as underscores, so New Template
    // becomes new_template.
    EXPECT_EQ(model->id, s("new_template"));
    EXPECT_EQ(model->description, s("Lumecarta One survey template package"));
    EXPECT_EQ(geometryTypes(*model), std::vector{TemplateGeometryType::point});
    EXPECT_TRUE(model->features.empty());
    EXPECT_EQ(model->version, s("1.0.0"));
    EXPECT_TRUE(model->createdAt.isUtc());
    // Both timestamps are taken once at creation, so they are equal.
    EXPECT_EQ(model->createdAt, model->modifiedAt);
    EXPECT_EQ(controller.selection(), TemplateSelection::templateSelection());
    EXPECT_EQ(controller.statusMessage(), s("New template created"));
    EXPECT_TRUE(controller.hasUnsavedChanges());
    EXPECT_EQ(controller.documentTitle(), s("New Template *"));

    // The dialog's chosen order is kept, and the id counter carries on across templates.
    controller.addFeature(TemplateGeometryType::point, s("Trees"));
    // The title is trimmed to Tree Survey 2024!, and the id drops the ! and lower-cases the rest
    // to tree_survey_2024.
    controller.createNewTemplate(s("  Tree Survey 2024! "), {TemplateGeometryType::line, TemplateGeometryType::point});
    EXPECT_EQ(controller.templateModel()->title, s("Tree Survey 2024!"));
    EXPECT_EQ(controller.templateModel()->id, s("tree_survey_2024"));
    EXPECT_EQ(geometryTypes(*controller.templateModel()),
              (std::vector{TemplateGeometryType::line, TemplateGeometryType::point}));
    // An empty feature title is accepted. The id feature_2 shows that the counter was not reset by
    // the second createNewTemplate, because Trees drew feature_1 in the first template.
    controller.addFeature(TemplateGeometryType::line, s(""));
    EXPECT_EQ(controller.templateModel()->features[0]->id, s("feature_2"));

    // The home shell names the new template right after creating it.
    listener.take();
    // updateTemplate normalises the given id the same way, giving rics_plan, but stores the title
    // exactly as given.
    controller.updateTemplate({.id = s("RICS Plan"), .title = s(" RICS "), .description = s("d")});
    EXPECT_EQ(listener.take(), 1);
    EXPECT_EQ(controller.statusMessage(), s("Template updated"));
    EXPECT_EQ(controller.templateModel()->id, s("rics_plan"));
    EXPECT_EQ(controller.templateModel()->title, s(" RICS ")) << "titles are stored untrimmed";
    // The document title is the stored title plus " *" while changes are unsaved, hence the double
    // space after RICS.
    EXPECT_EQ(controller.documentTitle(), s(" RICS  *"));
    controller.updateTemplate({});
    EXPECT_EQ(listener.take(), 1) << "an update without values still notifies";
}

TEST(FormloomController, SelectionOperations)
{
    Scene scene;
    FormloomController& c = scene.controller;
    CountingListener listener(c);
    // A feature built outside the controller belongs to no template, so selecting it must be
    // ignored.
    auto foreign = std::make_shared<TemplateFeatureModel>();

    c.selectFeature(foreign);
    c.selectFeature(nullptr);
    c.selectSection(nullptr);
    c.selectField(scene.general, nullptr);
    EXPECT_EQ(listener.take(), 0) << "a feature of no template, or nothing, is not selected";
    // The status still reflects Scene's last selection, of Trees.
    EXPECT_EQ(c.statusMessage(), s("Trees selected"));

    c.selectFeature(scene.roads);
    EXPECT_EQ(listener.take(), 1);
    EXPECT_EQ(c.statusMessage(), s("Roads selected"));
    // Selecting a feature also makes it active, and the section and field counts follow the active
    // feature: Roads has one section with one field.
    EXPECT_EQ(c.templateModel()->activeFeatureIndex, 1);
    EXPECT_EQ(c.selection(), TemplateSelection::forFeature(scene.roads));
    EXPECT_EQ(c.sectionCount(), 1);
    EXPECT_EQ(c.fieldCount(), 1);

    // Sections and fields are selected without changing the active feature.
    c.selectSection(scene.general);
    EXPECT_EQ(listener.take(), 1);
    EXPECT_EQ(c.statusMessage(), s("Section selected"));
    EXPECT_EQ(c.selection(), TemplateSelection::forSection(scene.general));
    EXPECT_EQ(c.templateModel()->activeFeatureIndex, 1);
    c.selectField(scene.general, scene.second);
    EXPECT_EQ(listener.take(), 1);
    EXPECT_EQ(c.statusMessage(), s("Field selected"));
    EXPECT_EQ(c.selection(), TemplateSelection::forField(scene.general, scene.second));
    // The active feature stays Roads even though the selected field belongs to Trees.
    EXPECT_EQ(c.activeFeature(), scene.roads);

    c.selectTemplate();
    EXPECT_EQ(listener.take(), 1);
    EXPECT_EQ(c.statusMessage(), s("Template selected"));
    EXPECT_EQ(c.selection(), TemplateSelection::templateSelection());

    // Without a template there is nothing to select, so nothing is notified and the status stays
    // Ready.
    FormloomController empty;
    CountingListener emptyListener(empty);
    empty.selectTemplate();
    EXPECT_EQ(emptyListener.take(), 0);
    EXPECT_EQ(empty.statusMessage(), s("Ready"));
}

TEST(FormloomController, MarkExportedNamesOnlyTheFile)
{
    FormloomController c;
    CountingListener listener(c);
    const struct {
        const char* path;
        const char* status;
    } cases[] = {
        {"/home/ann/plans/trees.kvf", "Exported trees.kvf"},
        {"C:\\Users\\Ann\\trees.kvf", "Exported trees.kvf"},
        {"C:\\Users/Ann\\mixed/a.kvf", "Exported a.kvf"},
        {"plain.kvf", "Exported plain.kvf"},
        {"/home/ann/", "Exported "},
    };
    // Each call keeps the text after the last slash or backslash, whichever separator that is. A
    // trailing separator leaves an empty name, and every call notifies once.
    for (const auto& cs : cases) {
        c.markExported(s(cs.path));
        EXPECT_EQ(c.statusMessage(), s(cs.status)) << cs.path;
        EXPECT_EQ(listener.take(), 1);
    }
}

// Operations whose precondition fails change nothing and notify no one.
TEST(FormloomController, FailedPreconditionsDoNothing)
{
    // Each row arranges a Scene, acts, and expects everything in the snapshot below to be
    // unchanged. Scene's feature Trees starts selected, which is why updateSection is rejected.
    // With three fields, from must lie in 0 to 2 and to in 0 to 3, because a to of 3 means after
    // the last field. The rule rows need the selected field to be a dropdown target or to have
    // another field to refer to.
    const struct {
        const char* name;
        std::function<void(Scene&)> arrange;
        std::function<void(Scene&)> act;
    } cases[] = {
        {"add field without features", [](Scene& sc) { sc.controller.createNewTemplate(); },
         [](Scene& sc) { sc.controller.addField(); }},
        {"duplicate the template", [](Scene& sc) { sc.controller.selectTemplate(); },
         [](Scene& sc) { sc.controller.duplicateSelection(); }},
        {"duplicate a field not in the selected section",
         [](Scene& sc) { sc.controller.selectField(sc.general, sc.roadField); },
         [](Scene& sc) { sc.controller.duplicateSelection(); }},
        {"delete a field not in the selected section",
         [](Scene& sc) { sc.controller.selectField(sc.roadSection, sc.first); },
         [](Scene& sc) { sc.controller.deleteSelection(); }},
        {"duplicate a section of another feature", [](Scene& sc) { sc.controller.selectSection(sc.roadSection); },
         [](Scene& sc) { sc.controller.duplicateSelection(); }},
        {"delete a section of another feature", [](Scene& sc) { sc.controller.selectSection(sc.roadSection); },
         [](Scene& sc) { sc.controller.deleteSelection(); }},
        {"move the first section up", [](Scene& sc) { sc.controller.selectSection(sc.general); },
         [](Scene& sc) { sc.controller.moveSelectionUp(); }},
        {"move the last feature down", [](Scene& sc) { sc.controller.selectFeature(sc.roads); },
         [](Scene& sc) { sc.controller.moveSelectionDown(); }},
        {"move the first field up", [](Scene& sc) { sc.controller.selectField(sc.general, sc.first); },
         [](Scene& sc) { sc.controller.moveSelectionUp(); }},
        {"move the template", [](Scene& sc) { sc.controller.selectTemplate(); },
         [](Scene& sc) { sc.controller.moveSelectionDown(); }},
        {"reorder from past the end", [](Scene&) {}, [](Scene& sc) { sc.controller.reorderFields(sc.general, 3, 0); }},
        {"reorder to past the end", [](Scene&) {}, [](Scene& sc) { sc.controller.reorderFields(sc.general, 0, 4); }},
        {"reorder from a negative index", [](Scene&) {},
         [](Scene& sc) { sc.controller.reorderFields(sc.general, -1, 0); }},
        {"update a section with the feature selected", [](Scene&) {},
         [](Scene& sc) { sc.controller.updateSection({.title = s("X")}); }},
        {"update a field with a section selected", [](Scene& sc) { sc.controller.selectSection(sc.general); },
         [](Scene& sc) {
             // Each of these needs a selected field; with a section selected, none of them
             // applies.
             sc.controller.updateField({.label = s("X")});
             sc.controller.updateFieldMinimum(1.0);
             sc.controller.updateFieldMaximumLength(3);
             sc.controller.addRuleGroup();
         }},
        {"dependency of a text field", [](Scene& sc) { sc.controller.selectField(sc.general, sc.first); },
         [](Scene& sc) { sc.controller.updateFieldDependency(s("field_4")); }},
        {"parent value without a parent field", [](Scene& sc) { sc.controller.selectField(sc.general, sc.first); },
         [](Scene& sc) { sc.controller.updateOptionParentValue(s("A"), s("x")); }},
        {"rule on the only field of a feature",
         [](Scene& sc) {
             // Roads' only field has no other field that a new condition could refer to.
             sc.controller.selectFeature(sc.roads);
             sc.controller.selectField(sc.roadSection, sc.roadField);
         },
         [](Scene& sc) { sc.controller.addRuleGroup(); }},
        {"rule indices out of range",
         [](Scene& sc) {
             // Leaves Field 1 with one rule group holding one condition, so only group 0 and
             // condition 0 exist.
             sc.controller.selectField(sc.general, sc.first);
             sc.controller.addRuleGroup();
         },
         [](Scene& sc) {
             FormloomController& c = sc.controller;
             // Every index below falls outside that single group or condition, including the
             // negative ones.
             c.addRuleCondition(1);
             c.addRuleCondition(-1);
             c.updateRuleGroup(1, {.logic = RuleLogic::any});
             c.toggleRuleAllowedOption(-1, s("A"), true);
             c.removeRuleGroup(1);
             c.updateRuleCondition(0, 1, {.value = s("v")});
             c.updateRuleCondition(0, -1, {.value = s("v")});
             c.removeRuleCondition(0, 1);
             c.removeRuleCondition(1, 0);
         }},
    };
    for (const auto& cs : cases) {
        // A fresh Scene per row keeps changes from earlier rows out.
        Scene scene;
        cs.arrange(scene);
        FormloomController& c = scene.controller;
        const QString status = c.statusMessage();
        const TemplateSelection selection = c.selection();
        // Comparing idSequence shows that a rejected operation draws no ids.
        const std::int64_t sequence = c.idSequence();
        const std::vector<TemplateFieldPtr> fields = scene.general->fields;
        const size_t features = c.templateModel()->features.size();
        const size_t sections = scene.trees->sections.size();
        // The first field's condition count is only defined once it has a rule, as in the last
        // row.
        const size_t rules = scene.first->rules.empty() ? 0 : scene.first->rules[0]->conditions.size();
        // Comparing the JSON built before and after catches any change the narrower checks miss.
        const QString json = c.buildJson();
        // Attached after arrange, so only notifications from the act are counted.
        CountingListener listener(c);
        cs.act(scene);
        EXPECT_EQ(listener.take(), 0) << cs.name;
        EXPECT_EQ(c.statusMessage(), status) << cs.name;
        EXPECT_EQ(c.selection(), selection) << cs.name;
        EXPECT_EQ(c.idSequence(), sequence) << cs.name;
        EXPECT_EQ(scene.general->fields, fields) << cs.name;
        EXPECT_EQ(c.templateModel()->features.size(), features) << cs.name;
        EXPECT_EQ(scene.trees->sections.size(), sections) << cs.name;
        EXPECT_EQ(scene.first->rules.empty() ? 0 : scene.first->rules[0]->conditions.size(), rules) << cs.name;
        EXPECT_EQ(scene.first->label, s("Field 1")) << cs.name;
        EXPECT_EQ(c.buildJson(), json) << cs.name;
    }
}

TEST(FormloomController, AddFeatureAndField)
{
    FormloomController c;
    c.createNewTemplate(s("Survey"), {TemplateGeometryType::point});
    CountingListener listener(c);

    // The title is trimmed to Parcels. As the first id drawn after the template was created, it
    // gets feature_1, and polygon is appended after point in the template's types.
    c.addFeature(TemplateGeometryType::polygon, s("  Parcels "));
    EXPECT_EQ(listener.take(), 1);
    EXPECT_EQ(c.statusMessage(), s("Parcels added"));
    const TemplateFeaturePtr parcels = c.templateModel()->features.back();
    EXPECT_EQ(parcels->id, s("feature_1"));
    EXPECT_EQ(parcels->title, s("Parcels"));
    EXPECT_EQ(c.selection(), TemplateSelection::forFeature(parcels));
    EXPECT_EQ(geometryTypes(*c.templateModel()),
              (std::vector{TemplateGeometryType::point, TemplateGeometryType::polygon}));

    // The first field of a feature without sections brings its default section along.
    c.addField();
    EXPECT_EQ(listener.take(), 1);
    EXPECT_EQ(c.statusMessage(), s("Field added"));
    // The default section draws section_2 before the field draws field_3, because sections and
    // fields share one counter in creation order.
    ASSERT_EQ(parcels->sections.size(), 1u);
    const TemplateSectionPtr section = parcels->sections[0];
    EXPECT_EQ(section->id, s("section_2"));
    EXPECT_EQ(section->title, s("General Information"));
    EXPECT_TRUE(section->isDefault);
    ASSERT_EQ(section->fields.size(), 1u);
    const TemplateFieldPtr field = section->fields[0];
    EXPECT_EQ(field->id, s("field_3"));
    EXPECT_EQ(field->label, s("Field 1"));
    EXPECT_EQ(field->type, TemplateFieldType::text);
    EXPECT_EQ(c.selection(), TemplateSelection::forField(section, field));

    // With a field selected the new field goes after the last field of its section.
    c.addFeature(TemplateGeometryType::point, s(""));
    // A blank or empty title gets a generated Feature N name; here N equals the feature count
    // after the add.
    EXPECT_EQ(c.statusMessage(), s("Feature 2 added"));
    c.addFeature(TemplateGeometryType::point, s(" "));
    EXPECT_EQ(c.statusMessage(), s("Feature 3 added"));
    // Clears the count so the six calls below, three selections and three additions, are counted
    // together.
    listener.take();
    // Whether the feature or the section is selected, the new field is appended to the end of that
    // section, so the labels run Field 1 to Field 4.
    c.selectFeature(parcels);
    c.addField();
    c.selectSection(section);
    c.addField();
    c.selectField(section, field);
    c.addField();
    EXPECT_EQ(listener.take(), 6);
    EXPECT_EQ(labels(section->fields), (QStringList{s("Field 1"), s("Field 2"), s("Field 3"), s("Field 4")}));
    EXPECT_EQ(c.selection(), TemplateSelection::forField(section, section->fields.back()));
    // The counts follow the active feature, Parcels, which now holds four fields in one section.
    EXPECT_EQ(c.fieldCount(), 4);
    EXPECT_EQ(c.sectionCount(), 1);
}

TEST(FormloomController, DuplicateCopiesRightAfterTheOriginal)
{
    Scene scene;
    FormloomController& c = scene.controller;
    CountingListener listener(c);

    c.selectField(scene.general, scene.first);
    c.addRuleGroup(); // Field 1 shows when field_4 equals ""
    listener.take();
    // The copy draws field_9 (Scene left the counter at 8) and sits right after Field 1. Its rule
    // still points at field_4; the condition is not remapped.
    c.duplicateSelection();
    EXPECT_EQ(listener.take(), 1);
    EXPECT_EQ(c.statusMessage(), s("Field duplicated"));
    EXPECT_EQ(ids(scene.general->fields), (QStringList{s("field_3"), s("field_9"), s("field_4"), s("field_5")}));
    const TemplateFieldPtr copy = scene.general->fields[1];
    EXPECT_EQ(copy->label, s("Field 1 Copy"));
    EXPECT_EQ(copy->rules[0]->conditions[0]->fieldId, s("field_4"));
    EXPECT_EQ(c.selection(), TemplateSelection::forField(scene.general, copy));

    c.selectSection(scene.general);
    // Renaming the section first shows that the copy's title gains Copy.
    c.updateSection({.title = s("Site")});
    listener.take();
    c.duplicateSelection();
    EXPECT_EQ(listener.take(), 1);
    EXPECT_EQ(c.statusMessage(), s("Section duplicated"));
    ASSERT_EQ(scene.trees->sections.size(), 2u);
    const TemplateSectionPtr site = scene.trees->sections[1];
    EXPECT_EQ(site->title, s("Site Copy"));
    EXPECT_EQ(site->id, s("section_10"));
    EXPECT_TRUE(site->isDefault);
    // The section copy draws section_10, then its four fields draw field_11 to field_14 in order.
    // isDefault is copied, and each field label gains another Copy, hence Field 1 Copy Copy.
    EXPECT_EQ(ids(site->fields), (QStringList{s("field_11"), s("field_12"), s("field_13"), s("field_14")}));
    EXPECT_EQ(labels(site->fields),
              (QStringList{s("Field 1 Copy"), s("Field 1 Copy Copy"), s("Field 2 Copy"), s("Field 3 Copy")}));
    EXPECT_EQ(c.selection(), TemplateSelection::forSection(site));

    c.selectFeature(scene.trees);
    listener.take();
    // Duplicating Trees copies both sections and all eight fields as new objects; only the feature
    // title gains Copy, and the section titles stay as they were.
    c.duplicateSelection();
    EXPECT_EQ(listener.take(), 1);
    EXPECT_EQ(c.statusMessage(), s("Feature duplicated"));
    const std::vector<TemplateFeaturePtr>& features = c.templateModel()->features;
    ASSERT_EQ(features.size(), 3u);
    const TemplateFeaturePtr treesCopy = features[1];
    EXPECT_EQ(features[2], scene.roads);
    EXPECT_EQ(treesCopy->title, s("Trees Copy"));
    EXPECT_EQ(treesCopy->geometryType, TemplateGeometryType::point);
    // Ids are drawn feature first, then each section followed by its fields.
    EXPECT_EQ(treesCopy->id, s("feature_15"));
    ASSERT_EQ(treesCopy->sections.size(), 2u);
    EXPECT_EQ(treesCopy->sections[0]->id, s("section_16"));
    EXPECT_EQ(treesCopy->sections[0]->title, s("Site"));
    // section_21 comes next because section_16 is followed by its four fields, field_17 to
    // field_20.
    EXPECT_EQ(treesCopy->sections[1]->id, s("section_21"));
    EXPECT_EQ(treesCopy->sections[1]->title, s("Site Copy"));
    EXPECT_EQ(ids(treesCopy->sections[1]->fields),
              (QStringList{s("field_22"), s("field_23"), s("field_24"), s("field_25")}));
    EXPECT_NE(treesCopy->sections[0]->fields[0], scene.first);
    // The copy is inserted at index 1 and becomes active, which pushes Roads to index 2.
    EXPECT_EQ(c.templateModel()->activeFeatureIndex, 1);
    EXPECT_EQ(c.selection(), TemplateSelection::forFeature(treesCopy));
}

TEST(FormloomController, DeleteByKind)
{
    Scene scene;
    FormloomController& c = scene.controller;
    CountingListener listener(c);

    c.selectField(scene.general, scene.second);
    // Deleting a field notifies twice and moves the selection up to the field's section.
    c.deleteSelection();
    EXPECT_EQ(listener.take(), 2);
    EXPECT_EQ(c.statusMessage(), s("Field deleted"));
    EXPECT_EQ(labels(scene.general->fields), (QStringList{s("Field 1"), s("Field 3")}));
    EXPECT_EQ(c.selection(), TemplateSelection::forSection(scene.general));

    // With the section now selected, the same call deletes the whole section and selects its
    // feature.
    c.deleteSelection();
    EXPECT_EQ(listener.take(), 1);
    EXPECT_EQ(c.statusMessage(), s("Section deleted"));
    EXPECT_TRUE(scene.trees->sections.empty());
    EXPECT_EQ(c.selection(), TemplateSelection::forFeature(scene.trees));

    // Deleting the active middle feature hands its place to the one after it.
    c.addFeature(TemplateGeometryType::polygon, s("Parcels"));
    const TemplateFeaturePtr parcels = c.templateModel()->features[2];
    c.selectFeature(scene.roads);
    listener.take();
    c.deleteSelection();
    EXPECT_EQ(listener.take(), 1);
    EXPECT_EQ(c.statusMessage(), s("Feature deleted"));
    // Parcels slides into index 1, so the active index stays 1 and now points at Parcels.
    EXPECT_EQ(c.templateModel()->activeFeatureIndex, 1);
    EXPECT_EQ(c.selection(), TemplateSelection::forFeature(parcels));

    // Deleting the last one lowers the index to the new last feature.
    c.deleteSelection();
    // Roads was already gone, so deleting the last feature, Parcels, drops the index to 0, which
    // is Trees.
    EXPECT_EQ(c.templateModel()->activeFeatureIndex, 0);
    EXPECT_EQ(c.selection(), TemplateSelection::forFeature(scene.trees));
    // Removing the only feature leaves the index at 0 and selects the template, whose geometry
    // type then reads point.
    c.deleteSelection();
    EXPECT_TRUE(c.templateModel()->features.empty());
    EXPECT_EQ(c.templateModel()->activeFeatureIndex, 0);
    EXPECT_EQ(c.selection(), TemplateSelection::templateSelection());
    EXPECT_EQ(c.fieldCount(), 0);
    EXPECT_EQ(c.templateModel()->geometryType(), TemplateGeometryType::point);
    // Two notifications, one for each of the two feature deletions above.
    EXPECT_EQ(listener.take(), 2);

    // Deleting the template closes it.
    c.deleteSelection();
    EXPECT_EQ(listener.take(), 1);
    EXPECT_EQ(c.statusMessage(), s("Template closed"));
    EXPECT_EQ(c.templateModel(), nullptr);
    EXPECT_EQ(c.selection(), TemplateSelection::none());
    EXPECT_FALSE(c.hasUnsavedChanges());
    EXPECT_FALSE(c.currentPath().has_value());
    EXPECT_EQ(c.documentTitle(), s("No template"));
    // With no template there is nothing to delete, and no one is notified.
    c.deleteSelection();
    EXPECT_EQ(listener.take(), 0);
}

TEST(FormloomController, MoveAndReorder)
{
    Scene scene;
    FormloomController& c = scene.controller;
    CountingListener listener(c);

    // Scene leaves Trees selected at index 0, so moving down swaps it with Roads.
    c.moveSelectionDown();
    EXPECT_EQ(listener.take(), 1);
    EXPECT_EQ(c.statusMessage(), s("Feature moved"));
    EXPECT_EQ(c.templateModel()->features[1], scene.trees);
    EXPECT_EQ(c.templateModel()->activeFeatureIndex, 1) << "the moved feature stays active";
    EXPECT_EQ(c.selection(), TemplateSelection::forFeature(scene.trees));

    c.selectField(scene.general, scene.first);
    // Moving a field swaps it with the next one and keeps it selected.
    c.moveSelectionDown();
    EXPECT_EQ(c.statusMessage(), s("Field moved"));
    EXPECT_EQ(labels(scene.general->fields), (QStringList{s("Field 2"), s("Field 1"), s("Field 3")}));
    EXPECT_EQ(c.selection(), TemplateSelection::forField(scene.general, scene.first));

    // Builds a second section. A fourth field is added to General Information, then a feature is
    // added, which takes the selection. Trees and its section are selected again and duplicated,
    // and the copy at index 1 is moved up to index 0.
    c.selectSection(scene.general);
    c.addField(); // into General Information
    c.addFeature(TemplateGeometryType::point, s("Extra"));
    c.selectFeature(scene.trees);
    c.selectSection(scene.general);
    c.duplicateSelection();
    const TemplateSectionPtr copy = scene.trees->sections[1];
    c.moveSelectionUp();
    EXPECT_EQ(c.statusMessage(), s("Section moved"));
    EXPECT_EQ(scene.trees->sections[0], copy);
    EXPECT_EQ(c.selection(), TemplateSelection::forSection(copy));
    listener.take();

    // New positions count the dragged field still in place, so downward moves land one less.
    const struct {
        int from;
        int to;
        const char* order;
    } cases[] = {
        {0, 2, "2 1 3"}, // from 1 2 3
        {1, 3, "1 3 2"}, {2, 0, "3 1 2"}, {0, 0, "1 2 3"}, {0, 1, "1 2 3"},
    };
    // Each row resets General Information to Field 1, 2, 3. The target to is a slot in the list
    // before removal, so 0 to 2 removes Field 1 and inserts it at 1, giving 2 1 3. A move to the
    // same slot, or to the one right after, leaves the order as it is but still notifies.
    for (const auto& cs : cases) {
        std::vector<TemplateFieldPtr> fields{scene.first, scene.second, scene.third};
        scene.general->fields = fields;
        c.reorderFields(scene.general, cs.from, cs.to);
        EXPECT_EQ(listener.take(), 1) << cs.from << "->" << cs.to;
        EXPECT_EQ(c.statusMessage(), s("Field reordered"));
        QStringList order;
        for (const TemplateFieldPtr& field : scene.general->fields)
            order << field->label.mid(6);
        EXPECT_EQ(order.join(QLatin1Char(' ')), s(cs.order)) << cs.from << "->" << cs.to;
        // Whatever the move, the moved field ends up selected.
        EXPECT_EQ(c.selection(), TemplateSelection::forField(scene.general, fields[static_cast<size_t>(cs.from)]));
    }
}

TEST(FormloomController, UpdateFeatureAndSection)
{
    Scene scene;
    FormloomController& c = scene.controller;
    CountingListener listener(c);

    // Only the id is normalised, to big_trees; the title keeps its spaces. Changing the geometry
    // to line adds line after point in the template's types.
    c.updateFeature({.id = s(" Big Trees "), .title = s(" Big trees "), .geometryType = TemplateGeometryType::line});
    EXPECT_EQ(listener.take(), 1);
    EXPECT_EQ(c.statusMessage(), s("Feature updated"));
    EXPECT_EQ(scene.trees->id, s("big_trees"));
    EXPECT_EQ(scene.trees->title, s(" Big trees "));
    EXPECT_EQ(scene.trees->geometryType, TemplateGeometryType::line);
    EXPECT_EQ(geometryTypes(*c.templateModel()),
              (std::vector{TemplateGeometryType::point, TemplateGeometryType::line}));
    c.updateFeature({.geometryType = TemplateGeometryType::point});
    EXPECT_EQ(geometryTypes(*c.templateModel()), (std::vector{TemplateGeometryType::point, TemplateGeometryType::line}))
        << "no type leaves the set";

    // Without a selected feature the active one is updated.
    c.selectTemplate();
    // Only the given description changes; the id, title and geometry set above stay.
    c.updateFeature({.description = s("woody")});
    EXPECT_EQ(scene.trees->description, s("woody"));

    c.selectField(scene.general, scene.first);
    listener.take();
    // With a field selected, updateSection changes the section holding it; Site! becomes the id
    // site.
    c.updateSection({.id = s("Site!"), .title = s("Site"), .description = s("d")});
    EXPECT_EQ(listener.take(), 1);
    EXPECT_EQ(c.statusMessage(), s("Section updated"));
    EXPECT_EQ(scene.general->id, s("site"));
    EXPECT_EQ(scene.general->title, s("Site"));
}

TEST(FormloomController, UpdateFieldValues)
{
    Scene scene;
    FormloomController& c = scene.controller;
    c.selectField(scene.general, scene.first);
    CountingListener listener(c);
    // One call sets every given value and notifies once. The id is normalised to tree_height,
    // while the label and required message keep their spaces.
    c.updateField({.id = s("  Tree Height "),
                   .label = s(" Height "),
                   .hint = s("m"),
                   .helperText = s("help"),
                   .required = true,
                   .visible = false,
                   .readOnly = true,
                   .requiredMessage = s(" Needed "),
                   .pattern = s("^[0-9]+$")});
    EXPECT_EQ(listener.take(), 1);
    EXPECT_EQ(c.statusMessage(), s("Field updated"));
    const TemplateFieldModel& f = *scene.first;
    EXPECT_EQ(f.id, s("tree_height"));
    EXPECT_EQ(f.label, s(" Height "));
    EXPECT_EQ(f.hint, s("m"));
    EXPECT_EQ(f.helperText, s("help"));
    EXPECT_TRUE(f.isRequired);
    EXPECT_FALSE(f.visible);
    EXPECT_TRUE(f.readOnly);
    EXPECT_EQ(f.requiredMessage, s(" Needed "));
    EXPECT_EQ(f.pattern, s("^[0-9]+$"));

    // Each limit setter notifies on its own and sets the Field rules updated status.
    c.updateFieldMinimum(1.5);
    c.updateFieldMaximum(-2.0);
    c.updateFieldMinimumLength(4);
    c.updateFieldMaximumLength(2);
    EXPECT_EQ(listener.take(), 4);
    EXPECT_EQ(c.statusMessage(), s("Field rules updated"));
    EXPECT_EQ(f.minimum, 1.5);
    EXPECT_EQ(f.maximum, -2.0) << "limits are not checked against each other here";
    EXPECT_EQ(f.minimumLength, 4);
    EXPECT_EQ(f.maximumLength, 2);
    // nullopt clears a limit, which is again one notification per call.
    c.updateFieldMinimum(std::nullopt);
    c.updateFieldMaximumLength(std::nullopt);
    EXPECT_FALSE(f.minimum.has_value());
    EXPECT_FALSE(f.maximumLength.has_value());
    EXPECT_EQ(listener.take(), 2);
}

TEST(FormloomController, UpdateFieldTypeOptionsAndDefaults)
{
    // Parent values are listed in key order, as the expectations show; after options C, A, D they
    // read A, C, D.
    struct Expect {
        QStringList options;
        std::optional<QString> defaultValue;
        std::optional<QString> parent;
        std::vector<std::pair<QString, QString>> parentValues;
    };
    // field_4 is Scene's second field, which makeDropdown sets as the parent.
    const QString parentId = s("field_4");
    const struct {
        const char* name;
        std::function<void(FormloomController&)> act;
        TemplateFieldType type;
        Expect expect;
    } cases[] = {
        {"to checkbox clears options, parent and the option default",
         [](FormloomController& c) { c.updateField({.type = TemplateFieldType::checkbox}); },
         TemplateFieldType::checkbox,
         {{}, std::nullopt, std::nullopt, {}}},
        {"to text clears all of it",
         [](FormloomController& c) { c.updateField({.type = TemplateFieldType::text}); },
         TemplateFieldType::text,
         {{}, std::nullopt, std::nullopt, {}}},
        {"the current type sent again changes nothing",
         [](FormloomController& c) { c.updateField({.type = TemplateFieldType::dropdown}); },
         TemplateFieldType::dropdown,
         {{s("A"), s("B")}, s("A"), parentId, {{s("A"), s("x")}, {s("B"), s("")}}}},
        {"new options keep matching parent values and add empty ones",
         [](FormloomController& c) {
             c.updateField({.options = QStringList{s("C"), s("A"), s("D")}});
         },
         TemplateFieldType::dropdown,
         {{s("C"), s("A"), s("D")}, s("A"), parentId, {{s("A"), s("x")}, {s("C"), s("")}, {s("D"), s("")}}}},
        {"a default that is no option any more is cleared",
         [](FormloomController& c) {
             c.updateField({.options = QStringList{s("B"), s("C")}});
         },
         TemplateFieldType::dropdown,
         {{s("B"), s("C")}, std::nullopt, parentId, {{s("B"), s("")}, {s("C"), s("")}}}},
        {"the empty default clears it",
         [](FormloomController& c) { c.updateField({.defaultValue = s("")}); },
         TemplateFieldType::dropdown,
         {{s("A"), s("B")}, std::nullopt, parentId, {{s("A"), s("x")}, {s("B"), s("")}}}},
        {"a default need not be an option",
         [](FormloomController& c) { c.updateField({.defaultValue = s("Z")}); },
         TemplateFieldType::dropdown,
         {{s("A"), s("B")}, s("Z"), parentId, {{s("A"), s("x")}, {s("B"), s("")}}}},
        {"dependency cleared",
         [](FormloomController& c) { c.updateFieldDependency(std::nullopt); },
         TemplateFieldType::dropdown,
         {{s("A"), s("B")}, s("A"), std::nullopt, {}}},
        {"dependency set anew empties every parent value",
         [](FormloomController& c) { c.updateFieldDependency(s("Any Text")); },
         TemplateFieldType::dropdown,
         {{s("A"), s("B")}, s("A"), s("Any Text"), {{s("A"), s("")}, {s("B"), s("")}}}},
        {"parent value absent stores the empty text, any option name goes",
         [](FormloomController& c) {
             c.updateOptionParentValue(s("A"), std::nullopt);
             c.updateOptionParentValue(s("Q"), s("y"));
         },
         TemplateFieldType::dropdown,
         {{s("A"), s("B")}, s("A"), parentId, {{s("A"), s("")}, {s("B"), s("")}, {s("Q"), s("y")}}}},
    };
    // Each row starts from a fresh Scene with a dropdown made by makeDropdown, so rows do not
    // affect each other.
    for (const auto& cs : cases) {
        Scene scene;
        const TemplateFieldPtr field = makeDropdown(scene);
        ASSERT_EQ(field->optionParentValues.size(), 2u);
        cs.act(scene.controller);
        EXPECT_EQ(field->type, cs.type) << cs.name;
        EXPECT_EQ(field->options, cs.expect.options) << cs.name;
        EXPECT_EQ(field->defaultValue, cs.expect.defaultValue) << cs.name;
        EXPECT_EQ(field->dependsOnFieldId, cs.expect.parent) << cs.name;
        // Compares the parent values as pairs in the field's iteration order.
        EXPECT_EQ(std::vector(field->optionParentValues.begin(), field->optionParentValues.end()),
                  cs.expect.parentValues)
            << cs.name;
    }

    // A Yes/No default survives the way to a dropdown and back; others do not.
    Scene scene;
    FormloomController& c = scene.controller;
    c.selectField(scene.general, scene.second);
    // Type and default in one call: the checkbox takes Yes as its default.
    c.updateField({.type = TemplateFieldType::checkbox, .defaultValue = s("Yes")});
    c.updateField({.type = TemplateFieldType::dropdown});
    EXPECT_EQ(scene.second->defaultValue, s("Yes"));
    c.updateField({.type = TemplateFieldType::checkbox});
    EXPECT_EQ(scene.second->defaultValue, s("Yes"));
    // Lower-case yes is accepted here but lost on the round trip through dropdown and back.
    c.updateField({.defaultValue = s("yes")});
    c.updateField({.type = TemplateFieldType::dropdown});
    c.updateField({.type = TemplateFieldType::checkbox});
    EXPECT_FALSE(scene.second->defaultValue.has_value()) << "only the exact Yes or No is kept";
    c.updateField({.defaultValue = s("No")});
    // Switching to integer drops even an exact No.
    c.updateField({.type = TemplateFieldType::integer});
    EXPECT_FALSE(scene.second->defaultValue.has_value());

    // A form that sends the current type again must not lose a text default.
    c.selectField(scene.general, scene.third);
    c.updateField({.defaultValue = s("abc")});
    c.updateField({.type = TemplateFieldType::text});
    EXPECT_EQ(scene.third->defaultValue, s("abc"));
}

TEST(FormloomController, RuleOperations)
{
    Scene scene;
    FormloomController& c = scene.controller;
    // A second field with the target's own id is no candidate.
    c.selectField(scene.general, scene.second);
    // The second field now has field_3, the first field's own id, so it cannot be the target of a
    // rule on Field 1.
    c.updateField({.id = s("field_3")});
    c.selectField(scene.general, scene.first);
    CountingListener listener(c);

    // A new group is all/show with no allowed options and one condition: equals "" on the first
    // other field whose id differs from the target's, here field_5.
    c.addRuleGroup();
    EXPECT_EQ(listener.take(), 1);
    EXPECT_EQ(c.statusMessage(), s("Field rules updated"));
    ASSERT_EQ(scene.first->rules.size(), 1u);
    const FieldRuleGroupPtr group = scene.first->rules[0];
    EXPECT_EQ(group->logic, RuleLogic::all);
    EXPECT_EQ(group->action, RuleAction::show);
    EXPECT_TRUE(group->allowedOptions.isEmpty());
    ASSERT_EQ(group->conditions.size(), 1u);
    EXPECT_EQ(group->conditions[0]->fieldId, s("field_5"));
    EXPECT_EQ(group->conditions[0]->operatorName, s("equals"));
    EXPECT_EQ(group->conditions[0]->value, s(""));

    c.addRuleCondition(0);
    // Condition values are stored verbatim, with no trimming or id normalisation.
    c.updateRuleCondition(0, 1, {.fieldId = s(" Not Normalised "), .operatorName = s("isEmpty"), .value = s(" v ")});
    EXPECT_EQ(group->conditions[1]->fieldId, s(" Not Normalised "));
    EXPECT_EQ(group->conditions[1]->operatorName, s("isEmpty"));
    EXPECT_EQ(group->conditions[1]->value, s(" v "));

    c.updateRuleGroup(0, {.action = RuleAction::filterOptions, .allowedOptions = QStringList{s("A")}});
    // Turning an option on twice adds it once.
    c.toggleRuleAllowedOption(0, s("B"), true);
    c.toggleRuleAllowedOption(0, s("B"), true);
    EXPECT_EQ(group->allowedOptions, (QStringList{s("A"), s("B")}));
    c.updateRuleGroup(0, {.logic = RuleLogic::any, .action = RuleAction::hide});
    EXPECT_EQ(group->logic, RuleLogic::any);
    EXPECT_EQ(group->allowedOptions, (QStringList{s("A"), s("B")})) << "a new action keeps the allowed options";
    group->allowedOptions << s("A");
    c.toggleRuleAllowedOption(0, s("A"), false);
    EXPECT_EQ(group->allowedOptions, (QStringList{s("B"), s("A")})) << "only the first occurrence goes";
    // Removing an option that is absent changes nothing.
    c.toggleRuleAllowedOption(0, s("missing"), false);
    // Eight notifications: addRuleCondition, updateRuleCondition, two updateRuleGroup calls and
    // four toggles, each notifying even when nothing changes.
    EXPECT_EQ(listener.take(), 8);

    // Removing the only condition left takes the rule with it.
    c.addRuleGroup();
    // Group 0 holds two conditions, so the first removal leaves one.
    c.removeRuleCondition(0, 0);
    EXPECT_EQ(group->conditions.size(), 1u);
    // Removing its last condition removes group 0, so the group added above moves to index 0.
    c.removeRuleCondition(0, 0);
    ASSERT_EQ(scene.first->rules.size(), 1u);
    EXPECT_NE(scene.first->rules[0], group);
    c.removeRuleGroup(0);
    EXPECT_TRUE(scene.first->rules.empty());
    // Four notifications: addRuleGroup, two removeRuleCondition calls and removeRuleGroup.
    EXPECT_EQ(listener.take(), 4);
    EXPECT_EQ(c.statusMessage(), s("Field rules updated"));
}
