#pragma once
// The single observable editing state of the open template. Views read the template, the
// selection and the status line from it and change the template only through its
// operations. Every operation that acts changes the model in place, sets the status line
// and notifies the listeners exactly once, after all of its changes; an operation whose
// precondition fails changes nothing and notifies no one. File operations are synchronous
// and throw a UserError subclass with the message to show.
#include "controllers/change_notifier.h"
#include "core/user_error.h"
#include "models/template_format_error.h"
#include "models/template_model.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>

namespace formloom {

// Raised by save and export when no template is open.
class TemplateStateError : public UserError {
public:
    using UserError::UserError;
};

// Values of updateTemplate; a value not given leaves its property unchanged.
struct TemplateUpdate {
    std::optional<QString> id; // normalised before it is stored
    std::optional<QString> title;
    std::optional<QString> description;
    std::optional<QString> version;
};

// Values of updateFeature.
struct FeatureUpdate {
    std::optional<QString> id; // normalised
    std::optional<QString> title;
    std::optional<QString> description;
    std::optional<TemplateGeometryType> geometryType; // also added to the included types
};

// Values of updateSection.
struct SectionUpdate {
    std::optional<QString> id; // normalised
    std::optional<QString> title;
    std::optional<QString> description;
};

// Values of updateField, applied in declaration order.
struct FieldUpdate {
    std::optional<QString> id; // normalised
    std::optional<QString> label;
    std::optional<QString> hint;
    std::optional<QString> helperText;
    std::optional<TemplateFieldType> type;
    std::optional<QStringList> options;
    std::optional<QString> defaultValue; // the empty text clears the default
    std::optional<bool> required;
    std::optional<bool> visible;
    std::optional<bool> readOnly;
    std::optional<QString> requiredMessage;
    std::optional<QString> pattern;
};

// Values of updateRuleGroup.
struct RuleGroupUpdate {
    std::optional<RuleLogic> logic;
    std::optional<RuleAction> action;
    std::optional<QStringList> allowedOptions; // replaces the group's list
};

// Values of updateRuleCondition, stored unchanged.
struct RuleConditionUpdate {
    std::optional<QString> fieldId;
    std::optional<QString> operatorName;
    std::optional<QString> value;
};

class FormloomController {
public:
    // Writes a whole file or throws a UserError; saves go through it.
    using FileWriter = std::function<void(const QString& path, const QByteArray& bytes)>;

    // A controller with no template. `writer` defaults to writeFileAtomically.
    explicit FormloomController(FileWriter writer = {});
    FormloomController(const FormloomController&) = delete;
    FormloomController& operator=(const FormloomController&) = delete;

    // ---- Listeners ----

    // Subscribes a listener, called after every operation that acts, for as long as the
    // returned handle lives. Keep the handle as a member of the view that listens.
    [[nodiscard]] ChangeNotifier::Subscription addListener(std::function<void()> listener);

    // ---- State ----

    // The open template, or null.
    const TemplateModelPtr& templateModel() const { return template_; }
    // What the designer has selected.
    const TemplateSelection& selection() const { return selection_; }
    // The one-line status, "Ready" at first.
    const QString& statusMessage() const { return statusMessage_; }
    // The counter behind generated ids; the next one is numbered one above it.
    std::int64_t idSequence() const { return idSequence_; }
    // The file last opened or saved; empty for a new template and after closing.
    const std::optional<QString>& currentPath() const { return currentPath_; }
    // Set by every edit and by creating a template; cleared by open, save and close.
    bool hasUnsavedChanges() const { return hasUnsavedChanges_; }

    // ---- Derived values (no notification) ----

    // The open template's active feature, or null.
    TemplateFeaturePtr activeFeature() const;
    // The number of fields in all sections of the active feature; 0 without one.
    int fieldCount() const;
    // The number of sections of the active feature; 0 without one.
    int sectionCount() const;
    // The template's title, or "No template", followed by " *" while there are unsaved changes.
    QString documentTitle() const;
    // The open template as KVF text (two-space indentation), or "{}" without one.
    // Throws JsonWriteError when a field limit is not a finite number.
    QString buildJson() const;

    // ---- Selection ----

    // Selects the template; nothing without one.
    void selectTemplate();
    // Selects one of the template's features and makes it the active feature; nothing for
    // a feature that is not the open template's.
    void selectFeature(const TemplateFeaturePtr& feature);
    // Selects a section (the active feature stays); nothing for null.
    void selectSection(const TemplateSectionPtr& section);
    // Selects a field of a section (the active feature stays); nothing for null.
    void selectField(const TemplateSectionPtr& section, const TemplateFieldPtr& field);

    // ---- Files and new templates ----

    // Opens a KVF template file (".kvf" or ".json", any letter case) and selects its
    // template. Throws TemplateFileError, FileReadError, JsonParseError or
    // TemplateFormatError and changes nothing when the file cannot be used.
    void openTemplateFile(const QString& path);
    // Writes the template to `path`, used exactly as given, and makes it the current file.
    // Throws TemplateStateError without a template, JsonWriteError for a non-finite field
    // limit and the writer's error when the write fails; a failure changes nothing.
    void saveTemplateFile(const QString& path);
    // Writes the template to `path` without making it the current file; fails as save does.
    void exportTemplateFile(const QString& path);
    // Sets the status "Exported " and the file name of `path`.
    void markExported(const QString& path);
    // Replaces the open template by a new empty one; a blank title becomes "New Template"
    // and an empty set of geometry types offers point.
    void createNewTemplate(const QString& title = QStringLiteral("New Template"),
                           const GeometryTypeSet& includedGeometryTypes = {});
    // Checks the open template and returns its issue sentences in order; never fails.
    QStringList validateTemplate();

