/*
 * Builds the condition card once and refills it on each refresh. Each input sends its change to
 * the controller by the rule and condition indexes captured at construction, so a card always
 * edits the same position; refresh redraws from the stored condition and the candidate fields.
 * Only the operator handler reads condition_, so it depends on refresh having run. Which value
 * input shows follows from the shown operator and the shown field's choices.
 */
#include "screens/designer/properties/rule_condition_editor.h"

#include "controllers/formloom_controller.h"
#include "controllers/property_editing.h"
#include "screens/designer/properties/properties_form.h"
#include "screens/designer/properties/property_buttons.h"
#include "widgets/outlined_field.h"
#include "widgets/value_drop_down.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

namespace formloom {

RuleConditionEditor::RuleConditionEditor(FormloomController& controller, int ruleIndex, int conditionIndex,
                                         QWidget* parent)
    : FramedBox(QPalette::Base, 4, parent), controller_(controller), ruleIndex_(ruleIndex),
      conditionIndex_(conditionIndex)
{
    // The handlers capture the controller pointer and both indexes by value, not the card, except
    // the operator handler, which also needs the current condition.
    FormloomController* c = &controller_;
    const int i = ruleIndex_;
    const int j = conditionIndex_;
    QVBoxLayout* layout = makeBlockLayout(this, 10);
    layout->setContentsMargins(10, 10, 6, 10);

    auto* firstLine = new QHBoxLayout();
    firstLine->setSpacing(4);
    firstLine->addWidget(makeDropDownField(QStringLiteral("Field"), field_, this), 1);
    field_->setObjectName(QStringLiteral("conditionField"));
    // Each handler sends only the part it changed, here the field id.
    field_->setOnPicked([c, i, j](const QString& id) { c->updateRuleCondition(i, j, {.fieldId = id}); });
    remove_ = makePropertyIconButton(
        Icon::close, QStringLiteral("Remove condition"), [c, i, j] { c->removeRuleCondition(i, j); }, this);
    firstLine->addWidget(remove_, 0, Qt::AlignVCenter);
    layout->addLayout(firstLine);

    auto* rest = new QVBoxLayout();
    rest->setContentsMargins(0, 0, 34, 0); // lines up with the field drop-down
    rest->setSpacing(10);
    rest->addWidget(makeDropDownField(QStringLiteral("Operator"), operator_, this));
    operator_->setObjectName(QStringLiteral("conditionOperator"));
    ChoiceList operators;
    for (const RuleOperator& op : ruleOperators())
        operators.append({op.label, op.name});
    operator_->setEntries(operators);
    operator_->setOnPicked([this, c, i, j](const QString& name) {
        // A new operator that takes a value keeps the stored value; one that takes none sends an
        // empty value, so switching away from a value-taking operator with value "x" sends "".
        // Before the first refresh, condition_ is null and the value sent is empty.
        const QString value = operatorTakesValue(name) && condition_ ? condition_->value : QString();
        c->updateRuleCondition(i, j, {.operatorName = name, .value = value});
    });

    valueChoiceFrame_ = makeDropDownField(QStringLiteral("Value"), valueChoice_, this);
    valueChoice_->setObjectName(QStringLiteral("conditionValueChoice"));
    valueChoice_->setOnPicked([c, i, j](const QString& value) { c->updateRuleCondition(i, j, {.value = value}); });
    rest->addWidget(valueChoiceFrame_);

    valueText_ = new QLineEdit();
    valueText_->setObjectName(QStringLiteral("conditionValueText"));
    // textEdited fires only for the user's typing, not for setText in refresh, so showing a stored
    // value never sends it back.
    connect(valueText_, &QLineEdit::textEdited, this,
            [c, i, j](const QString& text) { c->updateRuleCondition(i, j, {.value = text}); });
    valueTextFrame_ = new OutlinedField(QStringLiteral("Value"), valueText_, this);
    rest->addWidget(valueTextFrame_);
    layout->addLayout(rest);
}

void RuleConditionEditor::refresh(const FieldRuleConditionPtr& condition,
                                  const std::vector<TemplateFieldPtr>& candidates)
{
    condition_ = condition;
    ChoiceList fields;
    for (const TemplateFieldPtr& candidate : candidates)
        fields.append({candidate->label, candidate->id});
    field_->setEntries(fields);
    const TemplateFieldPtr shownField = shownConditionField(candidates, condition->fieldId);
    // With no candidates there is no shown field, and the drop-down shows no value.
    field_->setValue(shownField ? std::optional<QString>(shownField->id) : std::nullopt);

    const QString shownOperator = shownOperatorName(condition->operatorName);
    operator_->setValue(shownOperator);

    const bool takesValue = operatorTakesValue(shownOperator);
    // With no shown field there are no choices, so a value-taking operator gets the text box.
    const QStringList choices = shownField ? fieldChoices(*shownField) : QStringList();
    // At most one value input shows: the drop-down when the field has choices, the text box when
    // it has none, and neither when the operator takes no value.
    valueChoiceFrame_->setVisible(takesValue && !choices.isEmpty());
    valueTextFrame_->setVisible(takesValue && choices.isEmpty());
    // While the drop-down is used, the hidden text box is left with whatever it held.
    if (!choices.isEmpty()) {
        ChoiceList entries;
        for (const QString& choice : choices)
            entries.append({choice, choice});
        valueChoice_->setEntries(entries);
        valueChoice_->setValue(condition->value);
    } else if (valueText_->text() != condition->value) {
        // The box's own edits come back equal; any other change of the stored value shows.
        valueText_->setText(condition->value);
    }
}

} // namespace formloom
