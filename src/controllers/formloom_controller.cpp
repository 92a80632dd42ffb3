#include "controllers/formloom_controller.h"

#include "core/atomic_file.h"
#include "core/path_text.h"
#include "core/text_util.h"
#include "models/template_kvf.h"

#include <QSet>

#include <algorithm>
#include <limits>

namespace formloom {

namespace {

template <class T>
std::optional<size_t> indexOf(const std::vector<std::shared_ptr<T>>& list, const std::shared_ptr<T>& item)
{
    if (!item)
        return std::nullopt;
    const auto it = std::find(list.begin(), list.end(), item);
    if (it == list.end())
        return std::nullopt;
    return static_cast<size_t>(it - list.begin());
}

// Moves `item` by `delta` places when it is in the list and the target lies inside it;
// returns the new index, or nothing when it did not move.
template <class T>
std::optional<size_t> moveItem(std::vector<std::shared_ptr<T>>& list, const std::shared_ptr<T>& item, int delta)
{
    const std::optional<size_t> from = indexOf(list, item);
    if (!from)
        return std::nullopt;
    const std::int64_t to = static_cast<std::int64_t>(*from) + delta;
    if (to < 0 || to >= static_cast<std::int64_t>(list.size()))
        return std::nullopt;
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(*from));
    list.insert(list.begin() + to, item);
    return static_cast<size_t>(to);
}

bool isInRange(int index, size_t size)
{
    return index >= 0 && static_cast<size_t>(index) < size;
}

bool isBlank(const QString& text)
{
    return trimWhiteSpace(text).isEmpty();
}

QString quoted(const QString& text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

// The number after the last "_" of an id made of "_" and digits at its end.
std::optional<std::int64_t> numericSuffix(const QString& id)
{
    qsizetype start = id.size();
    while (start > 0 && id[start - 1].unicode() >= u'0' && id[start - 1].unicode() <= u'9')
        --start;
    if (start == id.size() || start == 0 || id[start - 1] != QLatin1Char('_'))
        return std::nullopt;
    constexpr std::int64_t max = std::numeric_limits<std::int64_t>::max();
    std::int64_t value = 0;
    for (qsizetype i = start; i < id.size(); ++i) {
        const int digit = id[i].unicode() - u'0';
        if (value > (max - digit) / 10)
            return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

} // namespace

FormloomController::FormloomController(FileWriter writer)
    : writer_(writer ? std::move(writer) : FileWriter([](const QString& path, const QByteArray& bytes) {
          writeFileAtomically(path, bytes);
      }))
{}

ChangeNotifier::Subscription FormloomController::addListener(std::function<void()> listener)
{
    return notifier_.subscribe(std::move(listener));
}

// ---- Derived values ----

TemplateFeaturePtr FormloomController::activeFeature() const
{
    return template_ ? template_->activeFeature() : nullptr;
}

int FormloomController::fieldCount() const
{
    const TemplateFeaturePtr feature = activeFeature();
    if (!feature)
        return 0;
    size_t count = 0;
    for (const TemplateSectionPtr& section : feature->sections)
        count += section->fields.size();
    return static_cast<int>(count);
}

int FormloomController::sectionCount() const
{
    const TemplateFeaturePtr feature = activeFeature();
    return feature ? static_cast<int>(feature->sections.size()) : 0;
}

QString FormloomController::documentTitle() const
{
    QString title = template_ ? template_->title : QStringLiteral("No template");
    if (hasUnsavedChanges_)
        title += QStringLiteral(" *");
    return title;
}

QString FormloomController::buildJson() const
{
    return template_ ? QString::fromUtf8(writeTemplateKvf(*template_)) : QStringLiteral("{}");
}

// ---- Notification ----

void FormloomController::commit(const QString& status)
{
    statusMessage_ = status;
    notifier_.notify();
}

void FormloomController::commitEdit(const QString& status)
{
    hasUnsavedChanges_ = true;
    commit(status);
}

void FormloomController::markFieldRulesUpdated()
{
    commitEdit(QStringLiteral("Field rules updated"));
}

// ---- Identifiers ----

QString FormloomController::uniqueId(const QString& prefix)
{
    // At the top of the range the counter stays put rather than wrapping to a negative
    // number; the repeated id is then reported by validation like any other duplicate.
    if (idSequence_ < std::numeric_limits<std::int64_t>::max())
        ++idSequence_;
    return prefix + QLatin1Char('_') + QString::number(idSequence_);
}

void FormloomController::recalculateIdSequence()
{
    std::int64_t largest = 0;
    const auto consider = [&largest](const QString& id) {
        if (const std::optional<std::int64_t> number = numericSuffix(id))
            largest = std::max(largest, *number);
    };
    if (template_) {
        for (const TemplateFeaturePtr& feature : template_->features) {
            consider(feature->id);
            for (const TemplateSectionPtr& section : feature->sections) {
                consider(section->id);
                for (const TemplateFieldPtr& field : section->fields)
                    consider(field->id);
            }
        }
    }
    idSequence_ = largest;
}

// ---- Selection ----

void FormloomController::selectTemplate()
{
    if (!template_)
        return;
    selection_ = TemplateSelection::templateSelection();
    commit(QStringLiteral("Template selected"));
}

void FormloomController::selectFeature(const TemplateFeaturePtr& feature)
{
    if (!template_)
        return;
    const std::optional<size_t> index = indexOf(template_->features, feature);
    if (!index)
        return;
    template_->activeFeatureIndex = static_cast<std::int64_t>(*index);
    selection_ = TemplateSelection::forFeature(feature);
    commit(feature->title + QStringLiteral(" selected"));
}

void FormloomController::selectSection(const TemplateSectionPtr& section)
{
    if (!section)
        return;
    selection_ = TemplateSelection::forSection(section);
    commit(QStringLiteral("Section selected"));
}

void FormloomController::selectField(const TemplateSectionPtr& section, const TemplateFieldPtr& field)
{
    if (!section || !field)
        return;
    selection_ = TemplateSelection::forField(section, field);
    commit(QStringLiteral("Field selected"));
}

// ---- Files ----

void FormloomController::openTemplateFile(const QString& path)
{
    const QString lowered = path.toLower();
    if (!lowered.endsWith(QLatin1String(".kvf")) && !lowered.endsWith(QLatin1String(".json")))
        throw TemplateFileError(QStringLiteral("Select a Orvantis Template (.kvf) file."));
    TemplateModelPtr model = readTemplateKvf(readWholeFile(path));

    // Nothing has changed until the whole file has been read.
    template_ = std::move(model);
    selection_ = TemplateSelection::templateSelection();
    currentPath_ = path;
    hasUnsavedChanges_ = false;
    recalculateIdSequence();
    commit(QStringLiteral("Opened ") + fileNameOf(path));
}

void FormloomController::writeTemplate(const QString& path)
{
    if (!template_)
        throw TemplateStateError(QStringLiteral("No template is currently loaded."));
    const DateTime previous = template_->modifiedAt;
    template_->touch();
    try {
        writer_(path, writeTemplateKvf(*template_));
    } catch (...) {
        template_->modifiedAt = previous;
        throw;
    }
}

void FormloomController::saveTemplateFile(const QString& path)
{
    writeTemplate(path);
    currentPath_ = path;
    hasUnsavedChanges_ = false;
    commit(QStringLiteral("Saved ") + fileNameOf(path));
}

void FormloomController::exportTemplateFile(const QString& path)
{
    writeTemplate(path);
    markExported(path);
}

// ---- New templates, export status and validation ----

void FormloomController::markExported(const QString& path)
{
    commit(QStringLiteral("Exported ") + fileNameOf(path));
}

void FormloomController::createNewTemplate(const QString& title, const GeometryTypeSet& includedGeometryTypes)
{
    QString name = trimWhiteSpace(title);
    if (name.isEmpty())
        name = QStringLiteral("New Template");
    auto model = std::make_shared<TemplateModel>();
    model->id = normalizeIdentifier(name);
    model->title = name;
    model->description = QStringLiteral("Lumecarta One survey template package");
    model->modifiedAt = model->createdAt;
    model->includedGeometryTypes =
        includedGeometryTypes.isEmpty() ? GeometryTypeSet{TemplateGeometryType::point} : includedGeometryTypes;
    template_ = std::move(model);
    selection_ = TemplateSelection::templateSelection();
    currentPath_.reset();
    // The counter is not reset: ids continue those of the previous template.
    hasUnsavedChanges_ = true;
    commit(QStringLiteral("New template created"));
}

QStringList FormloomController::validateTemplate()
{
    if (!template_) {
        commit(QStringLiteral("No template to validate"));
        return {QStringLiteral("No template is currently loaded.")};
    }
    const TemplateModel& model = *template_;
    QStringList issues;
    if (isBlank(model.title))
        issues << QStringLiteral("Template title is required.");
    if (isBlank(model.id))
        issues << QStringLiteral("Template ID is required.");
    if (isBlank(model.version))
        issues << QStringLiteral("Template version is required.");
    if (model.features.empty())
        issues << QStringLiteral("Add at least one feature.");

    QSet<QString> featureIds;
    for (const TemplateFeaturePtr& feature : model.features) {
        const QString& featureTitle = feature->title;
        if (isBlank(featureTitle))
            issues << QStringLiteral("A feature has no title.");
        if (isBlank(feature->id))
            issues << QStringLiteral("Feature ") + quoted(featureTitle) + QStringLiteral(" has no ID.");
        else if (featureIds.contains(feature->id))
            issues << QStringLiteral("Duplicate feature ID: ") + feature->id + QLatin1Char('.');
        featureIds.insert(feature->id);
        if (feature->sections.empty())
            issues << QStringLiteral("Feature ") + quoted(featureTitle) +
                          QStringLiteral(" needs at least one section.");

        // Rules may name a field of any section of the same feature.
        QSet<QString> idsInFeature;
        for (const TemplateSectionPtr& section : feature->sections)
            for (const TemplateFieldPtr& field : section->fields)
                idsInFeature.insert(field->id);

        QSet<QString> sectionIds;
        QSet<QString> fieldIds;
        for (const TemplateSectionPtr& section : feature->sections) {
            if (isBlank(section->title))
                issues << QStringLiteral("A section in ") + quoted(featureTitle) + QStringLiteral(" has no title.");
            if (isBlank(section->id))
                issues << QStringLiteral("Section ") + quoted(section->title) + QStringLiteral(" has no ID.");
            else if (sectionIds.contains(section->id))
                issues << QStringLiteral("Duplicate section ID in ") + quoted(featureTitle) + QStringLiteral(": ") +
                              section->id + QLatin1Char('.');
            sectionIds.insert(section->id);

            for (const TemplateFieldPtr& field : section->fields) {
                const QString& label = field->label;
                if (isBlank(label))
                    issues << QStringLiteral("A field in ") + quoted(section->title) + QStringLiteral(" has no label.");
                if (isBlank(field->id))
                    issues << QStringLiteral("Field ") + quoted(label) + QStringLiteral(" has no ID.");
                else if (fieldIds.contains(field->id))
                    issues << QStringLiteral("Duplicate field ID in ") + quoted(featureTitle) + QStringLiteral(": ") +
                                  field->id + QLatin1Char('.');
                fieldIds.insert(field->id);
                if (field->type == TemplateFieldType::dropdown && field->options.isEmpty())
                    issues << QStringLiteral("Options field ") + quoted(label) +
                                  QStringLiteral(" needs at least one option.");
                if (field->minimum && field->maximum && *field->minimum > *field->maximum)
                    issues << QStringLiteral("Field ") + quoted(label) +
                                  QStringLiteral(" has a minimum greater than its maximum.");
                if (field->minimumLength && field->maximumLength && *field->maximumLength < *field->minimumLength)
                    issues << QStringLiteral("Field ") + quoted(label) +
                                  QStringLiteral(" has an invalid length range.");
                for (const FieldRuleGroupPtr& group : field->rules)
                    for (const FieldRuleConditionPtr& condition : group->conditions)
                        if (!idsInFeature.contains(condition->fieldId))
                            issues << QStringLiteral("Field ") + quoted(label) +
                                          QStringLiteral(" references a missing field in ") + quoted(featureTitle) +
                                          QLatin1Char('.');
            }
        }
    }

    const qsizetype count = issues.size();
    commit(count == 0 ? QStringLiteral("Template validation passed")
                      : QStringLiteral("Validation found %1 issue%2")
                            .arg(count)
                            .arg(count == 1 ? QString() : QStringLiteral("s")));
    return issues;
}

// ---- Structure ----

void FormloomController::addFeature(TemplateGeometryType geometryType, const QString& title)
{
    if (!template_)
        return;
    QString name = trimWhiteSpace(title);
    if (name.isEmpty())
        name = QStringLiteral("Feature ") + QString::number(template_->features.size() + 1);
    auto feature = std::make_shared<TemplateFeatureModel>();
    feature->id = uniqueId(QStringLiteral("feature"));
    feature->title = name;
    feature->geometryType = geometryType;
    template_->features.push_back(feature);
    template_->includedGeometryTypes.insert(geometryType);
    template_->activeFeatureIndex = static_cast<std::int64_t>(template_->features.size() - 1);
    selection_ = TemplateSelection::forFeature(std::move(feature));
    commitEdit(name + QStringLiteral(" added"));
}

void FormloomController::addField()
{
    if (!template_)
        return;
    const TemplateFeaturePtr feature = template_->activeFeature();
    if (!feature)
        return;
    const int number = fieldCount() + 1;
    TemplateSectionPtr target = selection_.section;
    if (!target && !feature->sections.empty())
        target = feature->sections.front();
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
    selection_ = TemplateSelection::forField(std::move(target), std::move(field));
    commitEdit(QStringLiteral("Field added"));
}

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

std::optional<size_t> FormloomController::selectedFieldIndex() const
{
    const TemplateSectionPtr& section = selection_.section;
    return section ? indexOf(section->fields, selection_.field) : std::nullopt;
}

std::optional<size_t> FormloomController::selectedSectionIndex() const
{
    return template_ ? indexOf(template_->sections(), selection_.section) : std::nullopt;
}

void FormloomController::duplicateSelection()
{
    if (!template_)
        return;
    switch (selection_.kind) {
    case SelectionKind::field: {
        const std::optional<size_t> index = selectedFieldIndex();
        if (!index)
            return;
        const TemplateSectionPtr section = selection_.section;
        TemplateFieldPtr copy = selection_.field->copyWithNewId(uniqueId(QStringLiteral("field")));
        section->fields.insert(section->fields.begin() + static_cast<std::ptrdiff_t>(*index + 1), copy);
        selection_ = TemplateSelection::forField(section, std::move(copy));
        commitEdit(QStringLiteral("Field duplicated"));
        return;
    }
    case SelectionKind::section: {
        const std::optional<size_t> index = selectedSectionIndex();
        if (!index)
            return;
        TemplateSectionList& sections = template_->sections();
        const TemplateSectionModel& source = *selection_.section;
        TemplateSectionPtr copy = duplicateSection(source, source.title + QStringLiteral(" Copy"));
        sections.insert(sections.begin() + static_cast<std::ptrdiff_t>(*index + 1), copy);
        selection_ = TemplateSelection::forSection(std::move(copy));
        commitEdit(QStringLiteral("Section duplicated"));
        return;
    }
    case SelectionKind::feature: {
        std::vector<TemplateFeaturePtr>& features = template_->features;
        const std::optional<size_t> index = indexOf(features, selection_.feature);
        if (!index)
            return;
        const TemplateFeatureModel& source = *selection_.feature;
        auto copy = std::make_shared<TemplateFeatureModel>();
        copy->id = uniqueId(QStringLiteral("feature"));
        copy->title = source.title + QStringLiteral(" Copy");
        copy->description = source.description;
        copy->geometryType = source.geometryType;
        copy->sections.reserve(source.sections.size());
        for (const TemplateSectionPtr& section : source.sections)
            copy->sections.push_back(duplicateSection(*section, section->title));
        features.insert(features.begin() + static_cast<std::ptrdiff_t>(*index + 1), copy);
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
    switch (selection_.kind) {
    case SelectionKind::field: {
        const std::optional<size_t> index = selectedFieldIndex();
        if (!index)
            return;
        const TemplateSectionPtr section = selection_.section;
        section->fields.erase(section->fields.begin() + static_cast<std::ptrdiff_t>(*index));
        selection_ = TemplateSelection::forSection(section);
        commitEdit(QStringLiteral("Field deleted"));
        return;
    }
    case SelectionKind::section: {
        const std::optional<size_t> index = selectedSectionIndex();
        if (!index)
            return;
        TemplateSectionList& sections = template_->sections();
        sections.erase(sections.begin() + static_cast<std::ptrdiff_t>(*index));
        TemplateFeaturePtr feature = template_->activeFeature();
        selection_ =
            feature ? TemplateSelection::forFeature(std::move(feature)) : TemplateSelection::templateSelection();
        commitEdit(QStringLiteral("Section deleted"));
        return;
    }
    case SelectionKind::feature: {
        std::vector<TemplateFeaturePtr>& features = template_->features;
        const std::optional<size_t> index = indexOf(features, selection_.feature);
        if (!index)
            return;
        features.erase(features.begin() + static_cast<std::ptrdiff_t>(*index));
        if (features.empty()) {
            template_->activeFeatureIndex = 0;
            selection_ = TemplateSelection::templateSelection();
        } else {
            // The feature that moved into the deleted one's place becomes active.
            const auto last = static_cast<std::int64_t>(features.size() - 1);
            template_->activeFeatureIndex = std::min(template_->activeFeatureIndex, last);
            selection_ = TemplateSelection::forFeature(template_->activeFeature());
        }
        commitEdit(QStringLiteral("Feature deleted"));
        return;
    }
    case SelectionKind::template_:
        template_.reset();
        selection_ = TemplateSelection::none();
        currentPath_.reset();
        hasUnsavedChanges_ = false;
        commit(QStringLiteral("Template closed"));
        return;
    case SelectionKind::none:
        return;
    }
}

void FormloomController::moveSelection(int delta)
{
    if (!template_)
        return;
    switch (selection_.kind) {
    case SelectionKind::feature:
        if (const std::optional<size_t> index = moveItem(template_->features, selection_.feature, delta)) {
            template_->activeFeatureIndex = static_cast<std::int64_t>(*index);
            commitEdit(QStringLiteral("Feature moved"));
        }
        return;
    case SelectionKind::section:
        if (moveItem(template_->sections(), selection_.section, delta))
            commitEdit(QStringLiteral("Section moved"));
        return;
    case SelectionKind::field:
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
    if (!isInRange(oldIndex, fields.size()))
        return;
    // Drag-and-drop lists count the new position with the dragged field still in place.
    const int target = newIndex > oldIndex ? newIndex - 1 : newIndex;
    if (!isInRange(target, fields.size()))
        return;
    TemplateFieldPtr field = fields[static_cast<size_t>(oldIndex)];
    fields.erase(fields.begin() + oldIndex);
    fields.insert(fields.begin() + target, field);
    selection_ = TemplateSelection::forField(section, std::move(field));
    commitEdit(QStringLiteral("Field reordered"));
}

// ---- Properties ----

void FormloomController::updateTemplate(const TemplateUpdate& update)
{
    if (!template_)
        return;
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
        template_->includedGeometryTypes.insert(*update.geometryType);
    }
    commitEdit(QStringLiteral("Feature updated"));
}

void FormloomController::updateSection(const SectionUpdate& update)
{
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
        if (f.type != TemplateFieldType::dropdown) {
            f.options.clear();
            f.dependsOnFieldId.reset();
            f.optionParentValues.clear();
        }
        const bool isYesNo =
            f.defaultValue && (*f.defaultValue == QLatin1String("Yes") || *f.defaultValue == QLatin1String("No"));
        const bool keepDefault =
            f.type == TemplateFieldType::dropdown || (f.type == TemplateFieldType::checkbox && isYesNo);
        if (!keepDefault)
            f.defaultValue.reset();
    }
    if (update.options) {
        f.options = *update.options;
        OrderedStringMap parentValues;
        for (const auto& [option, parentValue] : f.optionParentValues)
            if (f.options.contains(option))
                parentValues.insert(option, parentValue);
        if (f.dependsOnFieldId)
            for (const QString& option : f.options)
                if (!parentValues.contains(option))
                    parentValues.insert(option, QString());
        f.optionParentValues = std::move(parentValues);
        if (f.defaultValue && !f.options.contains(*f.defaultValue))
            f.defaultValue.reset();
    }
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
    if (!field || field->type != TemplateFieldType::dropdown)
        return;
    field->dependsOnFieldId = parentFieldId;
    field->optionParentValues.clear();
    if (parentFieldId)
        for (const QString& option : field->options)
            field->optionParentValues.insert(option, QString());
    commitEdit(QStringLiteral("Dependent options updated"));
}

void FormloomController::updateOptionParentValue(const QString& option, const std::optional<QString>& parentValue)
{
    const TemplateFieldPtr field = selectedField();
    if (!field || !field->dependsOnFieldId)
        return;
    field->optionParentValues.insert(option, parentValue.value_or(QString()));
    commitEdit(QStringLiteral("Option parent value updated"));
}

// ---- Rules ----

FieldRuleGroupPtr FormloomController::selectedRuleGroup(int groupIndex) const
{
    const TemplateFieldPtr field = selectedField();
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
    for (const TemplateSectionPtr& section : feature->sections)
        for (const TemplateFieldPtr& field : section->fields)
            if (field->id != target->id)
                return field->id;
    return std::nullopt;
}

namespace {

FieldRuleConditionPtr equalsCondition(const QString& fieldId)
{
    auto condition = std::make_shared<FieldRuleCondition>();
    condition->fieldId = fieldId;
    condition->operatorName = QStringLiteral("equals");
    return condition;
}

} // namespace

void FormloomController::addRuleGroup()
{
    const std::optional<QString> fieldId = firstOtherFieldId();
    if (!fieldId)
        return;
    auto group = std::make_shared<FieldRuleGroup>();
    group->conditions.push_back(equalsCondition(*fieldId));
    selectedField()->rules.push_back(std::move(group));
    markFieldRulesUpdated();
}

void FormloomController::addRuleCondition(int groupIndex)
{
    const FieldRuleGroupPtr group = selectedRuleGroup(groupIndex);
    const std::optional<QString> fieldId = firstOtherFieldId();
    if (!group || !fieldId)
        return;
    group->conditions.push_back(equalsCondition(*fieldId));
    markFieldRulesUpdated();
}

void FormloomController::updateRuleGroup(int groupIndex, const RuleGroupUpdate& update)
{
    const FieldRuleGroupPtr group = selectedRuleGroup(groupIndex);
    if (!group)
        return;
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
    std::vector<FieldRuleGroupPtr>& rules = selectedField()->rules;
    rules.erase(rules.begin() + groupIndex);
    markFieldRulesUpdated();
}

void FormloomController::updateRuleCondition(int groupIndex, int conditionIndex, const RuleConditionUpdate& update)
{
    const FieldRuleGroupPtr group = selectedRuleGroup(groupIndex);
    if (!group || !isInRange(conditionIndex, group->conditions.size()))
        return;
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
        std::vector<FieldRuleGroupPtr>& rules = selectedField()->rules;
        rules.erase(rules.begin() + groupIndex);
    }
    markFieldRulesUpdated();
}

} // namespace formloom
