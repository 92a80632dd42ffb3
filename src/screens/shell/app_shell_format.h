#pragma once
// Texts the home view shows for recent templates.
#include "core/date_time.h"

#include <QString>

namespace formloom {

struct RecentTemplateEntry;

// "Jan 1, 2026  12:05 AM": the time as it was stored (the local time of the opening), on a
// 12-hour clock without a leading zero and with two blanks before the hour.
QString openedLabel(const DateTime& time);

// The file name of the entry's path (after the last slash or backslash), or the entry's
// title when the path ends with a separator or is empty.
QString recentDisplayName(const RecentTemplateEntry& entry);

} // namespace formloom
