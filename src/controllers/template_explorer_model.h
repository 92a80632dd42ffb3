#pragma once
// What the template explorer shows: the rows of the controller's template in order, and the
// explorer's own view state (which geometry groups, features and sections are expanded).
// Everything but the expansion comes from the controller at each build, so the explorer
// widget only turns these rows into widgets and wires their actions back to the controller.
#include "controllers/formloom_controller.h"

#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace formloom {

// One entry of the explorer's tree below the template row, in display order.
struct ExplorerRow {
    enum class Kind {
        groupHeader, // a geometry group's header
        addFeature,  // "Add point feature" / "Add another point feature"
        feature,     // a feature of the group
        addField,    // an "Add Field" button
        section,     // a section of the active feature
        fieldList,   // the field rows of one section, reorderable among themselves
        groupEnd,    // the small gap that ends a group
    };

    Kind kind = Kind::groupHeader;
    QString label;
    int indent = 0;
    bool selected = false;
    // groupHeader: the group has features (its header toggles). feature, section: expanded.
    bool expanded = false;
    bool hasFeatures = false;
    TemplateGeometryType geometryType = TemplateGeometryType::point; // groupHeader, addFeature, feature
    TemplateFeaturePtr feature;                                      // feature
    TemplateSectionPtr section; // section, fieldList, and addField under an empty section
    int sectionIndex = -1;      // section: its position in the active feature's sections
    // fieldList: the section's fields and which one is selected (or -1).
    std::vector<TemplateFieldPtr> fields;
    int selectedField = -1;
};

// The explorer's expansion state, which lives as long as the explorer's views of one
// template: a new template (another object) starts afresh. A group's state is made when the
// group first shows and dropped when it no longer shows; the same holds for sections, which
// are known by identity, so a section's state follows it when sections move.
class TemplateExplorerModel {
public:
    // The rows for the controller's current template (none without one). Brings the
    // expansion state in line with what is shown: groups shown for the first time start
    // expanded with the active feature expanded when it has the group's type; sections
    // shown for the first time start expanded; states of what is no longer shown go.
    std::vector<ExplorerRow> build(const FormloomController& controller);

    // Whether the group of `type` is expanded (true for a group not built yet).
    bool isGroupExpanded(TemplateGeometryType type) const;
    // Toggles a group's expanded flag.
    void toggleGroup(TemplateGeometryType type);
    // Whether the feature's id is in its group's set of expanded features.
    bool isFeatureExpanded(const TemplateFeatureModel& feature) const;
    // Selects the feature (making it active); collapses it when it already was the active,
    // expanded feature, and otherwise expands it.
    void selectAndToggleFeature(FormloomController& controller, const TemplateFeaturePtr& feature);
    // Removes the feature's id from its group's expanded set (before the feature is deleted).
    void forgetFeature(const TemplateFeatureModel& feature);
    // Whether a section is expanded (true for a section not built yet).
    bool isSectionExpanded(const TemplateSectionPtr& section) const;
    // Toggles a section's expanded flag.
    void toggleSection(const TemplateSectionPtr& section);

private:
    struct GroupState {
        TemplateGeometryType type;
        bool expanded = true;
        QStringList expandedFeatureIds;
    };
    struct SectionState {
        std::weak_ptr<TemplateSectionModel> section;
        bool expanded = true;
    };

    GroupState* group(TemplateGeometryType type);
    const GroupState* group(TemplateGeometryType type) const;
    SectionState* sectionState(const TemplateSectionPtr& section);
    const SectionState* sectionState(const TemplateSectionPtr& section) const;
    void appendChildren(const FormloomController& controller, const TemplateFeaturePtr& feature,
                        std::vector<ExplorerRow>& rows, std::vector<SectionState>& shownSections);

    std::weak_ptr<TemplateModel> template_;
    std::vector<GroupState> groups_;
    std::vector<SectionState> sections_;
};

// The geometry types that get a group: those the template includes, in the fixed order
// point, line, polygon (whatever the order of the included set).
std::vector<TemplateGeometryType> explorerGroupTypes(const TemplateModel& model);

} // namespace formloom
