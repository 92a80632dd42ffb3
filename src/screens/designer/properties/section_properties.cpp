/*
 * Builds the section form's three inputs once and re-reads the held section on each refresh. The
 * sends name no section; the panel keeps this form only while the same section object stays
 * selected, so refresh reads the object the form was made for.
 */
#include "screens/designer/properties/section_properties.h"

#include "controllers/formloom_controller.h"
#include "widgets/property_text_field.h"

#include <QVBoxLayout>

namespace formloom {

SectionProperties::SectionProperties(FormloomController& controller, TemplateSectionPtr section, QWidget* parent)
    : PropertiesForm(controller, parent), section_(std::move(section))
{
    FormloomController* c = &controller_;
    title_ = addTextField(list(), content(), QStringLiteral("sectionTitle"), QStringLiteral("Section title"),
                          section_->title, 1, [c](const QString& text) { c->updateSection({.title = text}); });
    id_ = addTextField(list(), content(), QStringLiteral("sectionId"), QStringLiteral("Section ID"), section_->id, 1,
                       [c](const QString& text) { c->updateSection({.id = text}); });
    description_ =
        addTextField(list(), content(), QStringLiteral("sectionDescription"), QStringLiteral("Description"),
                     section_->description, 3, [c](const QString& text) { c->updateSection({.description = text}); });
    // The stretch keeps the inputs packed at the top when the pane is taller than the list.
    list()->addStretch(1);
}

void SectionProperties::refresh()
{
    title_->setValue(section_->title);
    id_->setValue(section_->id);
    description_->setValue(section_->description);
}

} // namespace formloom
