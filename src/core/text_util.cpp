/*
 * Trims white space from both ends of UTF-16 text: isTrimmable judges each code unit,
 * trimWhiteSpaceView walks inward from both ends to find the slice, and trimWhiteSpace copies that
 * slice into a new string.
 */
#include "core/text_util.h"

namespace formloom {

bool isTrimmable(char16_t c) noexcept
{
    if (c >= 0x0009 && c <= 0x000D)
        return true;
    switch (c) {
    case 0x0020:
    case 0x0085:
    case 0x00A0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
    case 0xFEFF:
        return true;
    default:
        return c >= 0x2000 && c <= 0x200A;
    }
}

QStringView trimWhiteSpaceView(QStringView text) noexcept
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isTrimmable(text[begin].unicode()))
        ++begin;
    // Stopping at begin means all-blank text is not scanned twice, and it gives an empty slice.
    while (end > begin && isTrimmable(text[end - 1].unicode()))
        --end;
    return text.sliced(begin, end - begin);
}

QString trimWhiteSpace(QStringView text)
{
    return trimWhiteSpaceView(text).toString();
}

} // namespace formloom
