#pragma once
// A strip between two panels that a drag moves: a vertical one (7 wide, 2 by 34 grip)
// resizes by horizontal drags, a horizontal one (7 high, 38 by 2 grip) by vertical drags.
// Its pointer is the column or the row resize cursor. It reports the drag's start, every
// step's change along its axis since the last step, and the end.
#include <QWidget>

#include <functional>

namespace formloom {

class PanelResizeHandle : public QWidget {
public:
    static constexpr int kThickness = 7;

    struct Drag {
        std::function<void()> started;
        std::function<void(double delta)> moved;
        std::function<void()> ended;
    };

    PanelResizeHandle(Qt::Orientation orientation, Drag drag, QWidget* parent = nullptr);
    Qt::Orientation orientation() const { return orientation_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    double along(const QPointF& point) const;

    Qt::Orientation orientation_;
    Drag drag_;
    bool dragging_ = false;
    double last_ = 0.0;
};

} // namespace formloom
