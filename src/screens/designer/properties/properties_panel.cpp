/*
 * Keeps one form in the pane, reusing it while the selection's FormKey stays equal and replacing
 * it otherwise. The constructor lays out the placeholder, runs refresh once and then subscribes
 * refresh to the controller's notifications; the destructor cancels that subscription before
 * releasing the form. keyOf reduces a selection to its key, collapsing unusable selections to
 * none, and makeForm builds the form for key_, so refresh has to store the new key before calling
 * it.
 */
#include "screens/designer/properties/properties_panel.h"

#include "controllers/formloom_controller.h"
#include "screens/designer/properties/feature_properties.h"
#include "screens/designer/properties/field_properties.h"
#include "screens/designer/properties/section_properties.h"
#include "screens/designer/properties/template_properties.h"
#include "widgets/property_text_field.h"

#include <QLabel>
#include <QVBoxLayout>

namespace formloom {

PropertiesPanel::PropertiesPanel(FormloomController& controller, QWidget* parent)
    : QWidget(parent), controller_(controller), placeholder_(new QLabel(QStringLiteral("Select an item"), this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    placeholder_->setAlignment(Qt::AlignCenter);
    QFont font = placeholder_->font();
    font.setPixelSize(13);
    placeholder_->setFont(font);
    placeholder_->setForegroundRole(QPalette::PlaceholderText);
    layout->addWidget(placeholder_);
    // With form_ still null, the refresh below always takes the path that builds a form, whatever
    // the first key is.
    key_.kind = SelectionKind::none;
    refresh();
    subscription_ = controller_.addListener([this] { refresh(); });
}

PropertiesPanel::~PropertiesPanel()
{
    // Cancelled first, so a notification arriving during teardown cannot call refresh on a pane
    // being destroyed.
    subscription_.cancel();
    if (form_ != nullptr)
        form_->release();
}

void PropertiesPanel::commitPendingEdits()
{
    if (form_ != nullptr)
        form_->commitPendingEdits();
}

PropertiesPanel::FormKey PropertiesPanel::keyOf(const TemplateSelection& selection) const
{
    FormKey key;
    key.kind = selection.kind;
    switch (selection.kind) {
    case SelectionKind::none:
        break;
    case SelectionKind::template_:
        // A template key carries the model's id, so typing a new id changes the key; with no model
        // loaded the selection counts as none and the placeholder shows.
        if (const TemplateModelPtr& model = controller_.templateModel())
            key.templateId = model->id;
        else
            key.kind = SelectionKind::none;
        break;
    case SelectionKind::feature:
        // A feature selection without its own feature falls back to the active feature; makeForm
        // uses the same fallback, so the key and the form stand for the same object.
        key.object = selection.feature ? selection.feature.get() : controller_.activeFeature().get();
        break;
    case SelectionKind::section:
        key.object = selection.section.get();
        break;
    case SelectionKind::field:
        key.object = selection.field.get();
        break;
    }
    // An object-based selection whose object is null becomes none, so a section selection with a
    // null section shows the placeholder rather than a form over nothing.
    if (key.kind != SelectionKind::none && key.kind != SelectionKind::template_ && key.object == nullptr)
        key.kind = SelectionKind::none;
    return key;
}

PropertiesForm* PropertiesPanel::makeForm(const TemplateSelection& selection)
{
    // Switches on key_, not on the selection's kind, so the cases keyOf collapsed to none return
    // null here too.
    switch (key_.kind) {
    case SelectionKind::none:
        return nullptr;
    case SelectionKind::template_:
        return new TemplateProperties(controller_, this);
    case SelectionKind::feature:
        return new FeatureProperties(controller_, selection.feature ? selection.feature : controller_.activeFeature(),
                                     this);
    case SelectionKind::section:
        return new SectionProperties(controller_, selection.section, this);
    case SelectionKind::field:
        return new FieldProperties(controller_, selection.field, this);
    }
    return nullptr;
}

void PropertiesPanel::refresh()
{
    const TemplateSelection& selection = controller_.selection();
    const FormKey key = keyOf(selection);
    // Same key, same form: a field edit that keeps the same field object only updates the inputs
    // in place.
    if (form_ != nullptr && key == key_) {
        form_->refresh();
        return;
    }

    QString focusedInput;
    if (form_ != nullptr) {
        // The template's form starts afresh when its id changes, which happens as the
        // user types a new id; the typing goes on in the new form.
        if (key.kind == SelectionKind::template_ && key_.kind == SelectionKind::template_)
            if (PropertyTextField* focused = form_->focusedTextField())
                focusedInput = focused->objectName();
        // Released first: hiding the form takes the focus from its inputs, and what they
        // hold must not be sent into the new selection.
        form_->release();
        discardLater(form_);
        form_ = nullptr;
    }

    // Stored before makeForm, which reads key_.
    key_ = key;
    form_ = makeForm(selection);
    placeholder_->setVisible(form_ == nullptr);
    if (form_ == nullptr)
        return;
    layout()->addWidget(form_);
    form_->show();
    // Only set in the template-to-template case: after typing "ab" into the id input the new form,
    // keyed on "ab", puts the caret at the end of its templateId input again.
    if (!focusedInput.isEmpty())
        if (PropertyTextField* input = form_->textField(focusedInput))
            input->focusAtEnd();
}

} // namespace formloom
