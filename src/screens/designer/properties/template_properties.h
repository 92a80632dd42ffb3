#pragma once
// The template's form: title, id, description and version.
#include "screens/designer/properties/properties_form.h"

namespace formloom {

class TemplateProperties final : public PropertiesForm {
public:
    explicit TemplateProperties(FormloomController& controller, QWidget* parent = nullptr);
    void refresh() override;

private:
    PropertyTextField* title_;
    PropertyTextField* id_;
    PropertyTextField* description_;
    PropertyTextField* version_;
};

} // namespace formloom
