#pragma once
// A thin line in the theme's divider colour, centred across a box of a given extent:
// horizontal (a box `extent` high) or vertical (a box `extent` wide), shortened at its ends
// by `indent` and `endIndent`.
#include <QWidget>

namespace formloom {

class Divider : public QWidget {
public:
    Divider(Qt::Orientation orientation, int extent = 1, int indent = 0, int endIndent = 0, QWidget* parent = nullptr);

    Qt::Orientation orientation() const { return orientation_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Qt::Orientation orientation_;
    int indent_;
    int endIndent_;
};

} // namespace formloom
