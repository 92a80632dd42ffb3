/*
 * Builds the fixed-height top bar: the animated mark, a 9-pixel gap, then a title block of two
 * stacked labels kept vertically centred by stretches, with a trailing stretch taking the spare
 * width. The constructor sets the wide paddings, and resizeEvent swaps them for the compact ones
 * whenever the width falls below the data_viewer_layout threshold. paintEvent fills the background
 * by theme brightness and draws a one-pixel border along the bottom.
 */
#include "screens/data_viewer/data_viewer_top_bar.h"

#include "app/app_theme.h"
#include "controllers/data_viewer_layout.h"
#include "screens/data_viewer/data_viewer_colors.h"
#include "widgets/branding/animated_lumecarta_header.h"
#include "widgets/elided_label.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace formloom {

using namespace data_viewer_colors;

namespace {

// Makes one title label with the given pixel size and weight, in white at the given opacity.
ElidedLabel* titleLine(const QString& text, double pixelSize, QFont::Weight weight, double opacity, QWidget* parent)
{
    auto* label = new ElidedLabel(text, parent);
    label->setFontStyle(pixelSize, weight);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, white(opacity));
    label->setPalette(palette);
    return label;
}

} // namespace

DataViewerTopBar::DataViewerTopBar(QWidget* parent) : QWidget(parent)
{
    setFixedHeight(kHeight);
    row_ = new QHBoxLayout(this);
    row_->setSpacing(0);
    mark_ = new AnimatedLumecartaMark(this);
    mark_->setFixedSize(44, 44);
    row_->addWidget(mark_);
    // Keeps the gap between the mark and the title in both paddings.
    row_->addSpacing(9);

    auto* title = new QWidget(this);
    title->setMaximumWidth(kTitleMaxWidth);
    auto* lines = new QVBoxLayout(title);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(0);
    lines->addStretch();
    lines->addWidget(titleLine(QStringLiteral("Lumecarta One"), 17, QFont::Bold, 1.0, title));
    lines->addWidget(titleLine(QStringLiteral("Formloom  •  Data Viewer"), 11.5, QFont::Medium, 0.54, title));
    lines->addStretch();
    // Stretch factor 1 lets the title take spare width up to kTitleMaxWidth.
    row_->addWidget(title, 1);
    row_->addStretch();
    // The bottom margin of 1 keeps the content off the border line drawn in paintEvent.
    row_->setContentsMargins(18, 0, 14, 1);
}

bool DataViewerTopBar::isCompact() const
{
    return width() < data_viewer_layout::kCompactTopBarBelow;
}

void DataViewerTopBar::resizeEvent(QResizeEvent* event)
{
    // The side padding (8 or 18) leads the row; the trailing gap (4 or 14) ends it.
    const bool compact = isCompact();
    // Runs on every resize, so crossing the threshold in either direction switches the paddings.
    row_->setContentsMargins(compact ? 8 : 18, 0, compact ? 4 : 14, 1);
    QWidget::resizeEvent(event);
}

void DataViewerTopBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const bool dark = AppTheme::of(this).brightness() == Brightness::dark;
    painter.fillRect(rect(), dark ? kWindow : kTopBarLight);
    // One-pixel line on the bottom row.
    painter.fillRect(QRect(0, height() - 1, width(), 1), kBorder);
}

} // namespace formloom
