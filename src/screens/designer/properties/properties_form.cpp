/*
 * Implements the shared base of the pane's forms: a frameless scroll area whose content widget
 * holds a vertical list, plus free helpers that build labels, outlined drop-downs and margin-free
 * block layouts. Every text input made through addTextField is recorded in one list, which
 * commitPendingEdits, release, textField and focusedTextField all walk, so an input has to be made
 * through it to be flushed, released or found by name.
 */
#include "screens/designer/properties/properties_form.h"

#include "widgets/desktop_scroll_behavior.h"
#include "widgets/outlined_field.h"
#include "widgets/property_text_field.h"
#include "widgets/value_drop_down.h"

#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>

namespace formloom {

PropertiesForm::PropertiesForm(FormloomController& controller, QWidget* parent)
    : QScrollArea(parent), controller_(controller), content_(new QWidget(this)), list_(new QVBoxLayout(content_))
{
    setFrameShape(QFrame::NoFrame);
    // The content widget follows the viewport's size, so the list stretches to the pane's width
    // instead of keeping its own.
    setWidgetResizable(true);
    applyDesktopScrollBehavior(this);
    // With auto-fill off on both the viewport and the content, the pane's own background shows
    // through the form.
    viewport()->setAutoFillBackground(false);
    content_->setAutoFillBackground(false);
    list_->setContentsMargins(14, 12, 14, 20);
    list_->setSpacing(12);
    setWidget(content_);
}

PropertyTextField* PropertiesForm::addTextField(QVBoxLayout* layout, QWidget* owner, const QString& name,
                                                const QString& label, const QString& value, int lines,
                                                std::function<void(const QString&)> onSend)
{
    auto* field = new PropertyTextField(label, value, std::move(onSend), lines, owner);
    field->setObjectName(name);
    layout->addWidget(field);
    // The list only grows; each recorded input is what the later walks over textFields_ see.
    textFields_.append(field);
    return field;
}

void PropertiesForm::commitPendingEdits()
{
    // A send may start this form afresh, which releases the inputs not yet sent; those are
    // skipped by their own released state.
    const QList<PropertyTextField*> fields = textFields_;
    for (PropertyTextField* field : fields)
        if (field->hasPendingSend())
            field->sendNow();
}

void PropertiesForm::release()
{
    for (PropertyTextField* field : textFields_)
        field->release();
}

PropertyTextField* PropertiesForm::textField(const QString& name) const
{
    for (PropertyTextField* field : textFields_)
        if (field->objectName() == name)
            return field;
    return nullptr;
}

PropertyTextField* PropertiesForm::focusedTextField() const
{
    const QWidget* focus = QApplication::focusWidget();
    // Focus is compared with the input's inner editor, the widget that actually takes the keyboard
    // focus; with no focused widget at all the result is null.
    for (PropertyTextField* field : textFields_)
        if (focus != nullptr && focus == field->editor())
            return field;
    return nullptr;
}

QLabel* makeFormText(const QString& text, QWidget* parent)
{
    // Also shows a dropdown's options, as the template gives them.
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    QFont font = label->font();
    font.setPixelSize(13);
    label->setFont(font);
    return label;
}

QLabel* makeFormBoldText(const QString& text, QWidget* parent)
{
    // Built on makeFormText, so the bold line keeps its plain-text format and 13-pixel size.
    QLabel* label = makeFormText(text, parent);
    QFont font = label->font();
    font.setWeight(QFont::Bold);
    label->setFont(font);
    return label;
}

QLabel* makeFormNote(const QString& text, QWidget* parent, bool dimmed)
{
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    QFont font = label->font();
    font.setPixelSize(12);
    label->setFont(font);
    label->setWordWrap(true);
    // The placeholder-text palette role gives the muted colour without naming a fixed colour.
    if (dimmed)
        label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

OutlinedField* makeDropDownField(const QString& label, ValueDropDown*& dropDown, QWidget* parent)
{
    // The drop-down is handed back through the reference before the outline is returned, so a
    // caller can still name and fill it, as the condition editor does with setObjectName and
    // setEntries.
    dropDown = new ValueDropDown();
    return new OutlinedField(label, dropDown, parent);
}

void discardLater(QWidget* widget)
{
    widget->hide();
    widget->deleteLater();
}

QVBoxLayout* makeBlockLayout(QWidget* block, int spacing)
{
    auto* layout = new QVBoxLayout(block);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

} // namespace formloom
