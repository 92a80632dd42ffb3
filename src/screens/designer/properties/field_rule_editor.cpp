/*
 * Builds the card that edits the rule at one fixed index: its action, an option filter shown only
 * for the filter-options action, the all/any logic and a list of condition editors. Every callback
 * sends the stored index along with its change to the controller, so the card must stay at the
 * position of its rule. refresh stores the field, reloads the drop-downs, and grows or shrinks the
 * option check rows and condition editors to match the rule, reusing existing widgets.
 */
#include "screens/designer/properties/field_rule_editor.h"

#include "controllers/formloom_controller.h"
#include "controllers/property_editing.h"
#include "screens/designer/properties/properties_form.h"
#include "screens/designer/properties/property_buttons.h"
#include "screens/designer/properties/rule_condition_editor.h"
#include "widgets/check_box_row.h"
#include "widgets/outlined_field.h"
#include "widgets/value_drop_down.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace formloom {

FieldRuleEditor::FieldRuleEditor(FormloomController& controller, int ruleIndex, QWidget* parent)
    : FramedBox(QPalette::AlternateBase, 4, parent), controller_(controller), ruleIndex_(ruleIndex)
{
    FormloomController* c = &controller_;
    // The index is copied into each lambda; the heading counts from one, so index 0 reads Rule 1.
    const int i = ruleIndex_;
    QVBoxLayout* layout = makeBlockLayout(this, 10);
    layout->setContentsMargins(12, 8, 8, 12);

    auto* header = new QHBoxLayout();
    heading_ = makeFormBoldText(QStringLiteral("Rule %1").arg(i + 1), this);
    header->addWidget(heading_, 1);
    delete_ = makePropertyIconButton(
        Icon::trash, QStringLiteral("Delete rule"), [c, i] { c->removeRuleGroup(i); }, this);
    header->addWidget(delete_);
    layout->addLayout(header);

    layout->addWidget(makeFormText(QStringLiteral("Action"), this));
    layout->addWidget(makeDropDownField(QString(), action_, this));
    action_->setObjectName(QStringLiteral("ruleAction"));
    ChoiceList actions;
    for (RuleAction action : kRuleActions)
        actions.append({ruleActionLabel(action), RuleActionX::name(action)});
    action_->setEntries(actions);
    action_->setOnPicked(
        [c, i](const QString& name) { c->updateRuleGroup(i, {.action = RuleActionX::fromName(name)}); });

    // The filter block: a note and, by the field's type and options, the choices to keep.
    filter_ = new QWidget(this);
    QVBoxLayout* filter = makeBlockLayout(filter_, 8);
    filter->addWidget(makeFormNote(QStringLiteral("Manually choose which choices remain visible when this rule "
                                                  "matches. Nothing is selected automatically, including options "
                                                  "added later."),
                                   filter_));
    auto* box = new FramedBox(QPalette::Base, 4, filter_);
    optionsBox_ = box;
    QVBoxLayout* boxLayout = makeBlockLayout(box, 4);
    boxLayout->setContentsMargins(10, 6, 6, 8);
    auto* boxHeader = new QHBoxLayout();
    boxHeader->setSpacing(0);
    QLabel* title = makeFormText(QStringLiteral("Visible choices (manual)"), box);
    QFont titleFont = title->font();
    titleFont.setWeight(QFont::DemiBold);
    title->setFont(titleFont);
    title->setWordWrap(true); // the pane is narrow, the two buttons keep their width
    boxHeader->addWidget(title, 1);
    selectAll_ = makePropertyTextButton(
        QStringLiteral("Select all"), false, false,
        [this, c, i] {
            if (field_)
                c->updateRuleGroup(i, {.allowedOptions = field_->options});
        },
        box);
    clear_ = makePropertyTextButton(
        QStringLiteral("Clear"), false, false, [c, i] { c->updateRuleGroup(i, {.allowedOptions = QStringList()}); },
        box);
    boxHeader->addWidget(selectAll_);
    boxHeader->addWidget(clear_);
    boxLayout->addLayout(boxHeader);
    // refresh shows this note whenever the rule's allowed list is empty.
    emptyNote_ = makeFormNote(
        QStringLiteral("No choices selected. This rule will display an empty list until you tick at least one option."),
        box, true);
    QFont small = emptyNote_->font();
    small.setPixelSize(11);
    emptyNote_->setFont(small);
    boxLayout->addWidget(emptyNote_);
    auto* rows = new QWidget(box);
    optionRowsLayout_ = makeBlockLayout(rows, 0);
    boxLayout->addWidget(rows);
    filter->addWidget(box);
    noOptions_ = makeFormText(QStringLiteral("Add dropdown options first."), filter_);
    filter->addWidget(noOptions_);
    notDropdown_ = makeFormText(QStringLiteral("Option filtering is available only for Dropdown fields."), filter_);
    notDropdown_->setWordWrap(true);
    notDropdown_->setForegroundRole(QPalette::BrightText);
    filter->addWidget(notDropdown_);
    layout->addWidget(filter_);

    layout->addWidget(makeFormText(QStringLiteral("WHEN"), this));
    layout->addWidget(makeDropDownField(QString(), logic_, this));
    logic_->setObjectName(QStringLiteral("ruleLogic"));
    logic_->setEntries({{ruleLogicLabel(RuleLogic::all), RuleLogicX::name(RuleLogic::all)},
                        {ruleLogicLabel(RuleLogic::any), RuleLogicX::name(RuleLogic::any)}});
    logic_->setOnPicked([c, i](const QString& name) {
        // Any name other than "any" falls back to all.
        c->updateRuleGroup(i, {.logic = name == QLatin1String("any") ? RuleLogic::any : RuleLogic::all});
    });

    auto* conditions = new QWidget(this);
    conditionsLayout_ = makeBlockLayout(conditions, 8);
    layout->addWidget(conditions);

    addCondition_ = makePropertyTextButton(
        QStringLiteral("Add condition"), true, false, [c, i] { c->addRuleCondition(i); }, this);
    layout->addWidget(addCondition_, 0, Qt::AlignLeft);
}

