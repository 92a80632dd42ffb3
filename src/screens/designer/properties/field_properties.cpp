/*
 * Builds the property form for one field as a stack of titled groups (general, Yes/No, dropdown,
 * behaviour, numeric validation and text validation), followed by the conditional rules group.
 * Each editor's callback sends one changed member to the controller. refresh reloads every editor,
 * shows only the groups that fit the field's type, and rebuilds the per-option parent-value rows
 * and the rules from the candidate fields of the active feature. All build steps must finish
 * before the constructor's own refresh call, because refresh dereferences every editor pointer.
 */
#include "screens/designer/properties/field_properties.h"

#include "controllers/formloom_controller.h"
#include "controllers/property_editing.h"
#include "screens/designer/properties/conditional_rules_group.h"
#include "widgets/nullable_number_field.h"
#include "widgets/outlined_field.h"
#include "widgets/property_group_title.h"
#include "widgets/property_text_field.h"
#include "widgets/switch_row.h"
#include "widgets/value_drop_down.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace formloom {

namespace {

// The spacing between widgets inside each group made by addGroup.
constexpr int kGroupSpacing = 12;

// A group of the form: its title, then what the caller adds to the returned layout.
QVBoxLayout* addGroup(QVBoxLayout* list, QWidget* owner, const QString& title, QWidget*& group)
{
    // group is an out parameter so the caller can keep the container widget and show or hide it
    // later, while the returned layout receives the group's editors.
    group = new QWidget(owner);
    QVBoxLayout* layout = makeBlockLayout(group, kGroupSpacing);
    // The 8-pixel top margin separates each group from the one above it.
    layout->setContentsMargins(0, 8, 0, 0);
    layout->addWidget(new PropertyGroupTitle(title, group));
    list->addWidget(group);
    return layout;
}

ChoiceList choicesOf(const QString& noneLabel, const QStringList& texts)
{
    // The first entry maps noneLabel to an empty value, which refresh uses for nothing stored;
    // each text is both label and value, so noneLabel "No default" with texts {A, B} gives (No
    // default, ""), (A, A), (B, B).
    ChoiceList entries{{noneLabel, QString()}};
    for (const QString& text : texts)
        entries.append({text, text});
    return entries;
}

} // namespace

FieldProperties::FieldProperties(FormloomController& controller, TemplateFieldPtr field, QWidget* parent)
    : PropertiesForm(controller, parent), field_(std::move(field))
{
    buildGeneral();
    buildYesNo();
    buildDropdown();
    buildBehaviour();
    buildValidation();
    rules_ = new ConditionalRulesGroup(controller_, content());
    list()->addWidget(rules_);
    list()->addStretch(1);
    refresh();
}

void FieldProperties::buildGeneral()
{
    FormloomController* c = &controller_;
    const TemplateFieldModel& f = *field_;
    QWidget* group = nullptr;
    QVBoxLayout* layout = addGroup(list(), content(), QStringLiteral("General"), group);
    // Removes the top margin that addGroup set, since no group sits above this first one.
    group->layout()->setContentsMargins(0, 0, 0, 0);
    label_ = addTextField(layout, group, QStringLiteral("fieldLabel"), QStringLiteral("Field label"), f.label, 1,
                          [c](const QString& text) { c->updateField({.label = text}); });
    id_ = addTextField(layout, group, QStringLiteral("fieldId"), QStringLiteral("Field ID"), f.id, 1,
                       [c](const QString& text) { c->updateField({.id = text}); });
    layout->addWidget(makeFormText(QStringLiteral("Field type"), group));
    // makeDropDownField creates the drop-down and stores it in type_ through the reference
    // argument; it returns the outlined frame, which goes into the layout.
    layout->addWidget(makeDropDownField(QString(), type_, group));
    type_->setObjectName(QStringLiteral("fieldType"));
    ChoiceList types;
    for (TemplateFieldType type : kTemplateFieldTypes)
        types.append({formloom::label(type), jsonValue(type)});
    type_->setEntries(types);
    // The picked value is the JSON text from the entries above, and it is converted back to a
    // TemplateFieldType for the update.
    type_->setOnPicked([c](const QString& value) { c->updateField({.type = templateFieldTypeFromJsonText(value)}); });
    hint_ = addTextField(layout, group, QStringLiteral("fieldHint"), QStringLiteral("Hint text"), f.hint, 2,
                         [c](const QString& text) { c->updateField({.hint = text}); });
    helperText_ = addTextField(layout, group, QStringLiteral("fieldHelperText"), QStringLiteral("Helper text"),
                               f.helperText, 2, [c](const QString& text) { c->updateField({.helperText = text}); });
}

