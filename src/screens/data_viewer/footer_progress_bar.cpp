/*
 * Draws the footer progress bar and animates its fill. setValue records the clamped target in
 * value_ and restarts one QVariantAnimation from the current fill (shown_) to that target. Each
 * animation step writes shown_ and repaints. paintEvent draws the fill from shown_, but the pill's
 * percentage comes from value_, so the text jumps to the target at once while the fill catches up.
 */
#include "screens/data_viewer/footer_progress_bar.h"

#include "controllers/data_viewer_layout.h"
#include "widgets/fonts.h"

#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

namespace formloom {

FooterProgressBar::FooterProgressBar(QWidget* parent) : QWidget(parent)
{
    setFixedHeight(kHeight);
    fill_ = new QVariantAnimation(this);
    fill_->setDuration(kFillAnimationMs);
    fill_->setEasingCurve(QEasingCurve::InOutCubic);
    // Each animation step becomes the drawn fill, for example 0.3 up to 0.8 across the 420 ms.
    connect(fill_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        shown_ = v.toDouble();
        update();
    });
}

void FooterProgressBar::setValue(double value)
{
    value = data_viewer_layout::clampProgress(value);
    // Does nothing only when the target is unchanged, no animation is running, and the fill
    // already sits at the target.
    if (value == value_ && fill_->state() != QAbstractAnimation::Running && shown_ == value)
        return;
    value_ = value;
    // Restarting from shown_ makes an interrupted move continue from where the fill is, without
    // jumping.
    fill_->stop();
    fill_->setStartValue(shown_);
    fill_->setEndValue(value_);
    fill_->start();
    update();
}

QString FooterProgressBar::percentText() const
{
    return data_viewer_layout::percentText(value_);
}

void FooterProgressBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF track = QRectF(rect());
    // Half the height gives fully round ends, 10 for the 20-high bar.
    const double radius = track.height() / 2.0;
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x39, 0xA8, 0x45, 0x40));
    painter.drawRoundedRect(track, radius, radius);
    if (shown_ > 0.0) {
        painter.save();
        QPainterPath clip;
        clip.addRoundedRect(track, radius, radius);
        // The clip keeps a short fill, narrower than its own rounding, inside the track's outline.
        painter.setClipPath(clip);
        painter.setBrush(QColor(0x17, 0x6B, 0x2C));
        // The fill width is the track width times shown_, so a 200-wide track at 0.25 gets 50.
        painter.drawRoundedRect(QRectF(track.left(), track.top(), track.width() * shown_, track.height()), radius,
                                radius);
        painter.restore();
    }
    const QFont font = logicalFont(this, 10.5, QFont::ExtraBold);
    painter.setFont(font);
    const QString text = percentText();
    const QFontMetricsF metrics(font);
    // Text width plus 12 of padding, and 6 less than the track height, centred on the track.
    QRectF pill(0, 0, metrics.horizontalAdvance(text) + 12, track.height() - 6);
    pill.moveCenter(track.center());
    painter.setBrush(QColor(0, 0, 0, 0x66));
    painter.drawRoundedRect(pill, pill.height() / 2, pill.height() / 2);
    painter.setPen(Qt::white);
    painter.drawText(pill, Qt::AlignCenter, text);
}

} // namespace formloom
