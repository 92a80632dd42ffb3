/*
 * Builds the rule debugger and refreshes it from evaluation results. The constructor lays out a
 * heading, a divider, the "Inspect field" combo box and a two-page stack. Page 0 is the
 * placeholder, and page 1 a scroll area with four StateChips, the current value and a growing list
 * of explanation labels. showInspection is the only refresh path. It rebuilds the combo's items
 * only when fields or labels change, selects the inspected field, and fills page 1 from its state,
 * or shows page 0 when there is none. listed_ maps combo indices back to fields for the select_
 * callback.
 */
#include "screens/live_preview/rule_debug_panel.h"

#include "app/app_theme.h"
#include "screens/live_preview/preview_style.h"
#include "widgets/desktop_scroll_behavior.h"
#include "widgets/themed_combo_box.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace formloom::live_preview {

namespace {

constexpr int kChipPaddingX = 9;
constexpr int kChipHeight = 26;
// Prefixed to each explanation line.
const QString kBullet = QStringLiteral("\u2022 ");

// A one-pixel line in the theme's divider colour.
class Divider : public QWidget {
public:
    explicit Divider(QWidget* parent) : QWidget(parent) { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        // The colour is looked up on every paint, so a theme change shows on the next repaint.
        painter.fillRect(rect(), AppTheme::of(this).divider);
    }
};

} // namespace

StateChip::StateChip(QWidget* parent) : QWidget(parent)
{
    setPixelFont(this, 12, QFont::Medium);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void StateChip::setText(const QString& text)
{
    // Unchanged text causes no relayout or repaint.
    if (text == text_)
        return;
    text_ = text;
    // sizeHint depends on the text's width, so the layout must ask again.
    updateGeometry();
    update();
}

QSize StateChip::sizeHint() const
{
    // For example, text 50 pixels wide gives a 68 × 26 chip.
    return {fontMetrics().horizontalAdvance(text_) + 2 * kChipPaddingX, kChipHeight};
}

void StateChip::paintEvent(QPaintEvent*)
{
    const ColorScheme& s = AppTheme::of(this).scheme;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(s.outlineVariant, 1));
    painter.setBrush(s.secondaryContainer);
    const QRectF area = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.drawRoundedRect(area, 8, 8);
    painter.setPen(s.onSecondaryContainer);
    painter.drawText(area, Qt::AlignCenter, text_);
}

RuleDebugPanel::RuleDebugPanel(std::function<void(const QString& fieldId)> select, QWidget* parent)
    : QWidget(parent), select_(std::move(select))
{
    setObjectName(QStringLiteral("ruleDebugger"));
    setFixedWidth(kWidth);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(17, 16, 16, 16);
    layout->setSpacing(12);
    layout->addWidget(heading(QStringLiteral("Rule Debugger"), 18));
    layout->addWidget(new Divider(this));

    auto* inspectLabel = new QLabel(QStringLiteral("Inspect field"), this);
    setPixelFont(inspectLabel, 12.5, QFont::Medium);
    inspectLabel->setForegroundRole(QPalette::PlaceholderText);
    inspect_ = new ThemedComboBox(this);
    inspect_->setObjectName(QStringLiteral("inspectField"));
    setPixelFont(inspect_, 14);
    inspect_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    inspect_->setMinimumContentsLength(10);
    inspect_->setMinimumHeight(38);
    // activated fires only on a user's choice, so setCurrentIndex in showInspection does not call
    // select_. The bounds check drops indices outside listed_.
    connect(inspect_, &QComboBox::activated, this, [this](int index) {
        if (index >= 0 && static_cast<size_t>(index) < listed_.size())
            select_(listed_[static_cast<size_t>(index)]->id);
    });
    auto* inspectGroup = new QVBoxLayout();
    inspectGroup->setSpacing(4);
    inspectGroup->addWidget(inspectLabel);
    inspectGroup->addWidget(inspect_);
    layout->addLayout(inspectGroup);

    pages_ = new QStackedWidget(this);
    placeholder_ = new QLabel(QStringLiteral("Add fields to inspect rule behaviour."), pages_);
    placeholder_->setObjectName(QStringLiteral("debuggerPlaceholder"));
    placeholder_->setAlignment(Qt::AlignCenter);
    placeholder_->setWordWrap(true);
    setPixelFont(placeholder_, 14);
    placeholder_->setForegroundRole(QPalette::PlaceholderText);
    pages_->addWidget(placeholder_);

    auto* scroll = new QScrollArea(pages_);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    // With the viewport and the details widget unfilled, the panel's own paint shows behind the
    // scrolled content.
    scroll->viewport()->setAutoFillBackground(false);
    applyDesktopScrollBehavior(scroll, ScrollDragStart::besideInputs);
    auto* details = new QWidget(scroll);
    auto* detailsLayout = new QVBoxLayout(details);
    detailsLayout->setContentsMargins(0, 0, 0, 0);
    detailsLayout->setSpacing(8);
    auto* chipRow = new QHBoxLayout();
    chipRow->setSpacing(6);
    // The reference fills the chips_ array in place.
    for (StateChip*& chip : chips_) {
        chip = new StateChip(details);
        chipRow->addWidget(chip);
    }
    chipRow->addStretch(1);
    detailsLayout->addLayout(chipRow);
    detailsLayout->addSpacing(8);
    detailsLayout->addWidget(heading(QStringLiteral("Current value"), 14.5));
    value_ = new QLabel(details);
    value_->setObjectName(QStringLiteral("currentValue"));
    value_->setTextFormat(Qt::PlainText);
    value_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    value_->setWordWrap(true);
    setPixelFont(value_, 13.5);
    detailsLayout->addWidget(value_);
    detailsLayout->addSpacing(8);
    detailsLayout->addWidget(heading(QStringLiteral("Evaluation"), 14.5));
    // It starts empty; showInspection adds line labels as needed.
    linesLayout_ = new QVBoxLayout();
    linesLayout_->setSpacing(6);
    detailsLayout->addLayout(linesLayout_);
    detailsLayout->addStretch(1);
    scroll->setWidget(details);
    details->setAutoFillBackground(false); // the panel's own colour shows through
    pages_->addWidget(scroll);
    layout->addWidget(pages_, 1);
}

