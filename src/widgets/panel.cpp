/*
 * Builds the pane as a vertical layout with no margins or spacing: the fixed-height header strip
 * on top, then the body stretched to take all the rest. The header puts the title first with
 * stretch 1, so the controls added after it are pushed to the right edge. The constructor fills
 * the body and controls through setBody and setHeaderControls, the same calls used later to swap
 * them, which is why body_ starts out null. paintEvent fills the card background and draws a
 * one-pixel divider along the header's last row.
 */
#include "widgets/panel.h"

#include "app/app_theme.h"
#include "widgets/elided_label.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace formloom {

BuilderPanel::BuilderPanel(const QString& title, QWidget* body, const QList<QWidget*>& headerControls, QWidget* parent)
    : QWidget(parent), header_(new QWidget(this)), title_(new ElidedLabel(title, header_))
{
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);

    header_->setObjectName(QStringLiteral("panelHeader"));
    header_->setFixedHeight(kHeaderHeight);
    headerLayout_ = new QHBoxLayout(header_);
    headerLayout_->setContentsMargins(14, 0, 6, 0);
    headerLayout_->setSpacing(4);
    title_->setObjectName(QStringLiteral("panelTitle"));
    title_->setFontStyle(14, QFont::DemiBold);
    title_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    headerLayout_->addWidget(title_, 1);
    layout_->addWidget(header_);

    setBody(body);
    setHeaderControls(headerControls);
}

QString BuilderPanel::title() const
{
    return title_->text();
}

void BuilderPanel::setTitle(const QString& title)
{
    title_->setText(title);
}

void BuilderPanel::setBody(QWidget* body)
{
    // Passing the body already shown does nothing; without this check it would be deleted below
    // and then re-added as a dangling pointer.
    if (body != nullptr && body == body_)
        return;
    if (body_ != nullptr) {
        layout_->removeWidget(body_);
        delete body_;
    }
    // A null body becomes an empty placeholder widget, so body_ is never null once the constructor
    // has run.
    body_ = body != nullptr ? body : new QWidget();
    body_->setParent(this);
    body_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    layout_->addWidget(body_, 1);
    body_->show();
}

void BuilderPanel::setHeaderControls(const QList<QWidget*>& controls)
{
    for (QWidget* control : std::as_const(controls_)) {
        headerLayout_->removeWidget(control);
        // Controls that appear again in the new list are only taken out of the layout, not
        // deleted, so the loop below can add them back in their new order.
        if (!controls.contains(control))
            delete control;
    }
    controls_ = controls;
    for (QWidget* control : std::as_const(controls_)) {
        control->setParent(header_);
        headerLayout_->addWidget(control, 0, Qt::AlignVCenter);
        control->show();
    }
}

void BuilderPanel::paintEvent(QPaintEvent*)
{
    const AppTheme& theme = AppTheme::of(this);
    QPainter painter(this);
    painter.fillRect(rect(), theme.cardBackground);
    // The divider sits on the header's last pixel row: y = 39 for the 40-high header.
    painter.fillRect(QRect(0, kHeaderHeight - 1, width(), 1), theme.divider);
}

} // namespace formloom
