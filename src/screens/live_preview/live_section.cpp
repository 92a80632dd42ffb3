/*
 * Builds one section's rounded card on the phone and refreshes it from evaluated field states. The
 * constructor makes the title and description labels and one InteractiveField per section field,
 * in order, and keeps them in fields_. Fields added to the section later get no widget. showStates
 * walks fields_ and changes a label's text or a widget's visibility only where it differs from
 * what is shown. It hides the whole card when none of its fields is visible. paintEvent draws the
 * card's fill and outline behind the children.
 */
#include "screens/live_preview/live_section.h"

#include "screens/live_preview/preview_style.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace formloom::live_preview {

LiveSection::LiveSection(TemplateSectionPtr section, PhoneTheme theme, const FieldCallbacks& callbacks, QWidget* parent)
    : QWidget(parent), section_(std::move(section)), theme_(std::move(theme)), title_(new QLabel(this)),
      description_(new QLabel(this))
{
    // The section id in the object name lets each card be found by name.
    setObjectName(QStringLiteral("section:") + section_->id);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 14, 8, 8);
    layout->setSpacing(2);

    title_->setObjectName(QStringLiteral("sectionTitle"));
    title_->setTextFormat(Qt::PlainText);
    setPixelFont(title_, 16, QFont::Bold);
    title_->setContentsMargins(8, 0, 8, 0);
    title_->setWordWrap(true);
    layout->addWidget(title_);

    description_->setObjectName(QStringLiteral("sectionDescription"));
    description_->setTextFormat(Qt::PlainText);
    setPixelFont(description_, 13);
    setTextColor(description_, theme_->scheme.onSurfaceVariant);
    description_->setContentsMargins(8, 0, 8, 0);
    description_->setWordWrap(true);
    // The label starts empty and hidden. showStates only touches it when the text differs, so a
    // section with an empty description keeps it hidden.
    description_->hide();
    layout->addWidget(description_);
    layout->addSpacing(4);

    fields_.reserve(section_->fields.size());
    for (const TemplateFieldPtr& field : section_->fields) {
        auto* widget = new InteractiveField(field, theme_, callbacks, this);
        fields_.push_back(widget);
        layout->addWidget(widget);
    }
}

void LiveSection::showStates(const PreviewFieldStateMap& states, const LivePreviewSession& session)
{
    // Comparing first keeps repeated refreshes from touching labels that already show the right
    // text.
    if (title_->text() != section_->title)
        title_->setText(section_->title);
    if (description_->text() != section_->description) {
        description_->setText(section_->description);
        // Visibility follows the description only when it changes, and an empty description hides
        // the label.
        description_->setVisible(!section_->description.isEmpty());
    }
    const std::optional<QString>& selected = session.selectedFieldId();
    bool anyVisible = false;
    for (InteractiveField* widget : fields_) {
        const TemplateFieldModel& field = *widget->field();
        // A null pointer means the evaluator produced no state for this field id.
        const PreviewFieldState* state = states.value(field.id);
        // The fallback lives in `own` so that `state` stays valid for the rest of this iteration.
        std::optional<PreviewFieldState> own;
        if (state == nullptr) {
            // Not evaluated: the field as its own properties describe it.
            own.emplace();
            own->visible = field.visible;
            own->readOnly = field.readOnly;
            // Without an evaluated state, a read-only field also counts as disabled.
            own->enabled = !field.readOnly;
            own->required = field.isRequired;
            own->options = field.options;
            state = &*own;
        }
        anyVisible = anyVisible || state->visible;
        // isHidden() equal to the wanted visibility means the two disagree. For example, a hidden
        // widget that should show gives true == true and is shown.
        if (widget->isHidden() == state->visible)
            widget->setVisible(state->visible);
        // Hidden fields are not refreshed. The last argument marks the field whose id is the
        // session's selected id.
        if (state->visible)
            widget->showState(*state, session.value(field.id), selected && *selected == field.id);
    }
    hasVisibleField_ = anyVisible;
    // A section with no fields, or with none visible, leaves anyVisible false and hides the card.
    if (isHidden() == anyVisible)
        setVisible(anyVisible);
}

void LiveSection::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(theme_->scheme.outlineVariant, 1));
    painter.setBrush(theme_->scheme.surfaceContainerLowest);
    // The half-unit inset puts the 1-pixel outline inside the widget instead of half outside it.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
}

} // namespace formloom::live_preview
