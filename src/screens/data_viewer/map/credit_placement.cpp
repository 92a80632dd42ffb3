#include "screens/data_viewer/map/credit_placement.h"

namespace formloom {

namespace {

constexpr int kRight = 12;
constexpr int kBottom = 8;
// The least space between the credit and a button.
constexpr int kGap = 4;

// The first button that `box` comes closer to than the gap, or null.
const QRect* blocking(const QRect& box, std::span<const QRect> buttons)
{
    for (const QRect& button : buttons) {
        if (!button.isEmpty() && box.intersects(button.adjusted(-kGap, -kGap, kGap, kGap)))
            return &button;
    }
    return nullptr;
}

// Moves `box` by `pastButton` past each button it comes near, as long as it does; each step
// clears one more button, so as many steps as buttons settle it.
template <typename PastButton>
QRect clearedBy(QRect box, std::span<const QRect> buttons, PastButton pastButton)
{
    for (std::size_t step = 0; step <= buttons.size(); ++step) {
        const QRect* button = blocking(box, buttons);
        if (!button)
            break;
        pastButton(box, *button);
    }
    return box;
}

} // namespace

QPoint creditPosition(QSize view, QSize credit, std::span<const QRect> buttons)
{
    const QRect corner(QPoint(view.width() - kRight - credit.width(), view.height() - kBottom - credit.height()),
                       credit);
    const QRect beside = clearedBy(corner, buttons,
                                   [](QRect& box, const QRect& button) { box.moveRight(button.left() - kGap - 1); });
    if (beside.left() >= 0 && !blocking(beside, buttons))
        return beside.topLeft();
    // Too narrow beside the buttons: above them, at the right edge.
    return clearedBy(corner, buttons, [](QRect& box, const QRect& button) { box.moveBottom(button.top() - kGap - 1); })
        .topLeft();
}

} // namespace formloom
