/*
 * Drives the hover value with one animation owned by the widget: setHovered only turns the
 * animation's direction and starts it when idle, so leaving mid-growth runs back from the current
 * value instead of jumping, and value reads the animation while it runs.
 */
#include "widgets/hover_growth.h"

#include <QVariantAnimation>

namespace formloom {

HoverGrowth::HoverGrowth(QWidget* owner, std::function<void()> onStep) : animation_(new QVariantAnimation(owner))
{
    animation_->setDuration(kDurationMs);
    animation_->setEasingCurve(QEasingCurve::OutCubic);
    animation_->setStartValue(0.0);
    animation_->setEndValue(1.0);
    QObject::connect(animation_, &QVariantAnimation::valueChanged, owner, [owner, onStep = std::move(onStep)] {
        owner->update();
        if (onStep)
            onStep();
    });
}

void HoverGrowth::setHovered(bool hovered)
{
    if (hovered == hovered_)
        return;
    hovered_ = hovered;
    animation_->setDirection(hovered ? QAbstractAnimation::Forward : QAbstractAnimation::Backward);
    if (animation_->state() != QAbstractAnimation::Running)
        animation_->start();
}

double HoverGrowth::value() const
{
    // When idle, the settled end follows hovered_.
    if (animation_->state() != QAbstractAnimation::Running)
        return hovered_ ? 1.0 : 0.0;
    return animation_->currentValue().toDouble();
}

} // namespace formloom
