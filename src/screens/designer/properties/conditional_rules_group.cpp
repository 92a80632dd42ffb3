/*
 * Shows the conditional rules of one field as a column of FieldRuleEditor cards. Existing cards
 * are reused, and cards are added or discarded only at the end, so each card's rule index stays
 * equal to its position in the field's rule list. refresh bases visibility on whether any
 * candidate field exists: with none, the rules block and the add button are hidden, the note is
 * shown and every card is discarded.
 */
#include "screens/designer/properties/conditional_rules_group.h"

#include "controllers/formloom_controller.h"
#include "screens/designer/properties/field_rule_editor.h"
#include "screens/designer/properties/properties_form.h"
#include "screens/designer/properties/property_buttons.h"
#include "widgets/property_group_title.h"

#include <QAbstractButton>
#include <QLabel>
#include <QVBoxLayout>

namespace formloom {

ConditionalRulesGroup::ConditionalRulesGroup(FormloomController& controller, QWidget* parent)
    : QWidget(parent), controller_(controller)
{
    QVBoxLayout* layout = makeBlockLayout(this, 12);
    layout->setContentsMargins(0, 8, 0, 0);
    layout->addWidget(new PropertyGroupTitle(QStringLiteral("Conditional rules"), this));
    layout->addWidget(makeFormNote(
        QStringLiteral("Rules are evaluated by Lumecarta One - Plotrunner while the form is being completed."), this));

    rulesBlock_ = new QWidget(this);
    rulesLayout_ = makeBlockLayout(rulesBlock_, 12);
    layout->addWidget(rulesBlock_);
    FormloomController* c = &controller_;
    addRule_ = makePropertyTextButton(
        QStringLiteral("Add rule"), true, true, [c] { c->addRuleGroup(); }, this);
    layout->addWidget(addRule_, 0, Qt::AlignLeft);
    noCandidate_ = makeFormNote(QStringLiteral("Add another field before creating a rule."), this);
    layout->addWidget(noCandidate_);
}

FieldRuleEditor* ConditionalRulesGroup::ruleEditor(int index) const
{
    return index >= 0 && index < ruleEditorCount() ? editors_[static_cast<size_t>(index)] : nullptr;
}

void ConditionalRulesGroup::refresh(const TemplateFieldPtr& field, const std::vector<TemplateFieldPtr>& candidates)
{
    const bool canHaveRules = !candidates.empty();
    rulesBlock_->setVisible(canHaveRules);
    addRule_->setVisible(canHaveRules);
    noCandidate_->setVisible(!canHaveRules);
    // With no candidates the target count is zero, so all editors are discarded even if the field
    // still holds rules; field is dereferenced only when there are candidates.
    const size_t count = canHaveRules ? field->rules.size() : 0;
    while (editors_.size() > count) {
        discardLater(editors_.back());
        editors_.pop_back();
    }
    while (editors_.size() < count) {
        // Each new editor gets an index equal to its position, for example 2 for the third card,
        // and it passes that index in every controller call it makes.
        auto* editor = new FieldRuleEditor(controller_, static_cast<int>(editors_.size()), rulesBlock_);
        rulesLayout_->addWidget(editor);
        // A child added to a parent that is already visible stays hidden until it is shown.
        editor->show();
        editors_.push_back(editor);
    }
    for (size_t i = 0; i < count; ++i)
        editors_[i]->refresh(field, field->rules[i], candidates);
}

} // namespace formloom
