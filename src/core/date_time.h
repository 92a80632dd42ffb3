#pragma once
// A point in time with microsecond precision, in UTC or as a local wall-clock time kept
// exactly as written (no time-zone conversion), with ISO-8601 text forms.
#include <QString>
#include <QStringView>

#include <cstdint>
#include <optional>

namespace formloom {

class DateTime {
public:
    // Midnight, 1 January 1970, UTC.
    DateTime() = default;

    // From microseconds since 1970-01-01T00:00:00 in the chosen frame.
    static DateTime fromMicroseconds(std::int64_t microseconds, bool isUtc);

    // The current time in UTC.
    static DateTime nowUtc();
    // The current local wall-clock time.
    static DateTime nowLocal();

    // Parses a date or date-time: "2024-05-01", "2024-05-01T10:20:30.123456Z",
    // "20240501 102030", "2024-05-01T10:20+02:00". A zone makes it UTC; without one it
    // is local. Out-of-range fields roll over (month 13 is January of the next year).
    // Empty when the text is not of that form or lies beyond 100,000,000 days from 1970.
    static std::optional<DateTime> parse(QStringView text);

    // "YYYY-MM-DDTHH:MM:SS.mmm", three more digits when the microseconds are not zero,
    // "Z" for UTC; years outside 0..9999 with a sign and six digits.
    QString toIso8601() const;

    std::int64_t microsecondsSinceEpoch() const { return micros_; }
    bool isUtc() const { return utc_; }

    friend bool operator==(const DateTime&, const DateTime&) = default;

private:
    std::int64_t micros_ = 0;
    bool utc_ = true;
};

} // namespace formloom