QString FieldRuleEditor::heading() const
{
    return heading_->text();
}

CheckBoxRow* FieldRuleEditor::optionRow(int index) const
{
    return index >= 0 && index < optionRowCount() ? optionRows_[static_cast<size_t>(index)] : nullptr;
}

RuleConditionEditor* FieldRuleEditor::conditionEditor(int index) const
{
    return index >= 0 && index < conditionEditorCount() ? conditions_[static_cast<size_t>(index)] : nullptr;
}

// Matches the check rows to the options by position: surplus rows are removed from the end, new
// rows are appended, and then each row gets its option as title and is ticked when allowed
// contains it. For options {A, B, C} and allowed {B}, only the second row is ticked and reads
// "Visible when the rule matches".
void FieldRuleEditor::refreshOptionRows(const QStringList& options, const QStringList& allowed)
{
    while (optionRows_.size() > static_cast<size_t>(options.size())) {
        discardLater(optionRows_.back());
        optionRows_.pop_back();
    }
    FormloomController* c = &controller_;
    const int i = ruleIndex_;
    while (optionRows_.size() < static_cast<size_t>(options.size())) {
        auto* row = new CheckBoxRow(QString(), optionRowsLayout_->parentWidget());
        // The callback captures the row and reads its text when toggled, instead of an option
        // string fixed when the row was created, so reused rows report what they currently show.
        row->setOnToggled([c, i, row](bool ticked) { c->toggleRuleAllowedOption(i, row->text(), ticked); });
        optionRowsLayout_->addWidget(row);
        row->show();
        optionRows_.push_back(row);
    }
    for (size_t k = 0; k < optionRows_.size(); ++k) {
        const QString& option = options[static_cast<qsizetype>(k)];
        const bool ticked = allowed.contains(option);
        optionRows_[k]->setTitle(option);
        optionRows_[k]->setOn(ticked);
        optionRows_[k]->setSubtitle(ticked ? QStringLiteral("Visible when the rule matches")
                                           : QStringLiteral("Hidden when the rule matches"));
    }
}

void FieldRuleEditor::refresh(const TemplateFieldPtr& field, const FieldRuleGroupPtr& rule,
                              const std::vector<TemplateFieldPtr>& candidates)
{
    // Kept so the Select all button can read the field's current options.
    field_ = field;
    action_->setValue(RuleActionX::name(rule->action));
    logic_->setValue(RuleLogicX::name(rule->logic));

    // Filter widgets are updated only for the filter-options action; with any other action the
    // block is hidden and its rows keep their last state.
    const bool filtering = rule->action == RuleAction::filterOptions;
    filter_->setVisible(filtering);
    if (filtering) {
        const bool dropdown = field->type == TemplateFieldType::dropdown;
        // Exactly one of the options box, the no-options text and the not-dropdown text is
        // visible, depending on whether the field is a dropdown and has options.
        optionsBox_->setVisible(dropdown && !field->options.isEmpty());
        noOptions_->setVisible(dropdown && field->options.isEmpty());
        notDropdown_->setVisible(!dropdown);
        emptyNote_->setVisible(rule->allowedOptions.isEmpty());
        // A non-dropdown field passes an empty list, which removes every option row.
        refreshOptionRows(dropdown ? field->options : QStringList(), rule->allowedOptions);
    }

    const size_t count = rule->conditions.size();
    while (conditions_.size() > count) {
        discardLater(conditions_.back());
        conditions_.pop_back();
    }
    while (conditions_.size() < count) {
        // Each condition editor holds both the rule index and its own position, so editors are
        // only trimmed and appended at the end, never reordered.
        auto* editor = new RuleConditionEditor(controller_, ruleIndex_, static_cast<int>(conditions_.size()),
                                               conditionsLayout_->parentWidget());
        conditionsLayout_->addWidget(editor);
        editor->show();
        conditions_.push_back(editor);
    }
    for (size_t k = 0; k < count; ++k)
        conditions_[k]->refresh(rule->conditions[k], candidates);
}

} // namespace formloom
