/*
 * Works out the form designer pane's state from a FormloomController without touching any widget.
 * designerBody and designerHeaderText read the open template and its active feature.
 * fieldControlLook maps one field's type to the kind, text, icon and entries of its disabled
 * look-alike, using fieldHintText for the typed inputs.
 */
#include "controllers/form_designer_model.h"

namespace formloom {

DesignerBody designerBody(const FormloomController& controller)
{
    const TemplateModelPtr& model = controller.templateModel();
    // The template is checked first, so a missing template takes precedence over a missing
    // feature.
    if (model == nullptr)
        return DesignerBody::noTemplate;
    return controller.activeFeature() == nullptr ? DesignerBody::noFeature : DesignerBody::form;
}

std::optional<QString> designerHeaderText(const FormloomController& controller)
{
    if (controller.templateModel() == nullptr)
        return std::nullopt;
    const TemplateFeaturePtr feature = controller.activeFeature();
    // A template without an active feature gets this fixed header rather than none.
    if (feature == nullptr)
        return QStringLiteral("No feature selected");
    return feature->title + QStringLiteral(" \u2022 ") + label(feature->geometryType);
}

QString fieldHintText(const TemplateFieldModel& field)
{
    if (!field.hint.isEmpty())
        return field.hint;
    // E.g. the label "Tree Height" with an empty hint gives "Enter tree height".
    return QStringLiteral("Enter ") + field.label.toLower();
}

FieldControlLook fieldControlLook(const TemplateFieldModel& field)
{
    FieldControlLook look;
    switch (field.type) {
    case TemplateFieldType::text:
        look.text = fieldHintText(field);
        break;
    case TemplateFieldType::integer:
        look.text = fieldHintText(field);
        look.icon = FieldControlIcon::number;
        break;
    case TemplateFieldType::decimal:
        look.text = fieldHintText(field);
        look.icon = FieldControlIcon::numbers;
        break;
    case TemplateFieldType::date:
        look.text = QStringLiteral("Select date");
        look.icon = FieldControlIcon::calendar;
        break;
    case TemplateFieldType::checkbox: {
        look.kind = FieldControlKind::dropDown;
        look.entries = {QStringLiteral("Yes"), QStringLiteral("No")};
        const QString value = field.defaultValue.value_or(QString());
        // The default shows as a value only when it is exactly "Yes" or "No", case included; "yes"
        // or no default at all leaves the hint.
        if (look.entries.contains(value)) {
            look.text = value;
            look.isHint = false;
        } else {
            look.text = QStringLiteral("Select Yes or No");
        }
        break;
    }
    case TemplateFieldType::dropdown:
        look.kind = FieldControlKind::dropDown;
        // The options become the entries unchanged; the field's default is never shown, only a
        // hint that depends on whether any option exists.
        look.entries = field.options;
        look.text =
            field.options.isEmpty() ? QStringLiteral("No options configured") : QStringLiteral("Select an option");
        break;
    case TemplateFieldType::photo:
        look.kind = FieldControlKind::button;
        look.text = QStringLiteral("Capture photo");
        look.icon = FieldControlIcon::camera;
        // A button caption is real text, not a placeholder, so it is not drawn muted.
        look.isHint = false;
        break;
    case TemplateFieldType::video:
        look.kind = FieldControlKind::button;
        look.text = QStringLiteral("Capture video");
        look.icon = FieldControlIcon::videoCamera;
        look.isHint = false;
        break;
    }
    return look;
}

} // namespace formloom