    // ---- Structure ----

    // Appends a feature of `geometryType`, titled the trimmed `title` or "Feature <n>", and
    // selects it.
    void addFeature(TemplateGeometryType geometryType, const QString& title);
    // Appends a text field to the selection's section, else the active feature's first
    // section, else a new default section, and selects it.
    void addField();
    // Copies the selected feature, section or field right after it and selects the copy.
    void duplicateSelection();
    // Deletes the selected feature, section or field, or closes the template when the
    // template is selected.
    void deleteSelection();
    // Moves the selected feature, section or field one place up within its list.
    void moveSelectionUp();
    // Moves the selected feature, section or field one place down within its list.
    void moveSelectionDown();
    // Moves a section's field from `oldIndex` to `newIndex`, an insertion position counted
    // before the field is taken out, and selects it.
    void reorderFields(const TemplateSectionPtr& section, int oldIndex, int newIndex);

    // ---- Properties ----

    // Updates the open template.
    void updateTemplate(const TemplateUpdate& update);
    // Updates the selected feature, or else the active feature.
    void updateFeature(const FeatureUpdate& update);
    // Updates the selected section.
    void updateSection(const SectionUpdate& update);
    // Updates the selected field; a type change clears what the new type cannot hold.
    void updateField(const FieldUpdate& update);
    // Sets or clears the selected field's lowest allowed number.
    void updateFieldMinimum(std::optional<double> value);
    // Sets or clears the selected field's highest allowed number.
    void updateFieldMaximum(std::optional<double> value);
    // Sets or clears the selected field's shortest allowed text.
    void updateFieldMinimumLength(std::optional<std::int64_t> value);
    // Sets or clears the selected field's longest allowed text.
    void updateFieldMaximumLength(std::optional<std::int64_t> value);
    // Sets or clears the parent field of the selected dropdown field; every option then
    // starts with the empty parent value.
    void updateFieldDependency(const std::optional<QString>& parentFieldId);
    // Sets the parent value under which an option of the selected field is offered (the
    // empty text when none is given); the field must have a parent field.
    void updateOptionParentValue(const QString& option, const std::optional<QString>& parentValue);

    // ---- Rules of the selected field ----

    // Appends a show rule with one condition on the first other field of the active feature.
    void addRuleGroup();
    // Appends a condition on the first other field of the active feature to a rule.
    void addRuleCondition(int groupIndex);
    // Sets a rule's logic, action or allowed options.
    void updateRuleGroup(int groupIndex, const RuleGroupUpdate& update);
    // Adds an option to a rule's allowed options (once), or removes its first occurrence.
    void toggleRuleAllowedOption(int groupIndex, const QString& option, bool on);
    // Removes a rule.
    void removeRuleGroup(int groupIndex);
    // Sets a condition's field id, operator or value.
    void updateRuleCondition(int groupIndex, int conditionIndex, const RuleConditionUpdate& update);
    // Removes a condition, and its rule when that was the rule's last condition.
    void removeRuleCondition(int groupIndex, int conditionIndex);

private:
    // The prefix, "_" and the next number of the counter.
    QString uniqueId(const QString& prefix);
    // Re-seeds the counter with the largest numeric id suffix of the open template.
    void recalculateIdSequence();
    // Writes the template with a new modifiedAt for save and export; a failure restores
    // the old time and leaves everything else alone.
    void writeTemplate(const QString& path);
    // Where the selected field, section or feature stands in the list that holds it (the
    // selection's section, the active feature's sections, the template's features); none for
    // other selections or when it is no longer there.
    std::optional<size_t> selectedItemIndex() const;
    // The selected field, or null.
    TemplateFieldPtr selectedField() const;
    // The selected field's rule group at `groupIndex`, or null.
    FieldRuleGroupPtr selectedRuleGroup(int groupIndex) const;
    // The id of the first field of the active feature other than the selected field.
    std::optional<QString> firstOtherFieldId() const;
    // Marks the template changed, sets the status and notifies.
    void commitEdit(const QString& status);
    // The shared ending of the limit and rule operations.
    void markFieldRulesUpdated();
    // Sets the status and notifies, leaving the unsaved flag alone.
    void commit(const QString& status);
    // Moves the selection by `delta` places within its list.
    void moveSelection(int delta);
    // A copy of `source` titled `title`, with the next section id followed by the next
    // field id for each of its fields.
    TemplateSectionPtr duplicateSection(const TemplateSectionModel& source, const QString& title);

    FileWriter writer_;
    ChangeNotifier notifier_;
    TemplateModelPtr template_;
    TemplateSelection selection_ = TemplateSelection::none();
    QString statusMessage_ = QStringLiteral("Ready");
    std::int64_t idSequence_ = 0;
    std::optional<QString> currentPath_;
    bool hasUnsavedChanges_ = false;
};

} // namespace formloom
