#pragma once
// One condition of a rule: the field it tests, the operator and, for operators that compare
// with a value, the value as a drop-down of the field's choices or a text box. A stored
// field id or operator that the drop-downs do not offer is shown as the first candidate or
// "Equals" and kept as stored until the user picks another.
#include "models/template_model.h"
#include "widgets/framed_box.h"

#include <vector>

class QAbstractButton;
class QLineEdit;

namespace formloom {

class FormloomController;
class OutlinedField;
class ValueDropDown;

class RuleConditionEditor final : public FramedBox {
public:
    // The editor of condition `conditionIndex` of rule `ruleIndex` of the selected field.
    RuleConditionEditor(FormloomController& controller, int ruleIndex, int conditionIndex, QWidget* parent = nullptr);

    // Shows `condition` with `candidates` as the fields it may test.
    void refresh(const FieldRuleConditionPtr& condition, const std::vector<TemplateFieldPtr>& candidates);

    ValueDropDown* fieldDropDown() const { return field_; }
    ValueDropDown* operatorDropDown() const { return operator_; }
    // The value as a drop-down, shown when the shown field has choices.
    ValueDropDown* valueDropDown() const { return valueChoice_; }
    OutlinedField* valueDropDownField() const { return valueChoiceFrame_; }
    // The value as a text box, shown when the shown field has no choices.
    QLineEdit* valueText() const { return valueText_; }
    OutlinedField* valueTextField() const { return valueTextFrame_; }
    QAbstractButton* removeButton() const { return remove_; }

private:
    FormloomController& controller_;
    const int ruleIndex_;
    const int conditionIndex_;
    FieldRuleConditionPtr condition_;
    ValueDropDown* field_ = nullptr;
    QAbstractButton* remove_ = nullptr;
    ValueDropDown* operator_ = nullptr;
    ValueDropDown* valueChoice_ = nullptr;
    OutlinedField* valueChoiceFrame_ = nullptr;
    QLineEdit* valueText_ = nullptr;
    OutlinedField* valueTextFrame_ = nullptr;
};

} // namespace formloom
