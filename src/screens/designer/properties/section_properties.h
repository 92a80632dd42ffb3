/*
 * Declares the section form, which keeps the section it was made for and refreshes its title, id
 * and description inputs from it.
 */
#pragma once
// A section's form: title, id and description.
#include "models/template_model.h"
#include "screens/designer/properties/properties_form.h"

namespace formloom {

class SectionProperties final : public PropertiesForm {
public:
    SectionProperties(FormloomController& controller, TemplateSectionPtr section, QWidget* parent = nullptr);
    void refresh() override;

    const TemplateSectionPtr& section() const { return section_; }

private:
    TemplateSectionPtr section_;
    PropertyTextField* title_;
    PropertyTextField* id_;
    PropertyTextField* description_;
};

} // namespace formloom
