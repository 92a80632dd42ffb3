// The template's edit operations: adding, duplicating, deleting and moving features,
// sections and fields, their properties and the rules of a field.
#include "controllers/formloom_controller.h"

#include "controllers/shared_list_index.h"
#include "core/text_util.h"

#include <algorithm>

namespace formloom {

namespace {

// Moves `item` by `delta` places when it is in the list and the target lies inside it;
// returns the new index, or nothing when it did not move.
template <class T>
std::optional<size_t> moveItem(std::vector<std::shared_ptr<T>>& list, const std::shared_ptr<T>& item, int delta)
{
    // An item that indexOf cannot find leaves the list as it is.
    const std::optional<size_t> from = indexOf(list, item);
    if (!from)
        return std::nullopt;
    // The target is computed in 64 bits so a negative delta cannot wrap the unsigned index: an
    // item at 0 moved by -1 gives -1 and is refused, while an item at 1 in a list of three moved
    // by +1 gives 2, the last place.
    const std::int64_t to = static_cast<std::int64_t>(*from) + delta;
    if (to < 0 || to >= static_cast<std::int64_t>(list.size()))
        return std::nullopt;
    // The item is erased and then inserted at the target: with [A, B, C] and B moved by +1,
    // erasing leaves [A, C] and inserting at 2 gives [A, C, B].
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(*from));
    list.insert(list.begin() + to, item);
    return static_cast<size_t>(to);
}

// The sign test comes first, so a negative index is rejected before the cast could turn it into a
// huge unsigned value.
bool isInRange(int index, size_t size)
{
    return index >= 0 && static_cast<size_t>(index) < size;
}

} // namespace

// ---- Structure ----

void FormloomController::addFeature(TemplateGeometryType geometryType, const QString& title)
{
    // Without an open template the edits in this file change nothing and record no commit.
    if (!template_)
        return;
    QString name = trimWhiteSpace(title);
    // A title that is empty after trimming gets a numbered name based on the count before this
    // feature is added, so a template with two features names the new one "Feature 3".
    if (name.isEmpty())
        name = QStringLiteral("Feature ") + QString::number(template_->features.size() + 1);
    auto feature = std::make_shared<TemplateFeatureModel>();
    feature->id = uniqueId(QStringLiteral("feature"));
    feature->title = name;
    feature->geometryType = geometryType;
    template_->features.push_back(feature);
    template_->includedGeometryTypes.insert(geometryType);
    // The new feature is at the end of the list and becomes both the active feature and the
    // selection, so later field edits go to it.
    template_->activeFeatureIndex = static_cast<std::int64_t>(template_->features.size() - 1);
    selection_ = TemplateSelection::forFeature(std::move(feature));
    // commitEdit runs last, after the model and the selection have both been updated.
    commitEdit(name + QStringLiteral(" added"));
}

void FormloomController::addField()
{
    if (!template_)
        return;
    // Fields are only added to the active feature, so with no active feature nothing happens.
    const TemplateFeaturePtr feature = template_->activeFeature();
    if (!feature)
        return;
    // The label number is taken before the field is added, as fieldCount() plus one.
    const int number = fieldCount() + 1;
    // The target section is the selected one, or else the active feature's first section, or else
    // a new default section created below.
    TemplateSectionPtr target = selection_.section;
    if (!target && !feature->sections.empty())
        target = feature->sections.front();
    // A feature with no sections gets a default section so the new field has a place to go.
    if (!target) {
        target = std::make_shared<TemplateSectionModel>();
        target->id = uniqueId(QStringLiteral("section"));
        target->title = QStringLiteral("General Information");
        target->isDefault = true;
        feature->sections.push_back(target);
    }
    auto field = std::make_shared<TemplateFieldModel>();
    field->id = uniqueId(QStringLiteral("field"));
    field->label = QStringLiteral("Field ") + QString::number(number);
    target->fields.push_back(field);
    // The new field becomes the selection together with its section, which the later field and
    // rule edits rely on.
    selection_ = TemplateSelection::forField(std::move(target), std::move(field));
    commitEdit(QStringLiteral("Field added"));
}

