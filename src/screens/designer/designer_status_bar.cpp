/*
 * Builds a fixed-height row of labels over the controller's state and paints its own background
 * with a one-pixel divider along the top. Nothing here listens to the controller: the owner calls
 * refresh after a change, and the constructor calls it once so the bar starts filled. The test
 * accessors report what is shown, using visibility relative to the bar, so they answer the same
 * before the bar itself is on screen.
 */
#include "screens/designer/designer_status_bar.h"

#include "app/app_theme.h"
#include "controllers/formloom_controller.h"
#include "widgets/elided_label.h"

#include <QHBoxLayout>
#include <QPainter>

namespace formloom {

namespace {

constexpr int kGroupGap = 18;
constexpr int kDotSize = 8;
constexpr int kDotGap = 6;
constexpr double kTextSize = 12;

// The filled dot in front of "Unsaved".
class UnsavedDot : public QWidget {
public:
    explicit UnsavedDot(QWidget* parent) : QWidget(parent) { setFixedSize(kDotSize, kDotSize); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(AppTheme::of(this).scheme.primary);
        painter.drawEllipse(QRectF(rect()));
    }
};

ElidedLabel* makeLabel(QWidget* parent, QPalette::ColorRole role)
{
    auto* label = new ElidedLabel(QString(), parent);
    label->setFontStyle(kTextSize);
    label->setForegroundRole(role);
    return label;
}

} // namespace

DesignerStatusBar::DesignerStatusBar(FormloomController& controller, QWidget* parent)
    : QWidget(parent), controller_(controller)
{
    setFixedHeight(kHeight);
    auto* layout = new QHBoxLayout(this);
    // The top margin of 1 keeps the labels clear of the divider that paintEvent draws along the
    // top row of pixels.
    layout->setContentsMargins(14, 1, 14, 0);
    layout->setSpacing(kGroupGap);

    status_ = makeLabel(this, text_role::muted);
    status_->setObjectName(QStringLiteral("statusMessage"));
    // Only the status line expands and takes stretch 1, so it absorbs all free width while the
    // counts and the path keep their natural size on the right.
    status_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    layout->addWidget(status_, 1);
    sections_ = makeLabel(this, text_role::muted);
    layout->addWidget(sections_);
    path_ = makeLabel(this, text_role::muted);
    path_->setObjectName(QStringLiteral("currentPath"));
    layout->addWidget(path_);

    // The dot and its word sit in one container, so a single setVisible call in refresh shows or
    // hides both together.
    unsaved_ = new QWidget(this);
    auto* unsavedLayout = new QHBoxLayout(unsaved_);
    unsavedLayout->setContentsMargins(0, 0, 0, 0);
    unsavedLayout->setSpacing(kDotGap);
    unsavedLayout->addWidget(new UnsavedDot(unsaved_), 0, Qt::AlignVCenter);
    auto* unsavedText = makeLabel(unsaved_, text_role::onSurface);
    unsavedText->setText(QStringLiteral("Unsaved"));
    unsavedLayout->addWidget(unsavedText);
    layout->addWidget(unsaved_);

    fields_ = makeLabel(this, text_role::muted);
    layout->addWidget(fields_);
    refresh();
}

void DesignerStatusBar::refresh()
{
    status_->setText(controller_.statusMessage());
    sections_->setText(QStringLiteral("Sections: %1").arg(controller_.sectionCount()));
    const std::optional<QString>& path = controller_.currentPath();
    path_->setText(path.value_or(QString()));
    // With no current path the label is emptied and hidden, and the layout closes the gap it
    // leaves.
    path_->setVisible(path.has_value());
    unsaved_->setVisible(controller_.hasUnsavedChanges());
    fields_->setText(QStringLiteral("Fields: %1").arg(controller_.fieldCount()));
}

QString DesignerStatusBar::statusText() const
{
    return status_->text();
}

QString DesignerStatusBar::sectionsText() const
{
    return sections_->text();
}

QString DesignerStatusBar::pathText() const
{
    // isVisibleTo(this) ignores whether the bar itself is shown, so a hidden path reads as empty
    // even before the bar is on screen.
    return path_->isVisibleTo(this) ? path_->text() : QString();
}

bool DesignerStatusBar::showsUnsaved() const
{
    return unsaved_->isVisibleTo(this);
}

QString DesignerStatusBar::fieldsText() const
{
    return fields_->text();
}

void DesignerStatusBar::paintEvent(QPaintEvent*)
{
    const AppTheme& theme = AppTheme::of(this);
    QPainter painter(this);
    painter.fillRect(rect(), theme.appBarBackground);
    painter.fillRect(QRect(0, 0, width(), 1), theme.divider);
}

} // namespace formloom
