#pragma once
// A small widget that shows one of our icons, in a fixed colour or in the colour of its
// foreground role (so it follows theme changes by itself). A tooltip may be set on it as on
// any widget; clicks pass on to the widget under it.
#include "widgets/icons.h"

#include <QWidget>

namespace formloom {

class IconView : public QWidget {
    Q_OBJECT
public:
    IconView(Icon icon, int size, QWidget* parent = nullptr);

    // Changes the icon shown.
    void setIcon(Icon icon);
    Icon icon() const { return icon_; }
    // Draws the icon in `style` (regular at first).
    void setIconStyle(IconStyle style);
    // Draws in `color` from now on; an invalid colour follows the foreground role.
    void setColor(const QColor& color);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Icon icon_;
    int size_;
    IconStyle style_ = IconStyle::regular;
    QColor color_;
};

} // namespace formloom