// Builds a deep copy in which the section and each of its fields get new ids from uniqueId, so no
// id in the copy repeats one in the source; the description, the default flag and the field order
// are kept.
TemplateSectionPtr FormloomController::duplicateSection(const TemplateSectionModel& source, const QString& title)
{
    auto copy = std::make_shared<TemplateSectionModel>();
    copy->id = uniqueId(QStringLiteral("section"));
    copy->title = title;
    copy->description = source.description;
    copy->isDefault = source.isDefault;
    copy->fields.reserve(source.fields.size());
    for (const TemplateFieldPtr& field : source.fields)
        copy->fields.push_back(field->copyWithNewId(uniqueId(QStringLiteral("field"))));
    return copy;
}

std::optional<size_t> FormloomController::selectedItemIndex() const
{
    // Gives the selected item's position in the list that holds it, which duplicate and delete use
    // as their insertion or erase point; a none or template selection, or an item that is not
    // found, gives nothing.
    if (!template_)
        return std::nullopt;
    switch (selection_.kind) {
    case SelectionKind::field:
        // A field is looked up among its selected section's fields, so a field selection without a
        // section gives nothing.
        return selection_.section ? indexOf(selection_.section->fields, selection_.field) : std::nullopt;
    case SelectionKind::section:
        return indexOf(template_->sections(), selection_.section);
    case SelectionKind::feature:
        return indexOf(template_->features, selection_.feature);
    case SelectionKind::none:
    case SelectionKind::template_:
        break;
    }
    return std::nullopt;
}

void FormloomController::duplicateSelection()
{
    if (!template_)
        return;
    // Duplication only goes ahead when the selected item is found in its list, and the
    // dereferences below rely on that.
    const std::optional<size_t> index = selectedItemIndex();
    if (!index)
        return;
    // The copy goes straight after the original, so an item at index 2 gets its copy at 3.
    const auto after = static_cast<std::ptrdiff_t>(*index + 1);
    switch (selection_.kind) {
    case SelectionKind::field: {
        const TemplateSectionPtr section = selection_.section;
        // The field copy receives a fresh id, and the copy, not the original, becomes the
        // selection.
        TemplateFieldPtr copy = selection_.field->copyWithNewId(uniqueId(QStringLiteral("field")));
        section->fields.insert(section->fields.begin() + after, copy);
        selection_ = TemplateSelection::forField(section, std::move(copy));
        commitEdit(QStringLiteral("Field duplicated"));
        return;
    }
    case SelectionKind::section: {
        TemplateSectionList& sections = template_->sections();
        const TemplateSectionModel& source = *selection_.section;
        // Only the duplicated section's own title gets " Copy" appended.
        TemplateSectionPtr copy = duplicateSection(source, source.title + QStringLiteral(" Copy"));
        sections.insert(sections.begin() + after, copy);
        selection_ = TemplateSelection::forSection(std::move(copy));
        commitEdit(QStringLiteral("Section duplicated"));
        return;
    }
    case SelectionKind::feature: {
        std::vector<TemplateFeaturePtr>& features = template_->features;
        const TemplateFeatureModel& source = *selection_.feature;
        auto copy = std::make_shared<TemplateFeatureModel>();
        copy->id = uniqueId(QStringLiteral("feature"));
        copy->title = source.title + QStringLiteral(" Copy");
        copy->description = source.description;
        copy->geometryType = source.geometryType;
        copy->sections.reserve(source.sections.size());
        // Sections inside a duplicated feature keep their titles, and only the feature title gets
        // " Copy"; every section and field still gets a new id through duplicateSection.
        for (const TemplateSectionPtr& section : source.sections)
            copy->sections.push_back(duplicateSection(*section, section->title));
        features.insert(features.begin() + after, copy);
        // The copy becomes the active feature, at the index right after its source.
        template_->activeFeatureIndex = static_cast<std::int64_t>(*index + 1);
        selection_ = TemplateSelection::forFeature(std::move(copy));
        commitEdit(QStringLiteral("Feature duplicated"));
        return;
    }
    case SelectionKind::none:
    case SelectionKind::template_:
        return;
    }
}

