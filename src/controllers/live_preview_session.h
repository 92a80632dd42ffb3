#pragma once
// What one visit to the live preview remembers: the test value of each field, the field
// that the rule debugger inspects and whether the debugger is shown. The template itself
// is never stored or changed here; every call that needs it is handed the current one.
#include "models/template_model.h"
#include "services/field_test_value.h"

#include <QDate>
#include <QString>

#include <optional>
#include <vector>

namespace formloom {

class LivePreviewSession {
public:
    // Earliest and latest dates the preview's date picker offers.
    static inline const QDate kFirstPickableDate{1900, 1, 1};
    static inline const QDate kLastPickableDate{2100, 1, 1};

    // A session with no values, nothing selected and the debugger shown.
    LivePreviewSession() = default;

    // Forgets every value, then gives each field of the active feature, in order, its
    // default test value. The selected field stays as it is.
    void resetValues(const TemplateModel* model);
    // Stores `value` under `fieldId`; the field becomes the selected one when none is.
    void setValue(const QString& fieldId, const QString& value);
    // Makes `fieldId` the selected field.
    void selectField(const QString& fieldId) { selectedFieldId_ = fieldId; }
    // Shows the debugger when hidden and hides it when shown.
    void toggleDebugger() { showDebugger_ = !showDebugger_; }

    // The test values, as the rule evaluator takes them.
    const FieldTestValues& values() const { return values_; }
    // The test value of `fieldId`, or the empty text when it has none.
    QString value(const QString& fieldId) const;
    // The id of the selected field; empty until a field is selected.
    const std::optional<QString>& selectedFieldId() const { return selectedFieldId_; }
    bool showDebugger() const { return showDebugger_; }

    // The test value a field starts with: for a Yes/No field "Yes" for a default of
    // "true"/"yes" and "No" for "false"/"no" (trimmed, any case), else the empty text; for
    // other fields their default value or the empty text.
    static QString defaultValue(const TemplateFieldModel& field);
    // Every field of every section of the feature (null: none), in order.
    static std::vector<TemplateFieldPtr> fieldsOf(const TemplateFeatureModel* feature);
    // The field the debugger inspects: the last one of `fields` with the selected id, else
    // the first one; null when `fields` is empty.
    static TemplateFieldPtr inspectedField(const std::vector<TemplateFieldPtr>& fields,
                                           const std::optional<QString>& selectedFieldId);
    // A picked date as the preview stores it: four-digit year, "-", two-digit month, "-",
    // two-digit day.
    static QString dateValue(const QDate& date);
    // The label a field's control shows: its label, followed by " *" when required.
    static QString controlLabel(const TemplateFieldModel& field, const PreviewFieldState& state);

private:
    FieldTestValues values_;
    std::optional<QString> selectedFieldId_;
    bool showDebugger_ = true;
};

} // namespace formloom
