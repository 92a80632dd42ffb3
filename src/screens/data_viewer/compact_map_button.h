#pragma once
// A small square button over the map: 38 by 38, rounded, dark at 88 % with a thin border,
// a 19-pixel white icon and its label as tooltip. A click runs its action.
#include <QAbstractButton>

#include <functional>

class QPainter;

namespace formloom {

class CompactMapButton : public QAbstractButton {
public:
    static constexpr int kSize = 38;
    static constexpr int kIconSize = 19;

    // Draws the icon into a box in a colour.
    using Glyph = std::function<void(QPainter&, const QRectF&, const QColor&)>;

    CompactMapButton(const QString& label, Glyph glyph, std::function<void()> action, QWidget* parent = nullptr);
    // Changes the label (tooltip) and the icon.
    void setLabel(const QString& label, Glyph glyph);
    QString label() const { return toolTip(); }

    // A crop mark: two corner brackets crossing.
    static void paintCrop(QPainter& painter, const QRectF& box, const QColor& color);
    // An arrow pointing down, or up when `up`.
    static void paintArrow(QPainter& painter, const QRectF& box, const QColor& color, bool up);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Glyph glyph_;
};

} // namespace formloom