void FormloomController::deleteSelection()
{
    if (!template_)
        return;
    // Deleting with the whole template selected closes it: the template, its path and the
    // selection are dropped, the unsaved flag is cleared, and commit is used instead of
    // commitEdit.
    if (selection_.kind == SelectionKind::template_) {
        template_.reset();
        selection_ = TemplateSelection::none();
        currentPath_.reset();
        hasUnsavedChanges_ = false;
        commit(QStringLiteral("Template closed"));
        return;
    }
    const std::optional<size_t> index = selectedItemIndex();
    if (!index)
        return;
    // The index from selectedItemIndex lies inside the list, so each erase below is in range.
    const auto at = static_cast<std::ptrdiff_t>(*index);
    switch (selection_.kind) {
    case SelectionKind::field: {
        const TemplateSectionPtr section = selection_.section;
        section->fields.erase(section->fields.begin() + at);
        // After a field is deleted, its section becomes the selection.
        selection_ = TemplateSelection::forSection(section);
        commitEdit(QStringLiteral("Field deleted"));
        return;
    }
    case SelectionKind::section: {
        TemplateSectionList& sections = template_->sections();
        sections.erase(sections.begin() + at);
        // After a section is deleted, the selection moves up to the active feature, or to the
        // template when there is no active feature.
        TemplateFeaturePtr feature = template_->activeFeature();
        selection_ =
            feature ? TemplateSelection::forFeature(std::move(feature)) : TemplateSelection::templateSelection();
        commitEdit(QStringLiteral("Section deleted"));
        return;
    }
    case SelectionKind::feature: {
        std::vector<TemplateFeaturePtr>& features = template_->features;
        features.erase(features.begin() + at);
        // With no features left, the active index goes back to 0 and the template is selected.
        if (features.empty()) {
            template_->activeFeatureIndex = 0;
            selection_ = TemplateSelection::templateSelection();
        } else {
            // The feature that moved into the deleted one's place becomes active.
            const auto last = static_cast<std::int64_t>(features.size() - 1);
            // Clamping keeps the active index inside the shortened list: with three features, the
            // active one at 2 and the feature at 2 deleted, last is 1 and the active index becomes
            // 1.
            template_->activeFeatureIndex = std::min(template_->activeFeatureIndex, last);
            selection_ = TemplateSelection::forFeature(template_->activeFeature());
        }
        commitEdit(QStringLiteral("Feature deleted"));
        return;
    }
    case SelectionKind::none:
    case SelectionKind::template_:
        return;
    }
}

void FormloomController::moveSelection(int delta)
{
    if (!template_)
        return;
    // A move past either end changes nothing and records no commit.
    switch (selection_.kind) {
    case SelectionKind::feature:
        if (const std::optional<size_t> index = moveItem(template_->features, selection_.feature, delta)) {
            // Only features carry an active index, and it follows the moved feature to its new
            // place.
            template_->activeFeatureIndex = static_cast<std::int64_t>(*index);
            commitEdit(QStringLiteral("Feature moved"));
        }
        return;
    case SelectionKind::section:
        if (moveItem(template_->sections(), selection_.section, delta))
            commitEdit(QStringLiteral("Section moved"));
        return;
    case SelectionKind::field:
        // A field moves only within its selected section, never into a neighbouring one.
        if (selection_.section && moveItem(selection_.section->fields, selection_.field, delta))
            commitEdit(QStringLiteral("Field moved"));
        return;
    case SelectionKind::none:
    case SelectionKind::template_:
        return;
    }
}

void FormloomController::moveSelectionUp()
{
    // Up is one place toward the start of the list.
    moveSelection(-1);
}

void FormloomController::moveSelectionDown()
{
    moveSelection(+1);
}

void FormloomController::reorderFields(const TemplateSectionPtr& section, int oldIndex, int newIndex)
{
    if (!template_ || !section)
        return;
    std::vector<TemplateFieldPtr>& fields = section->fields;
    // The old index is checked before the target is derived, so a bad source index is refused
    // outright.
    if (!isInRange(oldIndex, fields.size()))
        return;
    // Drag-and-drop lists count the new position with the dragged field still in place.
    const int target = newIndex > oldIndex ? newIndex - 1 : newIndex;
    // Example: with [A, B, C, D], dragging A from 0 to 3 gives a target of 2; after A is erased
    // the list is [B, C, D], and inserting at 2 yields [B, C, A, D]. A drop at the very end,
    // newIndex 4, gives a target of 3, which passes the check and appends.
    if (!isInRange(target, fields.size()))
        return;
    TemplateFieldPtr field = fields[static_cast<size_t>(oldIndex)];
    fields.erase(fields.begin() + oldIndex);
    fields.insert(fields.begin() + target, field);
    // The reordered field becomes the selection together with its section.
    selection_ = TemplateSelection::forField(section, std::move(field));
    commitEdit(QStringLiteral("Field reordered"));
}

