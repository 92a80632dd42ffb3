#pragma once
// Names taken from path texts as the user typed or chose them, with either separator.
#include <QString>

namespace formloom {

// The last path segment of `path`, '/' and '\' both counting as separators.
QString fileNameOf(const QString& path);

// `name` without a trailing `suffix` (compared regardless of letter case).
QString withoutSuffix(const QString& name, const QString& suffix);

} // namespace formloom
