// The explorer's rows and expansion state, built from a real controller.
#include "controllers/template_explorer_model.h"

#include "controllers/controller_test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace formloom;
using formloom::test::lines;
using formloom::test::s;
using formloom::test::Scene;

namespace {

// The rows as one line each: indent, label and marks ("*" selected, "[v]"/"[>]" a
// feature's arrow, "+" a button, "(sel)" an add button that selects its section first).
std::vector<std::string> outline(const std::vector<ExplorerRow>& rows)
{
    QStringList out;
    for (const ExplorerRow& row : rows) {
        QString line = QString(row.indent / 2, QLatin1Char(' '));
        switch (row.kind) {
        case ExplorerRow::Kind::groupHeader:
            line += row.label;
            break;
        case ExplorerRow::Kind::addFeature:
        case ExplorerRow::Kind::addField:
            line += s("+ ") + row.label + (row.section ? s(" (sel)") : QString());
            break;
        case ExplorerRow::Kind::feature:
            line += row.label + (row.expanded ? s(" [v]") : s(" [>]"));
            break;
        case ExplorerRow::Kind::section:
            line += row.label;
            break;
        case ExplorerRow::Kind::fieldList: {
            QStringList labels;
            for (size_t i = 0; i < row.fields.size(); ++i)
                labels << row.fields[i]->label + (static_cast<int>(i) == row.selectedField ? s("*") : QString());
            line += s("fields: ") + labels.join(s(", "));
            break;
        }
        case ExplorerRow::Kind::groupEnd:
            line = s("--");
            break;
        }
        if (row.selected)
            line += s(" *");
        out << line;
    }
    return lines(out);
}

} // namespace

TEST(TemplateExplorerModel, ShowsGroupsOfIncludedTypesInFixedOrderWithTheActiveFeaturesFields)
{
    Scene scene;
    TemplateExplorerModel model;
    EXPECT_EQ(outline(model.build(scene.controller)),
              (std::vector<std::string>{"▼ Point", "              Trees [v] *",
                                        "                     fields: Field 1, Field 2, Field 3",
                                        "                    + Add Field", "+ Add another point feature", "--",
                                        "▼ Line", "              Roads [>]", "+ Add another line feature", "--"}));

    // Only the included types get groups, point first whatever the set's order; a point
    // feature of a template that no longer offers point is listed nowhere, and an empty
    // group has its bare label and an add button.
    TemplateModel& tpl = *scene.controller.templateModel();
    tpl.includedGeometryTypes = {TemplateGeometryType::polygon, TemplateGeometryType::line};
    scene.controller.selectField(scene.general, scene.second);
    EXPECT_EQ(outline(model.build(scene.controller)),
              (std::vector<std::string>{"▼ Line", "              Roads [>]", "+ Add another line feature", "--",
                                        "Polygon", "+ Add polygon feature", "--"}));

    model.toggleGroup(TemplateGeometryType::line);
    EXPECT_EQ(outline(model.build(scene.controller)),
              (std::vector<std::string>{"▶ Line", "--", "Polygon", "+ Add polygon feature", "--"}));
}

