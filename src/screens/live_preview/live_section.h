#pragma once
// One section of the active feature on the preview's phone: a card with the section's
// title, its description and its visible fields. A section none of whose fields is visible
// is not shown at all.
#include "app/app_theme.h"
#include "controllers/live_preview_session.h"
#include "screens/live_preview/interactive_field.h"
#include "services/template_rule_evaluator.h"

#include <QWidget>

#include <vector>

class QLabel;

namespace formloom::live_preview {

class LiveSection : public QWidget {
public:
    // The card of `section` with one field widget per field, in order.
    LiveSection(TemplateSectionPtr section, PhoneTheme theme, const FieldCallbacks& callbacks,
                QWidget* parent = nullptr);

    // Shows each field as `states` and `session` say (a field without a state follows its
    // own visible flag) and the card only while one of its fields is visible.
    void showStates(const PreviewFieldStateMap& states, const LivePreviewSession& session);

    const TemplateSectionPtr& section() const { return section_; }
    const std::vector<InteractiveField*>& fields() const { return fields_; }
    // Whether the card shows: at least one of its fields is visible.
    bool hasVisibleField() const { return hasVisibleField_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TemplateSectionPtr section_;
    PhoneTheme theme_;
    QLabel* title_;
    QLabel* description_;
    std::vector<InteractiveField*> fields_;
    bool hasVisibleField_ = true;
};

} // namespace formloom::live_preview
