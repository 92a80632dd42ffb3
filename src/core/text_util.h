#pragma once
// Text helpers with the field app's rules for white space.
#include <QString>
#include <QStringView>

namespace formloom {

// True for characters with the Unicode White_Space property and for U+FEFF.
bool isTrimmable(char16_t c) noexcept;

// Removes trimmable characters at both ends (unlike QString::trimmed, keeps NUL and U+001C-U+001F).
QString trimWhiteSpace(QStringView text);
// The same as a view into `text`, for callers that only look at the result.
QStringView trimWhiteSpaceView(QStringView text) noexcept;

} // namespace formloom