// ---- Properties ----

void FormloomController::updateTemplate(const TemplateUpdate& update)
{
    if (!template_)
        return;
    // Only the members set in the update change. Ids go through normalizeIdentifier, and other
    // text is stored as given. A commit is recorded even when the update sets nothing.
    if (update.id)
        template_->id = normalizeIdentifier(*update.id);
    if (update.title)
        template_->title = *update.title;
    if (update.description)
        template_->description = *update.description;
    if (update.version)
        template_->version = *update.version;
    commitEdit(QStringLiteral("Template updated"));
}

void FormloomController::updateFeature(const FeatureUpdate& update)
{
    if (!template_)
        return;
    // A selected feature is edited in preference to the active one, which is used only when no
    // feature is selected.
    const TemplateFeaturePtr feature = selection_.feature ? selection_.feature : template_->activeFeature();
    if (!feature)
        return;
    if (update.id)
        feature->id = normalizeIdentifier(*update.id);
    if (update.title)
        feature->title = *update.title;
    if (update.description)
        feature->description = *update.description;
    if (update.geometryType) {
        feature->geometryType = *update.geometryType;
        // A new geometry type is also recorded among the template's included types.
        template_->includedGeometryTypes.insert(*update.geometryType);
    }
    commitEdit(QStringLiteral("Feature updated"));
}

void FormloomController::updateSection(const SectionUpdate& update)
{
    // A section is edited only when a template is open and a section is selected.
    const TemplateSectionPtr section = template_ ? selection_.section : nullptr;
    if (!section)
        return;
    if (update.id)
        section->id = normalizeIdentifier(*update.id);
    if (update.title)
        section->title = *update.title;
    if (update.description)
        section->description = *update.description;
    commitEdit(QStringLiteral("Section updated"));
}

TemplateFieldPtr FormloomController::selectedField() const
{
    // Every field edit below goes through this check, so with no open template nothing is changed.
    return template_ ? selection_.field : nullptr;
}

void FormloomController::updateField(const FieldUpdate& update)
{
    const TemplateFieldPtr field = selectedField();
    if (!field)
        return;
    TemplateFieldModel& f = *field;
    if (update.id)
        f.id = normalizeIdentifier(*update.id);
    if (update.label)
        f.label = *update.label;
    if (update.hint)
        f.hint = *update.hint;
    if (update.helperText)
        f.helperText = *update.helperText;
    // Only a real change of type clears what the new type cannot hold: forms send the
    // current type again, and that must not lose the options or the default.
    if (update.type && *update.type != f.type) {
        f.type = *update.type;
        // A dropdown keeps its options and dependency; any other type loses its options, its
        // parent field and its parent values.
        if (f.type != TemplateFieldType::dropdown) {
            f.options.clear();
            f.dependsOnFieldId.reset();
            f.optionParentValues.clear();
        }
        // Example: a text field with the default "Yes" turned into a checkbox keeps "Yes", while a
        // default of "abc" is cleared; a dropdown keeps any default.
        const bool isYesNo =
            f.defaultValue && (*f.defaultValue == QLatin1String("Yes") || *f.defaultValue == QLatin1String("No"));
        const bool keepDefault =
            f.type == TemplateFieldType::dropdown || (f.type == TemplateFieldType::checkbox && isYesNo);
        if (!keepDefault)
            f.defaultValue.reset();
    }
    // Options are applied after a type change made in the same update.
    if (update.options) {
        f.options = *update.options;
        OrderedStringMap parentValues;
        // Parent values are rebuilt: entries for options that remain keep their order, and when a
        // parent field is set, each new option is added with an empty value. Example: options [a,
        // b] with a→x and b→y, set to [b, c], give b→y and c→"".
        for (const auto& [option, parentValue] : f.optionParentValues)
            if (f.options.contains(option))
                parentValues.insert(option, parentValue);
        if (f.dependsOnFieldId)
            for (const QString& option : f.options)
                if (!parentValues.contains(option))
                    parentValues.insert(option, QString());
        f.optionParentValues = std::move(parentValues);
        // A default that is not among the new options is dropped.
        if (f.defaultValue && !f.options.contains(*f.defaultValue))
            f.defaultValue.reset();
    }
    // An explicit default is applied after the options and is not checked against them; an empty
    // text clears the default.
    if (update.defaultValue) {
        if (update.defaultValue->isEmpty())
            f.defaultValue.reset();
        else
            f.defaultValue = *update.defaultValue;
    }
    if (update.required)
        f.isRequired = *update.required;
    if (update.visible)
        f.visible = *update.visible;
    if (update.readOnly)
        f.readOnly = *update.readOnly;
    if (update.requiredMessage)
        f.requiredMessage = *update.requiredMessage;
    if (update.pattern)
        f.pattern = *update.pattern;
    commitEdit(QStringLiteral("Field updated"));
}

