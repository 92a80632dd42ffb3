/*
 * Builds the template form's four inputs, each sending its text through updateTemplate. Unlike the
 * section form it holds no model: it reads the controller's current model both when built and on
 * each refresh.
 */
#include "screens/designer/properties/template_properties.h"

#include "controllers/formloom_controller.h"
#include "widgets/property_text_field.h"

#include <QVBoxLayout>

namespace formloom {

TemplateProperties::TemplateProperties(FormloomController& controller, QWidget* parent)
    : PropertiesForm(controller, parent)
{
    const TemplateModelPtr& model = controller_.templateModel();
    // A default-constructed model stands in when none is loaded, so the inputs start from its
    // default values instead of dereferencing a null pointer.
    const TemplateModel empty;
    const TemplateModel& t = model ? *model : empty;
    FormloomController* c = &controller_;
    title_ = addTextField(list(), content(), QStringLiteral("templateTitle"), QStringLiteral("Template title"), t.title,
                          1, [c](const QString& text) { c->updateTemplate({.title = text}); });
    id_ = addTextField(list(), content(), QStringLiteral("templateId"), QStringLiteral("Template ID"), t.id, 1,
                       [c](const QString& text) { c->updateTemplate({.id = text}); });
    description_ =
        addTextField(list(), content(), QStringLiteral("templateDescription"), QStringLiteral("Description"),
                     t.description, 3, [c](const QString& text) { c->updateTemplate({.description = text}); });
    version_ = addTextField(list(), content(), QStringLiteral("templateVersion"), QStringLiteral("Version"), t.version,
                            1, [c](const QString& text) { c->updateTemplate({.version = text}); });
    list()->addStretch(1);
}

void TemplateProperties::refresh()
{
    const TemplateModelPtr& model = controller_.templateModel();
    // Without a model the inputs keep what they show.
    if (!model)
        return;
    title_->setValue(model->title);
    id_->setValue(model->id);
    description_->setValue(model->description);
    version_->setValue(model->version);
}

} // namespace formloom
