/*
 * Cuts the last name or a trailing suffix out of path texts, with either slash as a separator.
 */
#include "core/path_text.h"

#include <algorithm>

namespace formloom {

QString fileNameOf(const QString& path)
{
    // With no separator both give -1, so the whole path comes back; "a\b/c.txt" gives "c.txt".
    const qsizetype separator = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return path.mid(separator + 1);
}

QString withoutSuffix(const QString& name, const QString& suffix)
{
    return name.endsWith(suffix, Qt::CaseInsensitive) ? name.left(name.size() - suffix.size()) : name;
}

} // namespace formloom
