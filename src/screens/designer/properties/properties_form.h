#pragma once
// What the forms of the properties pane share: a vertically scrolling list of inputs that
// write through the controller, and the calls the pane makes on the form it shows.
#include <QList>
#include <QScrollArea>
#include <QString>

#include <functional>

class QLabel;
class QVBoxLayout;

namespace formloom {

class FormloomController;
class OutlinedField;
class PropertyTextField;
class ValueDropDown;

class PropertiesForm : public QScrollArea {
public:
    // Shows the stored values of the form's object in place: the inputs stay, so text
    // inputs keep their text, caret, focus and pending sends.
    virtual void refresh() = 0;

    // Sends at once the text of every input whose edit is waiting for its pause to end.
    void commitPendingEdits();
    // Cancels every pending send and sends nothing more: the form is going away.
    void release();

    // The text input named `name` (its object name), or null.
    PropertyTextField* textField(const QString& name) const;
    // The text input that holds the keyboard focus, or null.
    PropertyTextField* focusedTextField() const;

protected:
    explicit PropertiesForm(FormloomController& controller, QWidget* parent = nullptr);

    // The widget holding the list, and its layout.
    QWidget* content() const { return content_; }
    QVBoxLayout* list() const { return list_; }

    // A debounced text input named `name`, added to `layout` under `owner`.
    PropertyTextField* addTextField(QVBoxLayout* layout, QWidget* owner, const QString& name, const QString& label,
                                    const QString& value, int lines, std::function<void(const QString&)> onSend);

    FormloomController& controller_;

private:
    QWidget* content_;
    QVBoxLayout* list_;
    QList<PropertyTextField*> textFields_;
};

// A plain text line of a form (the text above a drop-down, "WHEN"), never read as markup.
QLabel* makeFormText(const QString& text, QWidget* parent);
// A bold text line ("Dependent Options").
QLabel* makeFormBoldText(const QString& text, QWidget* parent);
// A small wrapping plain-text note; `dimmed` draws it in the muted text colour.
QLabel* makeFormNote(const QString& text, QWidget* parent, bool dimmed = false);
// A drop-down in an outline, labelled `label` (empty for none); `dropDown` receives it.
OutlinedField* makeDropDownField(const QString& label, ValueDropDown*& dropDown, QWidget* parent);
// Hides `widget` now and deletes it once control is back in the event loop: the widget
// may be the one whose click is being handled.
void discardLater(QWidget* widget);
// A vertical layout without margins for a block of a form.
QVBoxLayout* makeBlockLayout(QWidget* block, int spacing);

} // namespace formloom