void FieldProperties::buildYesNo()
{
    FormloomController* c = &controller_;
    QVBoxLayout* layout = addGroup(list(), content(), QStringLiteral("Yes/No"), yesNoGroup_);
    layout->addWidget(makeFormText(QStringLiteral("Default value"), yesNoGroup_));
    layout->addWidget(makeDropDownField(QString(), yesNoDefault_, yesNoGroup_));
    // The empty value means no default; refresh also shows this entry for any stored default other
    // than exactly Yes or No.
    yesNoDefault_->setEntries({{QStringLiteral("No default"), QString()},
                               {QStringLiteral("Yes"), QStringLiteral("Yes")},
                               {QStringLiteral("No"), QStringLiteral("No")}});
    yesNoDefault_->setOnPicked([c](const QString& value) { c->updateField({.defaultValue = value}); });
}

void FieldProperties::buildDropdown()
{
    FormloomController* c = &controller_;
    QVBoxLayout* layout = addGroup(list(), content(), QStringLiteral("Dropdown"), dropdownGroup_);
    options_ = addTextField(layout, dropdownGroup_, QStringLiteral("fieldOptions"),
                            QStringLiteral("Options (one per line)"), optionsToText(field_->options), 6,
                            [c](const QString& text) { c->updateField({.options = optionsFromText(text)}); });
    // The stored list is the typed text cleaned up; while it still reads the same, the text
    // being typed (a line just begun, blanks not yet trimmed) stays as it is.
    options_->setSameValue(
        [](const QString& stored, const QString& last) { return optionsFromText(stored) == optionsFromText(last); });

    layout->addWidget(makeFormBoldText(QStringLiteral("Dependent Options"), dropdownGroup_));
    // The drop-down with its helper line close under it.
    auto* dependsOnBlock = new QWidget(dropdownGroup_);
    QVBoxLayout* dependsOnLayout = makeBlockLayout(dependsOnBlock, 4);
    dependsOnLayout->addWidget(makeDropDownField(QStringLiteral("Depends On"), dependsOn_, dependsOnBlock));
    QLabel* helper =
        makeFormNote(QStringLiteral("Choose the parent dropdown that controls these options."), dependsOnBlock, true);
    helper->setContentsMargins(12, 0, 0, 0);
    dependsOnLayout->addWidget(helper);
    dependsOn_->setObjectName(QStringLiteral("dependsOn"));
    dependsOn_->setOnPicked([c](const QString& value) {
        // An empty pick clears the dependency with nullopt instead of storing an empty field id.
        c->updateFieldDependency(value.isEmpty() ? std::nullopt : std::optional<QString>(value));
    });
    layout->addWidget(dependsOnBlock);

    // This block is visible only while a dependency is set; refreshParentValueRows fills it with
    // one row per option.
    parentValues_ = new QWidget(dropdownGroup_);
    QVBoxLayout* parentLayout = makeBlockLayout(parentValues_, 8);
    parentLayout->addWidget(makeFormNote(
        QStringLiteral("Assign a parent value to every option. Only matching options will appear in the Android form."),
        parentValues_));
    auto* rows = new QWidget(parentValues_);
    // parentRows_ is kept so refreshParentValueRows can add rows to this container later.
    parentRows_ = makeBlockLayout(rows, 6);
    parentLayout->addWidget(rows);
    layout->addWidget(parentValues_);

    layout->addWidget(makeFormText(QStringLiteral("Default option"), dropdownGroup_));
    layout->addWidget(makeDropDownField(QString(), defaultOption_, dropdownGroup_));
    defaultOption_->setObjectName(QStringLiteral("defaultOption"));
    defaultOption_->setOnPicked([c](const QString& value) { c->updateField({.defaultValue = value}); });
}

