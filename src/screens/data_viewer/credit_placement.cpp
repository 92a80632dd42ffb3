#include "screens/data_viewer/credit_placement.h"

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

} // namespace

QPoint creditPosition(QSize view, QSize credit, std::span<const QRect> buttons)
{
    const QPoint corner(view.width() - kRight - credit.width(), view.height() - kBottom - credit.height());
    // Each step moves past one more button, so as many steps as buttons settle it.
    QRect box(corner, credit);
    for (std::size_t step = 0; step <= buttons.size(); ++step) {
        const QRect* button = blocking(box, buttons);
        if (!button)
            break;
        box.moveRight(button->left() - kGap - 1);
    }
    if (box.left() >= 0 && !blocking(box, buttons))
        return box.topLeft();
    // Too narrow beside the buttons: above them, at the right edge.
    box.moveTopLeft(corner);
    for (std::size_t step = 0; step <= buttons.size(); ++step) {
        const QRect* button = blocking(box, buttons);
        if (!button)
            break;
        box.moveBottom(button->top() - kGap - 1);
    }
    return box.topLeft();
}

} // namespace formloom
