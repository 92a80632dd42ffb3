/*
 * Turns colour texts into QColors. parseColor strips one '#', gives six-digit texts an opaque
 * alpha, and reads up to 16 hex digits, falling back to a fixed colour. layerColor then overrides
 * the alpha.
 */
#include "screens/data_viewer/map_color.h"

#include <QString>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace formloom {

namespace {

constexpr std::uint32_t kUnreadableColor = 0xFF2563EB;
constexpr qsizetype kMostDigits = 16;

int hexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

} // namespace

QColor parseColor(QStringView text)
{
    QString hex = text.toString();
    const qsizetype hash = hex.indexOf(QLatin1Char('#'));
    if (hash >= 0)
        hex.remove(hash, 1);
    // "FF0000" becomes "FFFF0000" and is opaque, while "#80FF0000" has eight digits and keeps its
    // own alpha 0x80.
    if (hex.size() == 6)
        hex.prepend(QStringLiteral("FF"));
    std::uint64_t value = 0;
    bool readable = !hex.isEmpty() && hex.size() <= kMostDigits;
    for (qsizetype i = 0; readable && i < hex.size(); ++i) {
        const int digit = hexDigit(hex[i]);
        readable = digit >= 0;
        // The cast below keeps only the low 32 bits, so a 16-digit text contributes just its last
        // eight digits.
        value = (value << 4) | static_cast<std::uint64_t>(std::max(digit, 0));
    }
    const auto argb = readable ? static_cast<std::uint32_t>(value) : kUnreadableColor;
    return QColor::fromRgba(argb);
}

QColor layerColor(QStringView text, double alpha)
{
    QColor color = parseColor(text);
    // NaN fails every comparison, so clamp cannot tame it; it is mapped to 0 first.
    color.setAlphaF(std::isnan(alpha) ? 0.0f : static_cast<float>(std::clamp(alpha, 0.0, 1.0)));
    return color;
}

} // namespace formloom
