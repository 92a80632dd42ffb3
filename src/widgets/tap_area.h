#pragma once
// A clickable area, the base of the rows, cards and links of every screen. It takes the
// keyboard focus on press, so an edit pending in a text input elsewhere is committed (the
// input sends on losing the focus) before the click acts; the click then acts on release
// inside the area. A secondary press reports its position for a context menu. While the
// pointer is over it, its hover value grows from 0 to 1, for areas that grow or tint then.
#include "widgets/hover_growth.h"

#include <QPoint>
#include <QWidget>

#include <functional>

namespace formloom {

class TapArea : public QWidget {
    Q_OBJECT
public:
    explicit TapArea(QWidget* parent = nullptr);

    // Runs on a primary click (press and release inside the area).
    void setOnTap(std::function<void()> onTap) { onTap_ = std::move(onTap); }
    // Runs on a secondary press, with the pointer's global position.
    void setOnSecondaryPress(std::function<void(const QPoint&)> handler) { onSecondaryPress_ = std::move(handler); }
    // Whether the primary button is held down on the area now.
    bool isPressed() const { return pressed_; }

protected:
    // Hover shows as a light overlay, so entering and leaving repaint.
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void hideEvent(QHideEvent* event) override;

    // How far the area has grown into its hovered look.
    const HoverGrowth& hover() const { return hover_; }

private:
    std::function<void()> onTap_;
    std::function<void(const QPoint&)> onSecondaryPress_;
    bool pressed_ = false;
    HoverGrowth hover_;
};

} // namespace formloom
