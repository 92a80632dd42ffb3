/*
 * Formats the texts the home view shows for recent templates. openedLabel splits the stored
 * microsecond count into calendar date and clock fields using integer arithmetic alone, with no
 * time-zone conversion. recentDisplayName picks the path's file name, or falls back to the title.
 */
#include "screens/shell/app_shell_format.h"

#include "core/path_text.h"
#include "services/template_library_service.h"

#include <QDate>

#include <array>

namespace formloom {

namespace {
constexpr std::int64_t kMicrosPerMinute = 60'000'000;
constexpr std::int64_t kMinutesPerDay = 24 * 60;
// The Julian day number of 1970-01-01, which turns a day count since the epoch into a QDate.
constexpr std::int64_t kJulianDayOfEpoch = 2'440'588;
constexpr std::array<const char*, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
} // namespace

QString openedLabel(const DateTime& time)
{
    // The wall-clock fields of the stored value, whatever frame it was kept in.
    std::int64_t minutes = time.microsecondsSinceEpoch() / kMicrosPerMinute;
    // Rounds toward minus infinity rather than toward zero. For example, -1 µs truncates to minute
    // 0, this step makes it -1, and the day step below then gives day -1 and minute 1439, so the
    // label reads Dec 31, 1969 11:59 PM.
    if (time.microsecondsSinceEpoch() % kMicrosPerMinute < 0)
        --minutes;
    std::int64_t days = minutes / kMinutesPerDay;
    std::int64_t minuteOfDay = minutes % kMinutesPerDay;
    if (minuteOfDay < 0) {
        minuteOfDay += kMinutesPerDay;
        --days;
    }
    const QDate date = QDate::fromJulianDay(days + kJulianDayOfEpoch);
    // A day count beyond QDate's range gives an empty label.
    if (!date.isValid())
        return QString();
    const int hour = static_cast<int>(minuteOfDay / 60);
    const int minute = static_cast<int>(minuteOfDay % 60);
    // Hour 0 shows as 12 AM, 12 as 12 PM, and 13 as 1 PM.
    const int clockHour = hour % 12 == 0 ? 12 : hour % 12;
    return QStringLiteral("%1 %2, %3  %4:%5 %6")
        .arg(QLatin1String(kMonths[static_cast<size_t>(date.month() - 1)]))
        .arg(date.day())
        .arg(date.year(), 4, 10, QLatin1Char('0'))
        .arg(clockHour)
        .arg(minute, 2, 10, QLatin1Char('0'))
        .arg(hour < 12 ? QLatin1String("AM") : QLatin1String("PM"));
}

QString recentDisplayName(const RecentTemplateEntry& entry)
{
    const QString name = fileNameOf(entry.path);
    return name.isEmpty() ? entry.title : name;
}

} // namespace formloom