void FieldProperties::buildBehaviour()
{
    FormloomController* c = &controller_;
    const TemplateFieldModel& f = *field_;
    QWidget* group = nullptr;
    QVBoxLayout* layout = addGroup(list(), content(), QStringLiteral("Behaviour"), group);
    // Replaces the group spacing, so the switches and the message field sit 4 pixels apart.
    layout->setSpacing(4);
    required_ = new SwitchRow(QStringLiteral("Required"), group);
    required_->setOnToggled([c](bool on) { c->updateField({.required = on}); });
    layout->addWidget(required_);
    requiredMessage_ = addTextField(layout, group, QStringLiteral("fieldRequiredMessage"),
                                    QStringLiteral("Required validation message"), f.requiredMessage, 1,
                                    [c](const QString& text) { c->updateField({.requiredMessage = text}); });
    visible_ = new SwitchRow(QStringLiteral("Visible by default"), group);
    visible_->setOnToggled([c](bool on) { c->updateField({.visible = on}); });
    layout->addWidget(visible_);
    readOnly_ = new SwitchRow(QStringLiteral("Read only"), group);
    readOnly_->setOnToggled([c](bool on) { c->updateField({.readOnly = on}); });
    layout->addWidget(readOnly_);
}

void FieldProperties::buildValidation()
{
    FormloomController* c = &controller_;
    const TemplateFieldModel& f = *field_;
    QVBoxLayout* numeric = addGroup(list(), content(), QStringLiteral("Numeric validation"), numericGroup_);
    // The nullable fields hand the controller nullopt when they are cleared, and they go through
    // dedicated update calls rather than the updateField patch.
    minimum_ = new NullableNumberField(
        QStringLiteral("Minimum value"), f.minimum, [c](std::optional<double> value) { c->updateFieldMinimum(value); },
        numericGroup_);
    maximum_ = new NullableNumberField(
        QStringLiteral("Maximum value"), f.maximum, [c](std::optional<double> value) { c->updateFieldMaximum(value); },
        numericGroup_);
    numeric->addWidget(minimum_);
    numeric->addWidget(maximum_);

    QVBoxLayout* text = addGroup(list(), content(), QStringLiteral("Text validation"), textGroup_);
    minimumLength_ = new NullableIntegerField(
        QStringLiteral("Minimum length"), f.minimumLength,
        [c](std::optional<std::int64_t> value) { c->updateFieldMinimumLength(value); }, textGroup_);
    maximumLength_ = new NullableIntegerField(
        QStringLiteral("Maximum length"), f.maximumLength,
        [c](std::optional<std::int64_t> value) { c->updateFieldMaximumLength(value); }, textGroup_);
    text->addWidget(minimumLength_);
    text->addWidget(maximumLength_);
    pattern_ =
        addTextField(text, textGroup_, QStringLiteral("fieldPattern"), QStringLiteral("Regular expression pattern"),
                     f.pattern, 1, [c](const QString& value) { c->updateField({.pattern = value}); });
}

ValueDropDown* FieldProperties::parentValueDropDown(int index) const
{
    // Any out-of-range index, including a negative one, returns null instead of indexing rows_.
    return index >= 0 && index < parentValueRowCount() ? rows_[static_cast<size_t>(index)].value : nullptr;
}

QString FieldProperties::parentValueOption(int index) const
{
    // An out-of-range index returns an empty string.
    return index >= 0 && index < parentValueRowCount() ? rows_[static_cast<size_t>(index)].option->text() : QString();
}

