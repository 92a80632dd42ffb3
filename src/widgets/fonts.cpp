/*
 * Sets font sizes in points from logical pixels so that fractional sizes survive, and shrinks a
 * font by one factor so that its widest line fits a width.
 */
#include "widgets/fonts.h"

#include <QFontMetricsF>
#include <QWidget>

#include <algorithm>

namespace formloom {

// For example, 12 logical pixels become 9 points, and 12.5 become 9.375.
void setLogicalPixelSize(QFont& font, double pixels)
{
    // Logical pixels at 96 dots per inch; a pixel size would have to be whole.
    font.setPointSizeF(pixels * 0.75);
}

QFont logicalFont(const QWidget* widget, double pixels, QFont::Weight weight, double letterSpacing)
{
    QFont font = widget != nullptr ? widget->font() : QFont();
    setLogicalPixelSize(font, pixels);
    font.setWeight(weight);
    // A zero keeps the base font's letter spacing untouched.
    if (letterSpacing != 0.0)
        font.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    return font;
}

QFont fittedFont(const QFont& font, const QStringList& lines, double width, double minimumScale)
{
    double widest = 0;
    const QFontMetricsF metrics(font);
    for (const QString& line : lines)
        widest = std::max(widest, metrics.horizontalAdvance(line));
    // A font that already fits, or lines that are all empty, come back unchanged; this also keeps
    // the division below away from zero.
    if (widest <= width || widest <= 0)
        return font;
    QFont smaller = font;
    // A 12-point font whose widest line is 200 wide, fitted to 150, becomes 9 points; fitted to
    // 100, the scale stops at 0.75, so it is also 9 points and may still not fit.
    smaller.setPointSizeF(font.pointSizeF() * std::max(minimumScale, width / widest));
    return smaller;
}

} // namespace formloom
