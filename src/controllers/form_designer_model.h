#pragma once
// What the form designer canvas shows, worked out without a screen: which body the pane
// has, the pane header's text and how each field's disabled control look-alike reads.
#include "controllers/formloom_controller.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace formloom {

// The pane body for the controller's state.
enum class DesignerBody {
    noTemplate, // "Create or open a template" with "New Template"
    noFeature,  // "Add or select a feature"
    form,       // the phone card of the active feature
};

// The body the canvas shows now.
DesignerBody designerBody(const FormloomController& controller);

// The pane header's text: the active feature's title, " • " and its geometry label, or "No
// feature selected" for a template without features; nothing without a template.
std::optional<QString> designerHeaderText(const FormloomController& controller);

// The kind of control a field's look-alike imitates.
enum class FieldControlKind { textInput, dropDown, button };

// The icon at the end of a text input, or on a button.
enum class FieldControlIcon { none, number, numbers, calendar, camera, videoCamera };

// How one field's disabled look-alike reads.
struct FieldControlLook {
    FieldControlKind kind = FieldControlKind::textInput;
    QString text;       // the hint, the shown value or the button's text
    bool isHint = true; // the text is a placeholder (drawn muted), not a value
    FieldControlIcon icon = FieldControlIcon::none;
    QStringList entries; // the drop-down's entries
};

// The field's hint text, or "Enter " and its label in lower case when the hint is empty.
QString fieldHintText(const TemplateFieldModel& field);

// The look-alike of a field of any type.
FieldControlLook fieldControlLook(const TemplateFieldModel& field);

} // namespace formloom
