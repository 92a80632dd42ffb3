/*
 * Builds the home view's text labels and tap targets with one shared setup, so every label and
 * target of the view is configured alike.
 */
#include "screens/shell/app_shell_kit.h"

#include "widgets/elided_label.h"
#include "widgets/fonts.h"
#include "widgets/tap_area.h"

namespace formloom {

ElidedLabel* homeText(const QString& text, double pixels, double lineHeight, QPalette::ColorRole role, QWidget* parent,
                      QFont::Weight weight, double letterSpacing)
{
    auto* label = new ElidedLabel(text, parent);
    label->setFont(logicalFont(label, pixels, weight, letterSpacing));
    // The band height is in logical pixels: text of 12 pixels at a lineHeight of 1.3 gets a
    // 15.6-pixel line.
    label->setLineHeight(pixels * lineHeight);
    label->setForegroundRole(role);
    return label;
}

void setUpHomeTarget(TapArea& target, const QString& name, const QString& label, int height,
                     std::function<void()> onTap)
{
    target.setOnTap(std::move(onTap));
    target.setCursor(Qt::PointingHandCursor);
    target.setObjectName(name);
    target.setFixedHeight(height);
    target.setAccessibleName(label);
}

} // namespace formloom
