/*
 * Implements the controller's queries, selection, file, new-template and validation operations on
 * template_. Each public operation here that acts ends in commit, which stores the status line and
 * then notifies notifier_'s listeners, so they see every change already made; commitEdit also sets
 * the unsaved flag first. idSequence_ feeds uniqueId and is re-seeded from an opened template's
 * ids by recalculateIdSequence. Saving and exporting both pass through writeTemplate, which
 * serialises with writeTemplateKvf and hands the bytes to writer_.
 */
#include "controllers/formloom_controller.h"

#include "controllers/shared_list_index.h"
#include "core/atomic_file.h"
#include "core/path_text.h"
#include "core/text_util.h"
#include "models/template_kvf.h"

#include <QSet>

#include <algorithm>
#include <limits>

namespace formloom {

namespace {

bool isBlank(const QString& text)
{
    // Whitespace-only text counts as blank, so validation rejects titles and ids made only of
    // spaces.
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
    // Walks back over the trailing ASCII digits; e.g. for "field_12" start stops at 6, the index
    // of "1".
    while (start > 0 && id[start - 1].unicode() >= u'0' && id[start - 1].unicode() <= u'9')
        --start;
    // Rejects ids without trailing digits ("field_"), made only of digits ("12"), or whose digits
    // do not follow "_" ("field12"); "_5" passes with 5.
    if (start == id.size() || start == 0 || id[start - 1] != QLatin1Char('_'))
        return std::nullopt;
    constexpr std::int64_t max = std::numeric_limits<std::int64_t>::max();
    std::int64_t value = 0;
    for (qsizetype i = start; i < id.size(); ++i) {
        const int digit = id[i].unicode() - u'0';
        // Checks before multiplying that value * 10 + digit stays within int64, so an overlong
        // suffix yields none instead of wrapping.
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
    // The returned handle owns the subscription; dropping it unsubscribes the listener.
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
    // Summed in size_t and narrowed to int once at the end; e.g. sections holding 3 and 4 fields
    // give 7.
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
    // E.g. the title "Survey" with unsaved changes reads "Survey *".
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
    // The status is stored before notifying so listeners already read the new status line.
    statusMessage_ = status;
    notifier_.notify();
}

void FormloomController::commitEdit(const QString& status)
{
    // Set before commit so listeners see the flag, e.g. in documentTitle's " *".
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
    // With the counter at 0, uniqueId("field") raises it to 1 and returns "field_1".
    return prefix + QLatin1Char('_') + QString::number(idSequence_);
}

void FormloomController::recalculateIdSequence()
{
    // Starting at 0 means a template without numeric suffixes resets the counter, so its first new
    // id ends in "_1".
    std::int64_t largest = 0;
    const auto consider = [&largest](const QString& id) {
        if (const std::optional<std::int64_t> number = numericSuffix(id))
            largest = std::max(largest, *number);
    };
    // Only feature, section and field ids are scanned; the template's own id is not.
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
    // E.g. ids "feature_3" and "field_12" set the counter to 12, so the next generated id ends in
    // "_13".
    idSequence_ = largest;
}

// ---- Selection ----

void FormloomController::selectTemplate()
{
    // Without a template nothing changes and no listener is called.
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
    // A feature missing from the template's list is ignored, leaving the active feature and the
    // selection as they were.
    if (!index)
        return;
    // The active feature changes along with the selection here, which selectSection and
    // selectField do not do.
    template_->activeFeatureIndex = static_cast<std::int64_t>(*index);
    selection_ = TemplateSelection::forFeature(feature);
    commit(feature->title + QStringLiteral(" selected"));
}

void FormloomController::selectSection(const TemplateSectionPtr& section)
{
    // Only null is rejected; the section is not looked up in the open template.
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
    // The test runs on a lower-cased copy, so "FORM.KVF" passes while the stored path keeps its
    // case.
    if (!lowered.endsWith(QLatin1String(".kvf")) && !lowered.endsWith(QLatin1String(".json")))
        throw TemplateFileError(QStringLiteral("Select a Orvantis Template (.kvf) file."));
    // Reading and parsing may throw here, before any member has been touched.
    TemplateModelPtr model = readTemplateKvf(readWholeFile(path));

    // Nothing has changed until the whole file has been read.
    template_ = std::move(model);
    selection_ = TemplateSelection::templateSelection();
    currentPath_ = path;
    hasUnsavedChanges_ = false;
    // Must run after template_ is replaced, since it scans the template that is now open.
    recalculateIdSequence();
    commit(QStringLiteral("Opened ") + fileNameOf(path));
}

void FormloomController::writeTemplate(const QString& path)
{
    if (!template_)
        throw TemplateStateError(QStringLiteral("No template is currently loaded."));
    const DateTime previous = template_->modifiedAt;
    // touch stamps modifiedAt before serialising, so the written bytes carry the new time.
    template_->touch();
    try {
        writer_(path, writeTemplateKvf(*template_));
    } catch (...) {
        // Restoring the old time leaves the in-memory template as it was after a failed write.
        template_->modifiedAt = previous;
        throw;
    }
}

void FormloomController::saveTemplateFile(const QString& path)
{
    writeTemplate(path);
    // Reached only when the write did not throw, so a failed save keeps the previous path and
    // unsaved flag.
    currentPath_ = path;
    hasUnsavedChanges_ = false;
    commit(QStringLiteral("Saved ") + fileNameOf(path));
}

void FormloomController::exportTemplateFile(const QString& path)
{
    writeTemplate(path);
    // Unlike save, export leaves currentPath_ and hasUnsavedChanges_ unchanged.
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
    // E.g. a title of "   " trims to empty and becomes "New Template".
    if (name.isEmpty())
        name = QStringLiteral("New Template");
    auto model = std::make_shared<TemplateModel>();
    model->id = normalizeIdentifier(name);
    model->title = name;
    model->description = QStringLiteral("Lumecarta One survey template package");
    // The new template starts with equal creation and modification times.
    model->modifiedAt = model->createdAt;
    model->includedGeometryTypes =
        includedGeometryTypes.isEmpty() ? GeometryTypeSet{TemplateGeometryType::point} : includedGeometryTypes;
    template_ = std::move(model);
    selection_ = TemplateSelection::templateSelection();
    // A new template has no current file until it is saved.
    currentPath_.reset();
    // The counter is not reset: ids continue those of the previous template.
    hasUnsavedChanges_ = true;
    commit(QStringLiteral("New template created"));
}

QStringList FormloomController::validateTemplate()
{
    if (!template_) {
        // Even without a template, the status line is set, listeners are notified and one issue is
        // returned.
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
        // The blank test comes before the duplicate test, so a blank id is reported as missing,
        // never as a duplicate.
        if (isBlank(feature->id))
            issues << QStringLiteral("Feature ") + quoted(featureTitle) + QStringLiteral(" has no ID.");
        else if (featureIds.contains(feature->id))
            issues << QStringLiteral("Duplicate feature ID: ") + feature->id + QLatin1Char('.');
        // Every id is recorded, so each repeat is reported; three features with id "a" give two
        // duplicate issues.
        featureIds.insert(feature->id);
        if (feature->sections.empty())
            issues << QStringLiteral("Feature ") + quoted(featureTitle) +
                          QStringLiteral(" needs at least one section.");

        // Rules may name a field of any section of the same feature.
        QSet<QString> idsInFeature;
        // Collected before the per-section checks so a rule may name a field in a later section.
        for (const TemplateSectionPtr& section : feature->sections)
            for (const TemplateFieldPtr& field : section->fields)
                idsInFeature.insert(field->id);

        // These sets live per feature, so the same section or field id in two different features
        // is not a duplicate.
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
                // Only dropdown fields are checked for options.
                if (field->type == TemplateFieldType::dropdown && field->options.isEmpty())
                    issues << QStringLiteral("Options field ") + quoted(label) +
                                  QStringLiteral(" needs at least one option.");
                // The range is checked only when both limits are set; e.g. minimum 10 with maximum
                // 5 adds one issue.
                if (field->minimum && field->maximum && *field->minimum > *field->maximum)
                    issues << QStringLiteral("Field ") + quoted(label) +
                                  QStringLiteral(" has a minimum greater than its maximum.");
                if (field->minimumLength && field->maximumLength && *field->maximumLength < *field->minimumLength)
                    issues << QStringLiteral("Field ") + quoted(label) +
                                  QStringLiteral(" has an invalid length range.");
                // Each condition naming a field outside this feature adds its own issue, so two
                // such conditions give two identical sentences.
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
    // E.g. one issue reads "Validation found 1 issue" and three read "Validation found 3 issues".
    commit(count == 0 ? QStringLiteral("Template validation passed")
                      : QStringLiteral("Validation found %1 issue%2")
                            .arg(count)
                            .arg(count == 1 ? QString() : QStringLiteral("s")));
    return issues;
}

} // namespace formloom