void FieldProperties::refreshParentValueRows(const QStringList& choices)
{
    const QStringList& options = field_->options;
    while (rows_.size() > static_cast<size_t>(options.size())) {
        // Surplus rows are removed only from the end and rows are never reordered, so after the
        // loops below row k always shows option k.
        discardLater(rows_.back().row);
        rows_.pop_back();
    }
    FormloomController* c = &controller_;
    while (rows_.size() < static_cast<size_t>(options.size())) {
        ParentValueRow row{};
        // The row is parented to the container that parentRows_ lays out, not to the form.
        row.row = new QWidget(parentRows_->parentWidget());
        auto* layout = new QHBoxLayout(row.row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(8);
        row.option = makeFormText(QString(), row.row);
        row.option->setWordWrap(true);
        layout->addWidget(row.option, 1);
        OutlinedField* frame = makeDropDownField(QStringLiteral("Parent Value"), row.value, row.row);
        frame->setFixedWidth(150);
        layout->addWidget(frame);
        QLabel* option = row.option;
        // The callback reads the label when a value is picked instead of capturing the option
        // text, because reused rows are relabelled on each refresh; if the options change from {A,
        // B} to {B}, row 0 then sends B.
        row.value->setOnPicked([c, option](const QString& value) {
            c->updateOptionParentValue(option->text(), value.isEmpty() ? std::nullopt : std::optional<QString>(value));
        });
        parentRows_->addWidget(row.row);
        // The row is added to a parent that may already be visible, so it must be shown
        // explicitly.
        row.row->show();
        rows_.push_back(row);
    }
    // Built once per refresh and shared by every row; "Not assigned" maps to the empty value,
    // which the row callback turns into nullopt.
    const ChoiceList entries = choicesOf(QStringLiteral("Not assigned"), choices);
    for (size_t i = 0; i < rows_.size(); ++i) {
        const QString& option = options[static_cast<qsizetype>(i)];
        if (rows_[i].option->text() != option)
            rows_[i].option->setText(option);
        rows_[i].value->setEntries(entries);
        // An option with no entry in optionParentValues, or with an empty optional, shows "Not
        // assigned".
        rows_[i].value->setValue(field_->optionParentValues.value(option).value_or(QString()));
    }
}

void FieldProperties::refresh()
{
    const TemplateFieldModel& f = *field_;
    const TemplateFeaturePtr feature = controller_.activeFeature();
    // The same candidates feed the dependency choices, the parent-value choices and the rules
    // group.
    const std::vector<TemplateFieldPtr> candidates = candidateFields(feature.get(), field_.get());

    label_->setValue(f.label);
    id_->setValue(f.id);
    type_->setValue(jsonValue(f.type));
    hint_->setValue(f.hint);
    helperText_->setValue(f.helperText);

    yesNoGroup_->setVisible(f.type == TemplateFieldType::checkbox);
    // A stored default that is not exactly Yes or No, such as "true", is shown as No default
    // without being changed.
    const bool yesOrNo =
        f.defaultValue && (*f.defaultValue == QLatin1String("Yes") || *f.defaultValue == QLatin1String("No"));
    yesNoDefault_->setValue(yesOrNo ? *f.defaultValue : QString());

    dropdownGroup_->setVisible(f.type == TemplateFieldType::dropdown);
    // The dropdown editors are rewritten only while the field is a dropdown; while hidden they
    // keep their last values until the type returns to dropdown.
    if (f.type == TemplateFieldType::dropdown) {
        options_->setValue(optionsToText(f.options));
        dependsOn_->setEntries(dependencyChoices(candidates));
        dependsOn_->setValue(f.dependsOnFieldId.value_or(QString()));
        parentValues_->setVisible(f.dependsOnFieldId.has_value());
        // Without a dependency the rows are not rebuilt; they stay hidden together with their
        // block.
        if (f.dependsOnFieldId)
            refreshParentValueRows(parentValueChoices(candidates, *f.dependsOnFieldId));
        defaultOption_->setEntries(choicesOf(QStringLiteral("No default"), f.options));
        // A default that is no longer among the options, for example one removed from the list,
        // shows as No default.
        const bool isOption = f.defaultValue && f.options.contains(*f.defaultValue);
        defaultOption_->setValue(isOption ? *f.defaultValue : QString());
    }

    required_->setOn(f.isRequired);
    // The message field is hidden unless the field is required, but its text is still updated.
    requiredMessage_->setVisible(f.isRequired);
    requiredMessage_->setValue(f.requiredMessage);
    visible_->setOn(f.visible);
    readOnly_->setOn(f.readOnly);

    // Numeric limits show only for integer and decimal fields, and length and pattern only for
    // text fields, yet both sets of values are refreshed even while hidden.
    numericGroup_->setVisible(f.type == TemplateFieldType::integer || f.type == TemplateFieldType::decimal);
    minimum_->setValue(f.minimum);
    maximum_->setValue(f.maximum);
    textGroup_->setVisible(f.type == TemplateFieldType::text);
    minimumLength_->setValue(f.minimumLength);
    maximumLength_->setValue(f.maximumLength);
    pattern_->setValue(f.pattern);

    // Rules are refreshed last, with the same candidates that the dependency drop-down used.
    rules_->refresh(field_, candidates);
}

} // namespace formloom
