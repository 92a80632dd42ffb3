/*
 * Declares the feature form, which holds its feature through a shared pointer and whose refresh
 * override reloads every editor from it.
 */
#pragma once
// A feature's form: name, id, description and geometry type.
#include "models/template_model.h"
#include "screens/designer/properties/properties_form.h"

namespace formloom {

class FeatureProperties final : public PropertiesForm {
public:
    FeatureProperties(FormloomController& controller, TemplateFeaturePtr feature, QWidget* parent = nullptr);
    void refresh() override;

    const TemplateFeaturePtr& feature() const { return feature_; }
    ValueDropDown* geometryType() const { return geometryType_; }

private:
    TemplateFeaturePtr feature_;
    PropertyTextField* title_;
    PropertyTextField* id_;
    PropertyTextField* description_;
    // Stays null until the constructor fills it through makeDropDownField.
    ValueDropDown* geometryType_ = nullptr;
};

} // namespace formloom
