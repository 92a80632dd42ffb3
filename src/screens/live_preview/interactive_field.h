#pragma once
// One field of the live preview's form: its label, its control for the field's type and
// its helper line, in a frame that selects the field when tapped. The control takes input
// only while the field's evaluated state is enabled and not read-only. The widget is
// built once per field and then updated in place, so a text input keeps its focus and
// caret while the user types.
#include "app/app_theme.h"
#include "models/template_field_model.h"

#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace formloom::live_preview {

class FieldBox;

// The look of the phone and everything on it, shared by its widgets.
using PhoneTheme = std::shared_ptr<const AppTheme>;

// The icon at the end of a field's control.
enum class TrailingIcon { none, lock, blocked, calendar };

struct FieldCallbacks {
    // Stores a new test value for a field id.
    std::function<void(const QString& fieldId, const QString& value)> setValue;
    // Selects a field id for the rule debugger.
    std::function<void(const QString& fieldId)> select;
    // Asks for a date for a field id (the screen opens the picker).
    std::function<void(const QString& fieldId)> pickDate;
};

class InteractiveField : public QWidget {
public:
    // The field's widget, drawn in `theme` (the phone's own look).
    InteractiveField(TemplateFieldPtr field, PhoneTheme theme, FieldCallbacks callbacks, QWidget* parent = nullptr);

    // Shows the field as it is now with its evaluated state, its test value and whether it
    // is the selected field. Changes only what differs from what is shown.
    void showState(const PreviewFieldState& state, const QString& value, bool selected);

    const TemplateFieldPtr& field() const { return field_; }
    // The field type the control was made for.
    TemplateFieldType builtType() const { return builtType_; }
    // Whether the control takes input (enabled and not read-only).
    bool isInteractive() const { return interactive_; }
    bool isSelected() const { return selected_; }
    TrailingIcon trailingIcon() const { return trailingIcon_; }
    // The label above the control ("" for video fields, which have none).
    QString labelText() const;
    // The control itself: a line edit, a combo box, the photo's row or the video button.
    QWidget* control() const { return control_; }
    // The photo field's Simulate button, or null.
    QPushButton* simulateButton() const { return simulate_; }
    // The text the photo row shows, or "".
    QString photoText() const;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControl();
    void setTrailingIcon(TrailingIcon icon);
    void showComboItems(QComboBox* combo, const QStringList& items, const QString& value);

    TemplateFieldPtr field_;
    const TemplateFieldType builtType_;
    PhoneTheme theme_;
    FieldCallbacks callbacks_;
    QLabel* label_ = nullptr;
    FieldBox* box_ = nullptr;
    QLabel* helper_ = nullptr;
    QWidget* control_ = nullptr;
    QLineEdit* lineEdit_ = nullptr;
    QComboBox* combo_ = nullptr;
    QLabel* photoValue_ = nullptr;
    QPushButton* simulate_ = nullptr;
    QLabel* trailing_ = nullptr;
    QStringList comboItems_;
    bool interactive_ = true;
    bool selected_ = false;
    bool stateShown_ = false;
    TrailingIcon trailingIcon_ = TrailingIcon::none;
};

// The outline round a field's control, drawn thicker in the primary colour while the
// control has the focus.
class FieldBox : public QWidget {
public:
    FieldBox(PhoneTheme theme, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    PhoneTheme theme_;
};

// The style sheet of an outlined button in `theme`.
QString outlinedButtonStyle(const AppTheme& theme);

} // namespace formloom::live_preview
