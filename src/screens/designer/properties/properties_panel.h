#pragma once
// The body of the designer's Properties pane: the form of whatever the controller has
// selected (the template, a feature, a section or a field), or "Select an item".
//
// The pane listens to the controller itself. On each notification it updates the form it
// shows in place, so text inputs keep their text, caret, focus and pending sends; it
// starts the form afresh only when the selection moves to another object (for the
// template: when the template's id changes), and then the old form's pending sends are
// cancelled so that nothing typed there reaches the new selection. When the template's form
// starts afresh because its id changed, the input that had the keyboard focus has it again.
#include "controllers/change_notifier.h"
#include "models/template_model.h"

#include <QString>
#include <QWidget>

class QLabel;

namespace formloom {

class FormloomController;
class PropertiesForm;

class PropertiesPanel : public QWidget {
public:
    // The pane of `controller` (owned by the caller, outliving the pane).
    explicit PropertiesPanel(FormloomController& controller, QWidget* parent = nullptr);
    ~PropertiesPanel() override;

    // Sends at once every edit still waiting for its pause to end, so a command that acts
    // on the selection next works on what the user typed.
    void commitPendingEdits();

    // The form shown now; null while nothing is selected.
    PropertiesForm* form() const { return form_; }
    // The "Select an item" text, shown while nothing is selected.
    QLabel* placeholder() const { return placeholder_; }

private:
    // What a form stands for: starting afresh happens exactly when this changes.
    struct FormKey {
        SelectionKind kind = SelectionKind::none;
        const void* object = nullptr;
        QString templateId;

        friend bool operator==(const FormKey&, const FormKey&) = default;
    };

    FormKey keyOf(const TemplateSelection& selection) const;
    void refresh();
    PropertiesForm* makeForm(const TemplateSelection& selection);

    FormloomController& controller_;
    QLabel* placeholder_;
    PropertiesForm* form_ = nullptr;
    FormKey key_;
    ChangeNotifier::Subscription subscription_;
};

} // namespace formloom