TEST(TemplateExplorerModel, TappingAFeatureSelectsAndExpandsThenCollapsesAndExpandsIt)
{
    Scene scene;
    TemplateExplorerModel model;
    model.build(scene.controller);

    model.selectAndToggleFeature(scene.controller, scene.roads);
    EXPECT_EQ(scene.controller.activeFeature(), scene.roads);
    EXPECT_EQ(scene.controller.selection(), TemplateSelection::forFeature(scene.roads));
    // Trees keeps its id in the expanded set (downward arrow) but, no longer active, shows
    // no children.
    const std::vector<std::string> expanded{"▼ Point",
                                            "              Trees [v]",
                                            "+ Add another point feature",
                                            "--",
                                            "▼ Line",
                                            "              Roads [v] *",
                                            "                     fields: Field 1",
                                            "                    + Add Field",
                                            "+ Add another line feature",
                                            "--"};
    EXPECT_EQ(outline(model.build(scene.controller)), expanded);

    model.selectAndToggleFeature(scene.controller, scene.roads);
    std::vector<std::string> collapsed = expanded;
    collapsed[5] = "              Roads [>] *";
    collapsed.erase(collapsed.begin() + 6, collapsed.begin() + 8);
    EXPECT_EQ(outline(model.build(scene.controller)), collapsed);

    model.selectAndToggleFeature(scene.controller, scene.roads);
    EXPECT_EQ(outline(model.build(scene.controller)), expanded);

    // A selected field of the active feature is marked in its list; deleting a feature
    // forgets its expansion.
    scene.controller.selectField(scene.roadSection, scene.roadField);
    EXPECT_EQ(outline(model.build(scene.controller))[6], "                     fields: Field 1*");
    model.forgetFeature(*scene.roads);
    EXPECT_FALSE(model.isFeatureExpanded(*scene.roads));
    EXPECT_TRUE(model.isFeatureExpanded(*scene.trees));
}

TEST(TemplateExplorerModel, SectionRowsUnlessTheOnlySectionIsTheDefaultOne)
{
    Scene scene;
    FormloomController& c = scene.controller;
    TemplateExplorerModel model;
    model.build(c);

    // One section that is not a default section gets a section row.
    scene.general->isDefault = false;
    c.selectSection(scene.general);
    std::vector<std::string> rows = outline(model.build(c));
    EXPECT_EQ(std::vector<std::string>(rows.begin() + 1, rows.begin() + 5),
              (std::vector<std::string>{"              Trees [v]", "    ▼ General Information *",
                                        "                 fields: Field 1, Field 2, Field 3",
                                        "+ Add another point feature"}));

    // Two sections: the copy is empty and offers an add button that selects it first.
    c.duplicateSelection();
    const TemplateSectionPtr copy = scene.trees->sections[1];
    copy->fields.clear();
    rows = outline(model.build(c));
    EXPECT_EQ(
        std::vector<std::string>(rows.begin() + 2, rows.begin() + 6),
        (std::vector<std::string>{"    ▼ General Information", "                 fields: Field 1, Field 2, Field 3",
                                  "    ▼ General Information Copy *", "                 + Add Field (sel)"}));

    // A section's state follows the section object when it moves.
    model.toggleSection(scene.general);
    c.selectSection(scene.general);
    c.moveSelectionDown();
    rows = outline(model.build(c));
    EXPECT_EQ(std::vector<std::string>(rows.begin() + 2, rows.begin() + 5),
              (std::vector<std::string>{"    ▼ General Information Copy", "                 + Add Field (sel)",
                                        "    ▶ General Information *"}));
    EXPECT_FALSE(model.isSectionExpanded(scene.general));

    // A feature without sections offers an add button that selects nothing first.
    scene.trees->sections.clear();
    rows = outline(model.build(c));
    EXPECT_EQ(rows[2], "                    + Add Field");
    EXPECT_TRUE(model.isSectionExpanded(scene.general)); // its view went away
}

TEST(TemplateExplorerModel, AnotherTemplateStartsWithFreshExpansion)
{
    Scene scene;
    FormloomController& c = scene.controller;
    TemplateExplorerModel model;
    model.build(c);
    model.toggleGroup(TemplateGeometryType::point);
    EXPECT_FALSE(model.isGroupExpanded(TemplateGeometryType::point));

    c.createNewTemplate(s("Other"), {TemplateGeometryType::point});
    c.addFeature(TemplateGeometryType::point, s("Wells"));
    EXPECT_EQ(outline(model.build(c)),
              (std::vector<std::string>{"▼ Point", "              Wells [v] *", "                    + Add Field",
                                        "+ Add another point feature", "--"}));

    c.deleteSelection(); // the feature
    c.deleteSelection(); // the template: closed
    EXPECT_TRUE(model.build(c).empty());
}