void FormloomController::updateFieldMinimum(std::optional<double> value)
{
    // Passing nullopt clears the bound; these rule values are recorded through
    // markFieldRulesUpdated rather than commitEdit.
    if (const TemplateFieldPtr field = selectedField()) {
        field->minimum = value;
        markFieldRulesUpdated();
    }
}

void FormloomController::updateFieldMaximum(std::optional<double> value)
{
    if (const TemplateFieldPtr field = selectedField()) {
        field->maximum = value;
        markFieldRulesUpdated();
    }
}

void FormloomController::updateFieldMinimumLength(std::optional<std::int64_t> value)
{
    if (const TemplateFieldPtr field = selectedField()) {
        field->minimumLength = value;
        markFieldRulesUpdated();
    }
}

void FormloomController::updateFieldMaximumLength(std::optional<std::int64_t> value)
{
    if (const TemplateFieldPtr field = selectedField()) {
        field->maximumLength = value;
        markFieldRulesUpdated();
    }
}

void FormloomController::updateFieldDependency(const std::optional<QString>& parentFieldId)
{
    const TemplateFieldPtr field = selectedField();
    // Dependencies apply only to dropdowns.
    if (!field || field->type != TemplateFieldType::dropdown)
        return;
    field->dependsOnFieldId = parentFieldId;
    // Changing or clearing the parent discards all parent values. With a parent set, each option
    // starts with an empty value; with no parent, the map stays empty.
    field->optionParentValues.clear();
    if (parentFieldId)
        for (const QString& option : field->options)
            field->optionParentValues.insert(option, QString());
    commitEdit(QStringLiteral("Dependent options updated"));
}

void FormloomController::updateOptionParentValue(const QString& option, const std::optional<QString>& parentValue)
{
    const TemplateFieldPtr field = selectedField();
    // Parent values are only stored while the field depends on another field.
    if (!field || !field->dependsOnFieldId)
        return;
    // A missing parent value is stored as empty text.
    field->optionParentValues.insert(option, parentValue.value_or(QString()));
    commitEdit(QStringLiteral("Option parent value updated"));
}

// ---- Rules ----

FieldRuleGroupPtr FormloomController::selectedRuleGroup(int groupIndex) const
{
    const TemplateFieldPtr field = selectedField();
    // A missing field or any index outside the rule list, negative included, gives nullptr, so a
    // caller that gets a group can index the rules with the same index.
    if (!field || !isInRange(groupIndex, field->rules.size()))
        return nullptr;
    return field->rules[static_cast<size_t>(groupIndex)];
}

std::optional<QString> FormloomController::firstOtherFieldId() const
{
    const TemplateFieldPtr target = selectedField();
    const TemplateFeaturePtr feature = activeFeature();
    if (!target || !feature)
        return std::nullopt;
    // The active feature's sections are scanned in order, and the first field whose id differs
    // from the selected field's id is returned, so a feature whose only field is the selected one
    // gives nothing.
    for (const TemplateSectionPtr& section : feature->sections)
        for (const TemplateFieldPtr& field : section->fields)
            if (field->id != target->id)
                return field->id;
    return std::nullopt;
}

