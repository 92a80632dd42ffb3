/*
 * Checks that DateTime::parse accepts the ISO 8601 forms listed and writes each back through
 * toIso8601. It also checks that parse turns other texts down, and that nowUtc and nowLocal differ
 * in whether they carry a zone.
 */
#include "core/date_time.h"

#include <gtest/gtest.h>

using namespace formloom;

TEST(DateTime, ParsesIsoFormsAndWritesThemBack)
{
    const struct {
        const char* in;
        // Parsed values written back. The cases show the rules. Fractions keep six digits and cut
        // the rest without rounding, so .1234567 becomes .123456. Offsets are moved to UTC: 00:30
        // at -01:30 becomes 02:00Z. Out-of-range months and days roll forward: month 13 of 2024 is
        // January 2025, and 30 February 2024 is 1 March. Years outside 0000 to 9999 are written
        // signed with six digits. A text without a zone is written without Z.
        const char* out;
    } cases[] = {
        {"2024-05-01", "2024-05-01T00:00:00.000"},
        {"2024-05-01T10:20:30Z", "2024-05-01T10:20:30.000Z"},
        {"2024-05-01T10:20:30.123Z", "2024-05-01T10:20:30.123Z"},
        {"2024-05-01T10:20:30.123456Z", "2024-05-01T10:20:30.123456Z"},
        {"2024-05-01T10:20:30.1234567Z", "2024-05-01T10:20:30.123456Z"},
        {"2024-05-01T10:20:30.5", "2024-05-01T10:20:30.500"},
        {"2024-05-01 10:20", "2024-05-01T10:20:00.000"},
        {"20240501T102030", "2024-05-01T10:20:30.000"},
        {"2024-05-01T10:20:30+02:00", "2024-05-01T08:20:30.000Z"},
        {"2024-05-01T00:30:00-0130", "2024-05-01T02:00:00.000Z"},
        {"2024-05-01T10:20:30z", "2024-05-01T10:20:30.000Z"},
        {"2024-13-01", "2025-01-01T00:00:00.000"},
        {"2024-02-30", "2024-03-01T00:00:00.000"},
        {"+012345-01-01T00:00:00Z", "+012345-01-01T00:00:00.000Z"},
        {"-0001-12-31T00:00:00Z", "-000001-12-31T00:00:00.000Z"},
        {"1969-12-31T23:59:59.999999Z", "1969-12-31T23:59:59.999999Z"},
    };
    for (const auto& c : cases) {
        const auto parsed = DateTime::parse(QString::fromUtf8(c.in));
        ASSERT_TRUE(parsed.has_value()) << c.in;
        EXPECT_EQ(parsed->toIso8601().toStdString(), c.out) << c.in;
    }
}

TEST(DateTime, RejectsTextsOfOtherForms)
{
    // Rejected forms include a one-digit month or hour, a T with nothing after it, a space before
    // the offset, and a seven-digit year without a sign.
    for (const char* text : {"", "2024", "2024-5-1", "yesterday", "2024-05-01T", "2024-05-01T1:00", "2024-05-01X10:00",
                             "2024-05-01T10:00:00 +2", "9999999-01-01"})
        EXPECT_FALSE(DateTime::parse(QString::fromUtf8(text)).has_value()) << text;
}

TEST(DateTime, NowIsUtcAndLocalIsKeptWithoutZone)
{
    EXPECT_TRUE(DateTime::nowUtc().isUtc());
    EXPECT_FALSE(DateTime::nowLocal().isUtc());
    // A local time is written with no zone suffix at all.
    EXPECT_FALSE(DateTime::nowLocal().toIso8601().endsWith(QLatin1Char('Z')));
}
