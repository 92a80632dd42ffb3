/*
 * Draws a spinning arc that animates only while the widget is visible: showEvent starts the timer,
 * hideEvent stops it, and each tick advances step_ and repaints. paintEvent takes both the
 * rotation and the arc's length from step_ alone, so nothing else has to be kept in step.
 */
#include "widgets/progress_spinner.h"

#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace formloom {

namespace {
constexpr int kFrameMs = 33;
constexpr int kStepsPerTurn = 45;
} // namespace

ProgressSpinner::ProgressSpinner(QColor color, int diameter, QWidget* parent)
    : QWidget(parent), color_(color), diameter_(diameter), timer_(new QTimer(this))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    timer_->setInterval(kFrameMs);
    connect(timer_, &QTimer::timeout, this, [this] {
        // step_ wraps at 180 (four turns of 45 steps, two breaths of 90), so both the turn and the
        // breath restart together; at 33 ms a frame one turn takes about 1.5 s.
        step_ = (step_ + 1) % (kStepsPerTurn * 4);
        update();
    });
}

void ProgressSpinner::setColor(QColor color)
{
    color_ = color;
    update();
}

void ProgressSpinner::setStrokeWidth(double width)
{
    strokeWidth_ = width;
    update();
}

bool ProgressSpinner::isSpinning() const
{
    return timer_->isActive();
}

void ProgressSpinner::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    timer_->start();
}

void ProgressSpinner::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    timer_->stop();
}

void ProgressSpinner::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double side = std::min(width(), height());
    // With no width set, the default 36-pixel spinner gets a 3.6-pixel stroke, while a 15-pixel
    // one gets the floor of 2.
    const double stroke = strokeWidth_ > 0 ? strokeWidth_ : std::max(2.0, side / 10.0);
    // The square is inset by half the stroke on each side so the pen's full thickness stays inside
    // the widget.
    const QRectF box((width() - side) / 2.0 + stroke / 2.0, (height() - side) / 2.0 + stroke / 2.0, side - stroke,
                     side - stroke);
    // The arc turns steadily and its length breathes between a short and a long stroke.
    const double turn = static_cast<double>(step_ % kStepsPerTurn) / kStepsPerTurn;
    // A cosine eased from 0 up to 1 and back down over 90 steps, that is, one breath for every two
    // turns.
    const double breath =
        0.5 - 0.5 * std::cos(static_cast<double>(step_) / (kStepsPerTurn * 2) * 2.0 * std::numbers::pi);
    // Qt measures angles in sixteenths of a degree; the negative start makes the arc turn
    // clockwise.
    const int startAngle = static_cast<int>(-turn * 360.0 * 16.0);
    // The span runs from 40 degrees when breath is 0 to 270 degrees when it is 1.
    const int spanAngle = static_cast<int>((40.0 + 230.0 * breath) * 16.0);
    p.setPen(QPen(color_, stroke, Qt::SolidLine, Qt::RoundCap));
    p.drawArc(box, startAngle, spanAngle);
}

} // namespace formloom