QLabel* RuleDebugPanel::heading(const QString& text, double size)
{
    auto* label = new QLabel(text, this);
    setPixelFont(label, size, QFont::DemiBold);
    return label;
}

void RuleDebugPanel::showInspection(const std::vector<TemplateFieldPtr>& fields, const PreviewFieldStateMap& states,
                                    const LivePreviewSession& session)
{
    // The items are rebuilt only when the fields or their labels change.
    bool sameFields = fields.size() == listed_.size();
    for (size_t i = 0; sameFields && i < fields.size(); ++i)
        sameFields = fields[i] == listed_[i] && fields[i]->label == listedLabels_[static_cast<qsizetype>(i)];
    if (!sameFields) {
        listed_ = fields;
        listedLabels_.clear();
        listedLabels_.reserve(static_cast<qsizetype>(fields.size()));
        for (const TemplateFieldPtr& field : fields)
            listedLabels_.append(field->label);
        // Clearing drops the current item. The index is set again just below.
        inspect_->clear();
        inspect_->addItems(listedLabels_);
    }

    const TemplateFieldPtr inspected = LivePreviewSession::inspectedField(fields, session.selectedFieldId());
    int index = -1;
    // Without an inspected field, index stays −1 and the combo shows no current item.
    for (size_t i = 0; inspected && i < fields.size(); ++i) {
        if (fields[i] == inspected) {
            index = static_cast<int>(i);
            break;
        }
    }
    if (inspect_->currentIndex() != index)
        inspect_->setCurrentIndex(index);

    // No inspected field, or no evaluated state for it, shows the placeholder page.
    const PreviewFieldState* state = inspected ? states.value(inspected->id) : nullptr;
    if (state == nullptr) {
        pages_->setCurrentIndex(0);
        return;
    }
    pages_->setCurrentIndex(1);
    // The chips' order is visibility, enabled, required, read-only, the same order chipTexts
    // returns.
    chips_[0]->setText(state->visible ? QStringLiteral("Visible") : QStringLiteral("Hidden"));
    chips_[1]->setText(state->enabled ? QStringLiteral("Enabled") : QStringLiteral("Disabled"));
    chips_[2]->setText(state->required ? QStringLiteral("Required") : QStringLiteral("Optional"));
    chips_[3]->setText(state->readOnly ? QStringLiteral("Read-only") : QStringLiteral("Editable"));
    const QString value = session.value(inspected->id);
    if (value_->text() != value)
        value_->setText(value);

    const int count = static_cast<int>(state->explanation.size());
    // Labels are only ever added. When the count drops, extra labels are hidden, not deleted: 5
    // lines then 2 keeps labels 2 to 4 hidden.
    while (static_cast<int>(lines_.size()) < count) {
        // The layout sits inside the details widget, so that widget becomes the new label's
        // parent.
        auto* line = new QLabel(linesLayout_->parentWidget());
        line->setTextFormat(Qt::PlainText);
        line->setWordWrap(true);
        line->setTextInteractionFlags(Qt::TextSelectableByMouse);
        setPixelFont(line, 13);
        linesLayout_->addWidget(line);
        lines_.push_back(line);
    }
    for (int i = 0; i < static_cast<int>(lines_.size()); ++i) {
        QLabel* line = lines_[static_cast<size_t>(i)];
        if (i < count) {
            const QString text = kBullet + state->explanation[i];
            if (line->text() != text)
                line->setText(text);
        }
        // A mismatch between hidden state and whether index i is in use flips the label's
        // visibility.
        if (line->isHidden() == (i < count))
            line->setVisible(i < count);
    }
    // evaluationLines reads only this many labels, skipping hidden leftovers.
    shownLines_ = count;
}

bool RuleDebugPanel::showsPlaceholder() const
{
    return pages_->currentIndex() == 0;
}

QStringList RuleDebugPanel::chipTexts() const
{
    QStringList texts;
    for (const StateChip* chip : chips_)
        texts.append(chip->text());
    return texts;
}

QString RuleDebugPanel::currentValue() const
{
    return value_->text();
}

QStringList RuleDebugPanel::evaluationLines() const
{
    QStringList texts;
    for (int i = 0; i < shownLines_; ++i)
        texts.append(lines_[static_cast<size_t>(i)]->text());
    return texts;
}

void RuleDebugPanel::paintEvent(QPaintEvent*)
{
    const AppTheme& theme = AppTheme::of(this);
    QPainter painter(this);
    painter.fillRect(rect(), theme.cardBackground);
    // A one-pixel divider on the left edge separates the panel from the phone.
    painter.fillRect(QRect(0, 0, 1, height()), theme.divider);
}

} // namespace formloom::live_preview
