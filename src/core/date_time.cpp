/*
 * Converts between DateTime's microsecond count and calendar fields with integer-only calendar
 * arithmetic, in both directions. parse matches the text against one pattern, turns its fields
 * into a day count through daysFromCivil plus linear time of day, and bounds the result. toIso8601
 * splits the count with floorDiv into whole days and a time of day, and names the day through
 * civilFromDays.
 */
#include "core/date_time.h"

#include <QDateTime>
#include <QRegularExpression>

#include <chrono>

namespace formloom {

namespace {

constexpr std::int64_t kMicrosPerSecond = 1'000'000;
constexpr std::int64_t kMicrosPerDay = 86'400 * kMicrosPerSecond;
// About 273,790 years either side of 1970; in this file only parse checks it.
constexpr std::int64_t kMaxDays = 100'000'000;

// Days since 1970-01-01 of a proleptic Gregorian date (month 1..12).
std::int64_t daysFromCivil(std::int64_t y, std::int64_t m, std::int64_t d)
{
    // January and February count as months 11 and 12 of the year before, so a leap day falls last
    // in its year; traced through, daysFromCivil(1970, 1, 1) works out to exactly 0.
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    // Day of the year counted from 1 March; (153*mp+2)/5 sums the alternating month lengths, so
    // January (mp 10) starts at day 306.
    const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // An era is 400 years of 146097 days; 719468 moves the origin from 1 March of year 0 to
    // 1970-01-01.
    return era * 146097 + doe - 719468;
}

struct Civil {
    std::int64_t year;
    int month;
    int day;
};

Civil civilFromDays(std::int64_t z)
{
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t doe = z - era * 146097;
    // Strips the leap days before dividing by 365, so the last day of a leap year stays in its own
    // year.
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t y = yoe + era * 400;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    const int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    const int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // Months 1 and 2 belong to the calendar year after the March-based one.
    return {y + (m <= 2), m, d};
}

std::int64_t floorDiv(std::int64_t a, std::int64_t b)
{
    std::int64_t q = a / b;
    // Rounds toward minus infinity where / rounds toward zero: floorDiv(-1, 12) is -1, not 0.
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

void appendPadded(QString& out, std::int64_t value, int width)
{
    // The width is a minimum and longer numbers are not cut; callers pass only non-negative
    // values.
    out += QString::number(value).rightJustified(width, QLatin1Char('0'));
}

} // namespace

DateTime DateTime::fromMicroseconds(std::int64_t microseconds, bool isUtc)
{
    DateTime t;
    t.micros_ = microseconds;
    t.utc_ = isUtc;
    return t;
}

DateTime DateTime::nowUtc()
{
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    return fromMicroseconds(std::chrono::duration_cast<std::chrono::microseconds>(now).count(), true);
}

DateTime DateTime::nowLocal()
{
    DateTime t = nowUtc();
    // The zone offset in force right now is added, so the stored count reads as local wall-clock
    // time.
    const qint64 offsetSeconds = QDateTime::currentDateTime().offsetFromUtc();
    t.micros_ += offsetSeconds * kMicrosPerSecond;
    t.utc_ = false;
    return t;
}

std::optional<DateTime> DateTime::parse(QStringView text)
{
    static const QRegularExpression pattern(
        QStringLiteral("^([+-]?[0-9]{4,6})-?([0-9][0-9])-?([0-9][0-9])"
                       "(?:[ T]([0-9][0-9])(?::?([0-9][0-9])(?::?([0-9][0-9])(?:[.,]([0-9]+))?)?)?"
                       "( ?[zZ]| ?([-+])([0-9][0-9])(?::?([0-9][0-9]))?)?)?\\s*$"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;

    auto number = [&](int group) -> std::int64_t {
        const QStringView captured = match.capturedView(group);
        // Optional groups that did not match count as 0, so a date alone gives midnight.
        return captured.isEmpty() ? 0 : captured.toLongLong();
    };
    const std::int64_t year = number(1);
    const std::int64_t month = number(2);
    const std::int64_t day = number(3);
    const std::int64_t hour = number(4);
    std::int64_t minute = number(5);
    const std::int64_t second = number(6);

    // Fraction: the first six digits, further digits dropped.
    std::int64_t fraction = 0;
    const QStringView fractionText = match.capturedView(7);
    // Short fractions are padded on the right: ".5" gives 500000 microseconds.
    for (int i = 0; i < 6; ++i)
        fraction = fraction * 10 + (i < fractionText.size() ? fractionText[i].unicode() - '0' : 0);

    bool utc = false;
    // Group 8 is the whole zone and group 9 its sign, present only for a numeric offset. "Z" marks
    // UTC with no shift, while "+02:00" subtracts 120 minutes, so 10:20 becomes 08:20.
    if (match.hasCaptured(8)) {
        utc = true;
        if (match.hasCaptured(9)) {
            const std::int64_t sign = match.capturedView(9) == QLatin1String("-") ? -1 : 1;
            minute -= sign * (number(10) * 60 + number(11));
        }
    }

    // Roll the month over into years, then everything else linearly.
    const std::int64_t yearsCarry = floorDiv(month - 1, 12);
    // Month 13 carries 1 year and becomes 1; month 0 carries -1 and becomes 12 of the year before.
    // Days overflow linearly, so 1 February can be written as day 32 of January.
    const std::int64_t monthInYear = month - 1 - yearsCarry * 12 + 1;
    const std::int64_t days = daysFromCivil(year + yearsCarry, monthInYear, 1) + (day - 1);
    // Bounds the day count first so the multiplication below cannot overflow; the exact limit is
    // then checked on the total.
    if (days > kMaxDays + 1 || days < -kMaxDays - 1)
        return std::nullopt;
    const std::int64_t micros =
        days * kMicrosPerDay + ((hour * 60 + minute) * 60 + second) * kMicrosPerSecond + fraction;
    if (micros > kMaxDays * kMicrosPerDay || micros < -kMaxDays * kMicrosPerDay)
        return std::nullopt;
    return fromMicroseconds(micros, utc);
}

QString DateTime::toIso8601() const
{
    // With micros_ at -1 this gives day -1 and 86399999999 left over, which prints as
    // 1969-12-31T23:59:59.999999.
    const std::int64_t days = floorDiv(micros_, kMicrosPerDay);
    std::int64_t rest = micros_ - days * kMicrosPerDay;
    const Civil civil = civilFromDays(days);
    const std::int64_t hour = rest / (3600 * kMicrosPerSecond);
    rest -= hour * 3600 * kMicrosPerSecond;
    const std::int64_t minute = rest / (60 * kMicrosPerSecond);
    rest -= minute * 60 * kMicrosPerSecond;
    const std::int64_t second = rest / kMicrosPerSecond;
    rest -= second * kMicrosPerSecond;
    const std::int64_t millis = rest / 1000;
    const std::int64_t micros = rest % 1000;

    QString out;
    out.reserve(30);
    // Years 0..9999 print as four unsigned digits; all others take a sign and at least six digits.
    if (civil.year >= 0 && civil.year <= 9999) {
        appendPadded(out, civil.year, 4);
    } else {
        out += civil.year < 0 ? QLatin1Char('-') : QLatin1Char('+');
        appendPadded(out, civil.year < 0 ? -civil.year : civil.year, 6);
    }
    out += QLatin1Char('-');
    appendPadded(out, civil.month, 2);
    out += QLatin1Char('-');
    appendPadded(out, civil.day, 2);
    out += QLatin1Char('T');
    appendPadded(out, hour, 2);
    out += QLatin1Char(':');
    appendPadded(out, minute, 2);
    out += QLatin1Char(':');
    appendPadded(out, second, 2);
    out += QLatin1Char('.');
    appendPadded(out, millis, 3);
    if (micros != 0)
        appendPadded(out, micros, 3);
    if (utc_)
        out += QLatin1Char('Z');
    return out;
}

} // namespace formloom
