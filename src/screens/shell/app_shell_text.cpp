/*
 * Builds an elided label for the home view in one call, setting its font, the height of each
 * line's band and the palette role it is drawn in.
 */
#include "screens/shell/app_shell_text.h"

#include "widgets/elided_label.h"
#include "widgets/fonts.h"

namespace formloom {

ElidedLabel* homeText(const QString& text, double pixels, double lineHeight, QPalette::ColorRole role, QWidget* parent,
                      QFont::Weight weight, double letterSpacing)
{
    auto* label = new ElidedLabel(text, parent);
    label->setFont(logicalFont(label, pixels, weight, letterSpacing));
    // The band height is in pixels, so 14 pixels at 1.5 gives 21.
    label->setLineHeight(pixels * lineHeight);
    label->setForegroundRole(role);
    return label;
}

} // namespace formloom