namespace {

FieldRuleConditionPtr equalsCondition(const QString& fieldId)
{
    // The new condition compares with "equals" and leaves its value at the default.
    auto condition = std::make_shared<FieldRuleCondition>();
    condition->fieldId = fieldId;
    condition->operatorName = QStringLiteral("equals");
    return condition;
}

} // namespace

void FormloomController::addRuleGroup()
{
    // A rule needs another field to test, so when there is no other field no group is added.
    const std::optional<QString> fieldId = firstOtherFieldId();
    if (!fieldId)
        return;
    auto group = std::make_shared<FieldRuleGroup>();
    group->conditions.push_back(equalsCondition(*fieldId));
    // selectedField() is non-null here, because firstOtherFieldId only returns an id when a field
    // is selected.
    selectedField()->rules.push_back(std::move(group));
    markFieldRulesUpdated();
}

void FormloomController::addRuleCondition(int groupIndex)
{
    const FieldRuleGroupPtr group = selectedRuleGroup(groupIndex);
    const std::optional<QString> fieldId = firstOtherFieldId();
    if (!group || !fieldId)
        return;
    // The new condition also targets the first other field, whatever fields the group already
    // tests.
    group->conditions.push_back(equalsCondition(*fieldId));
    markFieldRulesUpdated();
}

void FormloomController::updateRuleGroup(int groupIndex, const RuleGroupUpdate& update)
{
    const FieldRuleGroupPtr group = selectedRuleGroup(groupIndex);
    if (!group)
        return;
    // Each member set in the update replaces the group's own value, and the others stay as they
    // are.
    if (update.logic)
        group->logic = *update.logic;
    // The allowed options survive a change of action, so switching back restores them.
    if (update.action)
        group->action = *update.action;
    if (update.allowedOptions)
        group->allowedOptions = *update.allowedOptions;
    markFieldRulesUpdated();
}

void FormloomController::toggleRuleAllowedOption(int groupIndex, const QString& option, bool on)
{
    const FieldRuleGroupPtr group = selectedRuleGroup(groupIndex);
    if (!group)
        return;
    // Turning an option on appends it only when it is absent, so repeated toggles keep a single
    // entry; turning it off removes one occurrence.
    if (!on)
        group->allowedOptions.removeOne(option);
    else if (!group->allowedOptions.contains(option))
        group->allowedOptions.append(option);
    markFieldRulesUpdated();
}

void FormloomController::removeRuleGroup(int groupIndex)
{
    if (!selectedRuleGroup(groupIndex))
        return;
    // selectedRuleGroup has already checked the index against this same rule list, so the erase is
    // in range.
    std::vector<FieldRuleGroupPtr>& rules = selectedField()->rules;
    rules.erase(rules.begin() + groupIndex);
    markFieldRulesUpdated();
}

void FormloomController::updateRuleCondition(int groupIndex, int conditionIndex, const RuleConditionUpdate& update)
{
    const FieldRuleGroupPtr group = selectedRuleGroup(groupIndex);
    if (!group || !isInRange(conditionIndex, group->conditions.size()))
        return;
    // Both indices are checked before the condition is taken.
    FieldRuleCondition& condition = *group->conditions[static_cast<size_t>(conditionIndex)];
    if (update.fieldId)
        condition.fieldId = *update.fieldId;
    if (update.operatorName)
        condition.operatorName = *update.operatorName;
    if (update.value)
        condition.value = *update.value;
    markFieldRulesUpdated();
}

void FormloomController::removeRuleCondition(int groupIndex, int conditionIndex)
{
    const FieldRuleGroupPtr group = selectedRuleGroup(groupIndex);
    if (!group || !isInRange(conditionIndex, group->conditions.size()))
        return;
    group->conditions.erase(group->conditions.begin() + conditionIndex);
    // A rule goes with its last condition.
    if (group->conditions.empty()) {
        // The group index is still valid here, since only the group's conditions changed.
        std::vector<FieldRuleGroupPtr>& rules = selectedField()->rules;
        rules.erase(rules.begin() + groupIndex);
    }
    markFieldRulesUpdated();
}

} // namespace formloom
