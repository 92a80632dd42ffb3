#pragma once
// The designer's middle pane, "Form Designer": the active feature drawn as the form that the
// field app will present, on a phone-shaped card. Clicking the card's header, a section's
// header or a field selects it through the controller; drag handles reorder the fields of a
// section; buttons add fields. Nothing on the canvas takes typing: the field controls are
// disabled look-alikes. The pane holds no state of its own and rebuilds from the controller
// on every notification, keeping the widgets of the objects that are still shown.
#include "controllers/form_designer_model.h"
#include "controllers/formloom_controller.h"
#include "widgets/keyed_widgets.h"
#include "widgets/panel.h"
#include "widgets/reorderable_column.h"
#include "widgets/tap_area.h"

#include <QWidget>

class QLabel;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;
class QVariantAnimation;

namespace formloom {

class AppButton;
class ElidedLabel;
class IconView;

// The disabled look-alike of one field's control: a text input, a drop-down or a button.
// Clicks pass through it to the field's row.
class FieldControlPreview : public QWidget {
    Q_OBJECT
public:
    explicit FieldControlPreview(QWidget* parent = nullptr);

    // Shows the look-alike of `field`.
    void setField(const TemplateFieldModel& field);
    // How it reads now.
    const FieldControlLook& look() const { return look_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    FieldControlLook look_;
};

// One field of a section on the card: its drag handle, its label with the required, hidden
// and read-only marks, its look-alike control and its helper text. Clicking it anywhere
// selects the field; the selected look fades in and out over 120 ms.
class PreviewField : public TapArea {
    Q_OBJECT
public:
    static constexpr int kSelectionAnimationMs = 120;

    explicit PreviewField(FormloomController& controller, QWidget* parent = nullptr);

    // Shows `field` of `section`; a change of `selected` animates the look. `dividerBelow`
    // draws the thin line that separates the row from the next one.
    void setContent(const TemplateSectionPtr& section, const TemplateFieldPtr& field, bool selected, bool dividerBelow);

    // The field shown.
    const TemplateFieldPtr& field() const { return field_; }
    // Whether the field is the selected one (the look may still be animating).
    bool isSelected() const { return selected_; }
    // The selected look's strength now, 0 (plain) to 1 (selected).
    double selectionProgress() const { return progress_; }
    // The drag handle at the row's left.
    QWidget* handle() const;
    // The look-alike control.
    FieldControlPreview* control() const { return control_; }
    // The label line's text as shown: the label, then " *" when required.
    QString labelText() const;
    // The marks shown after the label, by their tooltips ("Hidden", "Read only").
    QStringList markTooltips() const;
    // The helper text line, empty when hidden.
    QString helperText() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    FormloomController& controller_;
    TemplateSectionPtr section_;
    TemplateFieldPtr field_;
    bool selected_ = false;
    bool dividerBelow_ = false;
    double progress_ = 0;
    QVariantAnimation* animation_;
    QWidget* handle_;
    ElidedLabel* label_;
    QLabel* star_;
    IconView* hiddenMark_;
    IconView* readOnlyMark_;
    FieldControlPreview* control_;
    QLabel* helper_;
};

// The reorderable fields of one section, with thin dividers between them.
class ReorderablePreviewFields : public ReorderableColumn {
    Q_OBJECT
public:
    explicit ReorderablePreviewFields(FormloomController& controller, QWidget* parent = nullptr);

    // Shows the section's fields, keeping the rows of fields shown before.
    void setSection(const TemplateSectionPtr& section, const TemplateSelection& selection);
    // The rows, in order.
    std::vector<PreviewField*> fieldRows() const { return rows_.widgets(); }

private:
    FormloomController& controller_;
    TemplateSectionPtr section_;
    KeyedWidgets<PreviewField> rows_;
};

// One section of the card. A section that is not a default section has a clickable header
// (title, description, field count) and a selected look; a default section shows only its
// fields and add buttons.
class PreviewSection : public QWidget {
    Q_OBJECT
public:
    explicit PreviewSection(FormloomController& controller, QWidget* parent = nullptr);

    // Shows `section` under the controller's current selection.
    void setSection(const TemplateSectionPtr& section, const TemplateSelection& selection);

    // The section shown.
    const TemplateSectionPtr& section() const { return section_; }
    // Whether the section shows its selected look.
    bool hasSelectedLook() const { return selectedLook_; }
    // The header row (null for a default section).
    TapArea* header() const;
    // The section's field rows.
    ReorderablePreviewFields* fieldList() const { return fields_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    FormloomController& controller_;
    TemplateSectionPtr section_;
    bool selectedLook_ = false;
    TapArea* header_;
    QLabel* title_;
    QLabel* description_;
    QLabel* count_;
    ReorderablePreviewFields* fields_;
    AppButton* addFirst_;
    AppButton* addSectionField_;
    AppButton* addAnother_;
};

// The phone-shaped card of the active feature: a status strip, the form header (selects the
// template), the sections or "No fields yet", and the "Save Feature" footer.
class MobileFormPreview : public QWidget {
    Q_OBJECT
public:
    explicit MobileFormPreview(FormloomController& controller, QWidget* parent = nullptr);

    // Shows the controller's active feature.
    void refresh();

    // The form header.
    TapArea* header() const { return header_; }
    // Whether the header shows its tint (a feature is selected).
    bool isHeaderTinted() const;
    // The sections, in order.
    std::vector<PreviewSection*> sections() const { return sections_.widgets(); }
    // The header's title.
    QString titleText() const;
    // The header's description, empty while it is hidden.
    QString descriptionText() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    FormloomController& controller_;
    TapArea* header_;
    IconView* avatarIcon_;
    QLabel* title_;
    QLabel* description_;
    QVBoxLayout* sectionsLayout_;
    KeyedWidgets<PreviewSection> sections_;
    QWidget* noFields_;
    AppButton* save_;
};

// The "Form Designer" pane.
class Designer : public BuilderPanel {
    Q_OBJECT
public:
    explicit Designer(FormloomController& controller, QWidget* parent = nullptr);

    // Shows the controller's state; runs on every notification.
    void refresh();

    // The body shown now.
    DesignerBody body() const { return body_; }
    // The pane header's text (empty while no template is loaded, when the header shows no
    // controls).
    QString headerText() const;
    // The phone card (shown only with an active feature).
    MobileFormPreview* preview() const { return preview_; }

private:
    FormloomController& controller_;
    ChangeNotifier::Subscription subscription_;
    DesignerBody body_ = DesignerBody::noTemplate;
    ElidedLabel* header_;
    QStackedWidget* stack_;
    QWidget* empty_;
    QWidget* noFeature_;
    QScrollArea* scroll_;
    MobileFormPreview* preview_;
};

} // namespace formloom
