#pragma once
// A hover value running from 0 to 1 over 70 ms with an ease-out cubic curve, and back when
// the pointer leaves, for widgets that grow or tint while hovered. Its owner is repainted on
// every step.
#include <QWidget>

#include <functional>

class QVariantAnimation;

namespace formloom {

class HoverGrowth {
public:
    static constexpr int kDurationMs = 70;

    // Repaints `owner` on every step; `onStep`, when given, runs as well.
    explicit HoverGrowth(QWidget* owner, std::function<void()> onStep = {});

    // Starts towards hovered or not hovered.
    void setHovered(bool hovered);
    bool isHovered() const { return hovered_; }
    // The value now: 0 (not hovered) to 1 (fully grown).
    double value() const;
    // The scale at a growth of `grownScale` when fully hovered.
    double scale(double grownScale) const { return 1.0 + (grownScale - 1.0) * value(); }

private:
    QVariantAnimation* animation_;
    bool hovered_ = false;
};

} // namespace formloom
