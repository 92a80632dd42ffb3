#pragma once
// One conditional rule of the selected field, as a card: its number, the action, for a
// filter rule the options that stay visible, the logic and the conditions.
#include "models/template_model.h"
#include "widgets/framed_box.h"

#include <vector>

class QAbstractButton;
class QLabel;
class QVBoxLayout;

namespace formloom {

class CheckBoxRow;
class FormloomController;
class RuleConditionEditor;
class ValueDropDown;

class FieldRuleEditor final : public FramedBox {
public:
    // The card of rule `ruleIndex` of the selected field.
    FieldRuleEditor(FormloomController& controller, int ruleIndex, QWidget* parent = nullptr);

    // Shows `rule` of `field`, whose conditions may test `candidates`.
    void refresh(const TemplateFieldPtr& field, const FieldRuleGroupPtr& rule,
                 const std::vector<TemplateFieldPtr>& candidates);

    QString heading() const;
    QAbstractButton* deleteButton() const { return delete_; }
    ValueDropDown* actionDropDown() const { return action_; }
    ValueDropDown* logicDropDown() const { return logic_; }
    // The filter block, shown while the action is filterOptions.
    QWidget* filterBlock() const { return filter_; }
    // Inside it, for a dropdown field with options: the box of check rows.
    QWidget* optionsBox() const { return optionsBox_; }
    QAbstractButton* selectAllButton() const { return selectAll_; }
    QAbstractButton* clearButton() const { return clear_; }
    QLabel* emptySelectionNote() const { return emptyNote_; }
    int optionRowCount() const { return static_cast<int>(optionRows_.size()); }
    CheckBoxRow* optionRow(int index) const;
    // For a dropdown field without options, and for a field of another type.
    QLabel* noOptionsText() const { return noOptions_; }
    QLabel* notDropdownText() const { return notDropdown_; }
    int conditionEditorCount() const { return static_cast<int>(conditions_.size()); }
    RuleConditionEditor* conditionEditor(int index) const;
    QAbstractButton* addConditionButton() const { return addCondition_; }

private:
    void refreshOptionRows(const QStringList& options, const QStringList& allowed);

    FormloomController& controller_;
    const int ruleIndex_;
    TemplateFieldPtr field_;
    QLabel* heading_ = nullptr;
    QAbstractButton* delete_ = nullptr;
    ValueDropDown* action_ = nullptr;
    QWidget* filter_ = nullptr;
    QWidget* optionsBox_ = nullptr;
    QAbstractButton* selectAll_ = nullptr;
    QAbstractButton* clear_ = nullptr;
    QLabel* emptyNote_ = nullptr;
    QVBoxLayout* optionRowsLayout_ = nullptr;
    std::vector<CheckBoxRow*> optionRows_;
    QLabel* noOptions_ = nullptr;
    QLabel* notDropdown_ = nullptr;
    ValueDropDown* logic_ = nullptr;
    QVBoxLayout* conditionsLayout_ = nullptr;
    std::vector<RuleConditionEditor*> conditions_;
    QAbstractButton* addCondition_ = nullptr;
};

} // namespace formloom
