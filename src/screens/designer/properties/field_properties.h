#pragma once
// A field's form: the general properties, the Yes/No default, the dropdown options with
// their dependency and default, the behaviour switches, the numeric or text validation and
// the conditional rules. Groups that the field's type does not use are hidden, and every
// drop-down shows the stored value after each update.
#include "models/template_model.h"
#include "screens/designer/properties/properties_form.h"

#include <vector>

class QLabel;

namespace formloom {

class ConditionalRulesGroup;
class NullableIntegerField;
class NullableNumberField;
class SwitchRow;

class FieldProperties final : public PropertiesForm {
public:
    FieldProperties(FormloomController& controller, TemplateFieldPtr field, QWidget* parent = nullptr);
    void refresh() override;

    const TemplateFieldPtr& field() const { return field_; }

    // The parts, for the designer's tests.
    ValueDropDown* typeDropDown() const { return type_; }
    QWidget* yesNoGroup() const { return yesNoGroup_; }
    ValueDropDown* yesNoDefault() const { return yesNoDefault_; }
    QWidget* dropdownGroup() const { return dropdownGroup_; }
    ValueDropDown* dependsOn() const { return dependsOn_; }
    QWidget* parentValuesBlock() const { return parentValues_; }
    // The "Parent Value" drop-down of the option row at `index`, or null.
    ValueDropDown* parentValueDropDown(int index) const;
    // The option text of the option row at `index`.
    QString parentValueOption(int index) const;
    int parentValueRowCount() const { return static_cast<int>(rows_.size()); }
    ValueDropDown* defaultOption() const { return defaultOption_; }
    SwitchRow* requiredSwitch() const { return required_; }
    SwitchRow* visibleSwitch() const { return visible_; }
    SwitchRow* readOnlySwitch() const { return readOnly_; }
    QWidget* numericGroup() const { return numericGroup_; }
    NullableNumberField* minimum() const { return minimum_; }
    NullableNumberField* maximum() const { return maximum_; }
    QWidget* textGroup() const { return textGroup_; }
    NullableIntegerField* minimumLength() const { return minimumLength_; }
    NullableIntegerField* maximumLength() const { return maximumLength_; }
    ConditionalRulesGroup* rules() const { return rules_; }

private:
    struct ParentValueRow {
        QWidget* row;
        QLabel* option;
        ValueDropDown* value;
    };

    void buildGeneral();
    void buildYesNo();
    void buildDropdown();
    void buildBehaviour();
    void buildValidation();
    // Brings the option rows of the dependency to one per option, in option order.
    void refreshParentValueRows(const QStringList& choices);

    TemplateFieldPtr field_;

    PropertyTextField* label_ = nullptr;
    PropertyTextField* id_ = nullptr;
    ValueDropDown* type_ = nullptr;
    PropertyTextField* hint_ = nullptr;
    PropertyTextField* helperText_ = nullptr;

    QWidget* yesNoGroup_ = nullptr;
    ValueDropDown* yesNoDefault_ = nullptr;

    QWidget* dropdownGroup_ = nullptr;
    PropertyTextField* options_ = nullptr;
    ValueDropDown* dependsOn_ = nullptr;
    QWidget* parentValues_ = nullptr;
    QVBoxLayout* parentRows_ = nullptr;
    std::vector<ParentValueRow> rows_;
    ValueDropDown* defaultOption_ = nullptr;

    SwitchRow* required_ = nullptr;
    PropertyTextField* requiredMessage_ = nullptr;
    SwitchRow* visible_ = nullptr;
    SwitchRow* readOnly_ = nullptr;

    QWidget* numericGroup_ = nullptr;
    NullableNumberField* minimum_ = nullptr;
    NullableNumberField* maximum_ = nullptr;

    QWidget* textGroup_ = nullptr;
    NullableIntegerField* minimumLength_ = nullptr;
    NullableIntegerField* maximumLength_ = nullptr;
    PropertyTextField* pattern_ = nullptr;

    ConditionalRulesGroup* rules_ = nullptr;
};

} // namespace formloom
