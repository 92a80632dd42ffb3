/*
 * Turns the controller's template into a flat, ordered list of explorer rows and keeps expansion
 * state between builds. build walks the included geometry types in fixed order. For each type it
 * emits a header, the features or an add row, and a closing row, and for the active expanded
 * feature it calls appendChildren to add section and field rows. The states live in groups_ and
 * sections_, which each build replaces with the states of what it showed, so later toggles act on
 * the last build's states. The const lookups reuse the non-const ones.
 */
#include "controllers/template_explorer_model.h"

#include <algorithm>

namespace formloom {

namespace {

// The mark comes before a row's text, with a trailing space: ▼ when expanded, ▶ when collapsed.
const QString kExpandedMark = QStringLiteral("\u25BC ");
const QString kCollapsedMark = QStringLiteral("\u25B6 ");

QString expansionLabel(bool expanded, const QString& text)
{
    return (expanded ? kExpandedMark : kCollapsedMark) + text;
}

} // namespace

std::vector<TemplateGeometryType> explorerGroupTypes(const TemplateModel& model)
{
    std::vector<TemplateGeometryType> types;
    // The loop runs over kTemplateGeometryTypes rather than the included set, so the set's order
    // never changes the group order.
    for (TemplateGeometryType type : kTemplateGeometryTypes)
        if (model.includedGeometryTypes.contains(type))
            types.push_back(type);
    return types;
}

std::vector<ExplorerRow> TemplateExplorerModel::build(const FormloomController& controller)
{
    std::vector<ExplorerRow> rows;
    const TemplateModelPtr& model = controller.templateModel();
    // `template_` is weak. A new template allocated where an expired one lived locks to null, so
    // it still counts as another template.
    if (model == nullptr || template_.lock() != model) {
        // Another template is a new tree of views: nothing of the old expansion carries over.
        groups_.clear();
        sections_.clear();
        template_ = model;
    }
    if (model == nullptr)
        return rows;

    const TemplateFeaturePtr active = controller.activeFeature();
    const TemplateSelection& selection = controller.selection();
    // States are gathered afresh and swapped in at the end. This is how states of groups and
    // sections no longer shown are dropped.
    std::vector<GroupState> shownGroups;
    std::vector<SectionState> shownSections;

    for (TemplateGeometryType type : explorerGroupTypes(*model)) {
        // The old state is copied, so its expanded flag and expanded feature ids carry over.
        if (const GroupState* existing = group(type)) {
            shownGroups.push_back(*existing);
        } else {
            // On its first showing, a group is expanded and the active feature is listed as
            // expanded if it has this type, so it opens with its children visible.
            GroupState fresh{type, true, {}};
            if (active != nullptr && active->geometryType == type)
                fresh.expandedFeatureIds.append(active->id);
            shownGroups.push_back(std::move(fresh));
        }
        const GroupState& state = shownGroups.back();

        std::vector<TemplateFeaturePtr> features;
        for (const TemplateFeaturePtr& feature : model->features)
            if (feature->geometryType == type)
                features.push_back(feature);
        const QString typeLabel = label(type);
        const QString lowerLabel = typeLabel.toLower();

        ExplorerRow header;
        header.kind = ExplorerRow::Kind::groupHeader;
        header.geometryType = type;
        header.hasFeatures = !features.empty();
        header.expanded = state.expanded;
        // An empty group's header has no mark, since it has nothing to expand. hasFeatures tells
        // the widget whether the header toggles.
        header.label = features.empty() ? typeLabel : expansionLabel(state.expanded, typeLabel);
        rows.push_back(std::move(header));

        ExplorerRow add;
        add.kind = ExplorerRow::Kind::addFeature;
        add.geometryType = type;
        // An empty group gets only the add row. A collapsed group with features gets neither
        // features nor an add row. An expanded group lists its features, then "Add another".
        if (features.empty()) {
            add.label = QStringLiteral("Add %1 feature").arg(lowerLabel);
            rows.push_back(std::move(add));
        } else if (state.expanded) {
            for (const TemplateFeaturePtr& feature : features) {
                ExplorerRow row;
                row.kind = ExplorerRow::Kind::feature;
                row.label = feature->title;
                row.indent = 28;
                row.geometryType = type;
                row.feature = feature;
                // Set only for a feature-kind selection. A selected field or section inside this
                // feature leaves the row unselected.
                row.selected = selection.kind == SelectionKind::feature && selection.feature == feature;
                row.expanded = state.expandedFeatureIds.contains(feature->id);
                // Children show only for the active feature. An expanded but inactive feature
                // keeps its id in the set and shows its sections again once it is active.
                const bool showChildren = row.expanded && feature == active;
                rows.push_back(std::move(row));
                if (showChildren)
                    appendChildren(controller, feature, rows, shownSections);
            }
            add.label = QStringLiteral("Add another %1 feature").arg(lowerLabel);
            rows.push_back(std::move(add));
        }

        ExplorerRow end;
        end.kind = ExplorerRow::Kind::groupEnd;
        end.geometryType = type;
        rows.push_back(std::move(end));
    }

    // Replacing instead of merging drops the state of anything hidden. For example, collapsing a
    // group hides the active feature's sections, so they start expanded again when the group
    // reopens.
    groups_ = std::move(shownGroups);
    sections_ = std::move(shownSections);
    return rows;
}

void TemplateExplorerModel::appendChildren(const FormloomController& controller, const TemplateFeaturePtr& feature,
                                           std::vector<ExplorerRow>& rows, std::vector<SectionState>& shownSections)
{
    const TemplateSelection& selection = controller.selection();
    // selectedField is the selected field's index in this section, and stays -1 when the selection
    // is not a field here.
    auto fieldList = [&](const TemplateSectionPtr& section, int indent) {
        ExplorerRow list;
        list.kind = ExplorerRow::Kind::fieldList;
        list.section = section;
        list.indent = indent;
        list.fields = section->fields;
        if (selection.kind == SelectionKind::field) {
            const auto it = std::find(list.fields.begin(), list.fields.end(), selection.field);
            if (it != list.fields.end())
                list.selectedField = static_cast<int>(it - list.fields.begin());
        }
        return list;
    };
    // `selectFirst` carries the section only for the add row under an empty section, and is null
    // otherwise.
    auto addField = [](int indent, const TemplateSectionPtr& selectFirst) {
        ExplorerRow add;
        add.kind = ExplorerRow::Kind::addField;
        add.label = QStringLiteral("Add Field");
        add.indent = indent;
        add.section = selectFirst;
        return add;
    };

    const TemplateSectionList& sections = feature->sections;
    // Without sections there is only an add row, and no section state is recorded.
    if (sections.empty()) {
        rows.push_back(addField(40, nullptr));
        return;
    }
    // A lone default section gets no section row: its fields, if any, sit straight under the
    // feature, followed by the add row. No section state is kept for it.
    if (sections.size() == 1 && sections.front()->isDefault) {
        if (!sections.front()->fields.empty())
            rows.push_back(fieldList(sections.front(), 42));
        rows.push_back(addField(40, nullptr));
        return;
    }
    for (size_t i = 0; i < sections.size(); ++i) {
        const TemplateSectionPtr& section = sections[i];
        const SectionState* existing = sectionState(section);
        // State is matched by section identity, so it follows a section that moved to another
        // index.
        shownSections.push_back(existing != nullptr ? *existing : SectionState{section, true});
        const bool expanded = shownSections.back().expanded;

        ExplorerRow row;
        row.kind = ExplorerRow::Kind::section;
        row.label = expansionLabel(expanded, section->title);
        row.indent = 8;
        row.section = section;
        // The position in the feature's section list, counting hidden and collapsed sections
        // alike.
        row.sectionIndex = static_cast<int>(i);
        row.expanded = expanded;
        row.selected = selection.kind == SelectionKind::section && selection.section == section;
        rows.push_back(std::move(row));
        // A collapsed section contributes its own row only.
        if (!expanded)
            continue;
        // An empty section gets an add row tied to it instead of an empty field list.
        if (section->fields.empty())
            rows.push_back(addField(34, section));
        else
            rows.push_back(fieldList(section, 34));
    }
}

bool TemplateExplorerModel::isGroupExpanded(TemplateGeometryType type) const
{
    const GroupState* state = group(type);
    // A missing state counts as expanded, matching how build starts a new group.
    return state == nullptr || state->expanded;
}

void TemplateExplorerModel::toggleGroup(TemplateGeometryType type)
{
    // Does nothing for a group that has no state yet.
    if (GroupState* state = group(type))
        state->expanded = !state->expanded;
}

bool TemplateExplorerModel::isFeatureExpanded(const TemplateFeatureModel& feature) const
{
    const GroupState* state = group(feature.geometryType);
    // Unlike the group check, a missing group state means not expanded.
    return state != nullptr && state->expandedFeatureIds.contains(feature.id);
}

void TemplateExplorerModel::selectAndToggleFeature(FormloomController& controller, const TemplateFeaturePtr& feature)
{
    if (feature == nullptr)
        return;
    // Compared before selectFeature, which makes `feature` the active one.
    const bool wasActive = controller.activeFeature() == feature;
    // Read the id now: the selection's listeners run before the toggle below.
    const QString id = feature->id;
    const TemplateGeometryType type = feature->geometryType;
    controller.selectFeature(feature);
    // Looked up only after selectFeature, so the pointer reflects groups_ after any listeners have
    // run.
    GroupState* state = group(type);
    // A group without state gets one, expanded, so the id has somewhere to go.
    if (state == nullptr) {
        groups_.push_back(GroupState{type, true, {}});
        state = &groups_.back();
    }
    // Clicking an inactive feature adds its id, or keeps it if already there. Clicking the active,
    // expanded feature removes it. Clicking the active, collapsed feature adds it. The contains
    // check keeps the ids unique.
    if (wasActive && state->expandedFeatureIds.contains(id))
        state->expandedFeatureIds.removeAll(id);
    else if (!state->expandedFeatureIds.contains(id))
        state->expandedFeatureIds.append(id);
}

void TemplateExplorerModel::forgetFeature(const TemplateFeatureModel& feature)
{
    // Only the group of the feature's current geometry type is searched.
    if (GroupState* state = group(feature.geometryType))
        state->expandedFeatureIds.removeAll(feature.id);
}

bool TemplateExplorerModel::isSectionExpanded(const TemplateSectionPtr& section) const
{
    const SectionState* state = sectionState(section);
    // A section without state counts as expanded, as build starts it.
    return state == nullptr || state->expanded;
}

void TemplateExplorerModel::toggleSection(const TemplateSectionPtr& section)
{
    // Does nothing for a section that has no state from the last build.
    if (SectionState* state = sectionState(section))
        state->expanded = !state->expanded;
}

TemplateExplorerModel::GroupState* TemplateExplorerModel::group(TemplateGeometryType type)
{
    const auto it =
        std::find_if(groups_.begin(), groups_.end(), [type](const GroupState& g) { return g.type == type; });
    return it == groups_.end() ? nullptr : &*it;
}

const TemplateExplorerModel::GroupState* TemplateExplorerModel::group(TemplateGeometryType type) const
{
    // The const is cast away only to share the lookup, which changes nothing.
    return const_cast<TemplateExplorerModel*>(this)->group(type);
}

TemplateExplorerModel::SectionState* TemplateExplorerModel::sectionState(const TemplateSectionPtr& section)
{
    // A null section matches no state.
    if (section == nullptr)
        return nullptr;
    const auto it = std::find_if(sections_.begin(), sections_.end(),
                                 [&](const SectionState& s) { return s.section.lock() == section; });
    return it == sections_.end() ? nullptr : &*it;
}

const TemplateExplorerModel::SectionState* TemplateExplorerModel::sectionState(const TemplateSectionPtr& section) const
{
    return const_cast<TemplateExplorerModel*>(this)->sectionState(section);
}

} // namespace formloom
