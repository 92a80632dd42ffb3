/*
 * Footer bar with an elided text on the left and a progress bar on the right. showState switches
 * between the 30-pixel status height and the 38-pixel progress height and shows or hides the bar,
 * while resizeEvent keeps the bar's width tied to the footer's.
 */
#include "screens/data_viewer/data_viewer_footer.h"

#include "app/app_theme.h"
#include "controllers/data_viewer_layout.h"
#include "screens/data_viewer/footer_progress_bar.h"
#include "widgets/elided_label.h"

#include <QHBoxLayout>
#include <QPainter>

namespace formloom {

DataViewerFooter::DataViewerFooter(QWidget* parent) : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    // The 1-pixel top margin keeps the row clear of the divider drawn along the top edge.
    row->setContentsMargins(14, 1, 14, 0);
    row->setSpacing(12);
    text_ = new ElidedLabel(QString(), this);
    text_->setFontStyle(12);
    text_->setForegroundRole(text_role::onSurface);
    bar_ = new FooterProgressBar(this);
    // The text takes stretch 1, pushing the bar to the right end.
    row->addWidget(text_, 1);
    row->addWidget(bar_);
    bar_->hide();
    setFixedHeight(kStatusHeight);
}

void DataViewerFooter::showState(const QString& status, std::optional<double> progress,
                                 const std::optional<QString>& label)
{
    showingProgress_ = progress.has_value();
    // The label replaces the status only while progress is shown and a label was given.
    text_->setText(showingProgress_ && label ? *label : status);
    setFixedHeight(showingProgress_ ? kProgressHeight : kStatusHeight);
    bar_->setVisible(showingProgress_);
    if (showingProgress_)
        bar_->setValue(*progress);
    else
        bar_->setValue(0.0);
}

QString DataViewerFooter::shownText() const
{
    return text_->text();
}

void DataViewerFooter::resizeEvent(QResizeEvent* event)
{
    // The bar's width follows the footer's width through data_viewer_layout on every resize.
    bar_->setFixedWidth(static_cast<int>(data_viewer_layout::progressBarWidth(width())));
    QWidget::resizeEvent(event);
}

void DataViewerFooter::paintEvent(QPaintEvent*)
{
    const AppTheme& theme = AppTheme::shown(this);
    QPainter painter(this);
    painter.fillRect(rect(), theme.scheme.surface);
    painter.fillRect(QRect(0, 0, width(), 1), theme.divider);
}

} // namespace formloom
