/*
 * These tests pin down the home view's pure layout and formatting helpers. homeMetrics turns a
 * window size into sizes, and the test data shows each one as a share of the width or height held
 * between a lower and an upper bound. homeGeometry places the sidebar, header, cards and panels
 * using those same metrics. The remaining tests cover the recent list's column split and two
 * helpers that format a recent entry's opening time and its display name.
 */
#include "screens/shell/app_shell_format.h"
#include "screens/shell/app_shell_layout.h"
#include "services/template_library_service.h"

#include <gtest/gtest.h>

using namespace formloom;

TEST(HomeLayout, WidthRulesAtThreeWidths)
{
    struct Case {
        double w;
        double sidebar, info, margin, gap, product, program, edition;
    };
    // The three widths hit every lower bound, the middle of each band and every upper bound. At
    // 1440 each value is a plain share of the width: 256.32 is 0.178 × 1440 and 25.92 is 0.018 ×
    // 1440.
    const Case cases[] = {
        // 0.132 W = 132 is raised to 194, and so on: every clamp's lower bound.
        {1000, 194, 238, 22, 14, 30, 23, 12.5},
        // Inside every band but the sidebar's (0.132 W = 190.08 is still raised to 194).
        {1440, 194, 256.32, 25.92, 15.84, 31.68, 24.48, 12.96},
        // Every upper bound.
        {2000, 232, 286, 32, 20, 39, 31, 16},
    };
    for (const Case& c : cases) {
        const HomeMetrics m = homeMetrics(QSizeF(c.w, 900));
        EXPECT_DOUBLE_EQ(m.sidebarWidth, c.sidebar) << c.w;
        EXPECT_DOUBLE_EQ(m.infoPanelWidth, c.info) << c.w;
        EXPECT_DOUBLE_EQ(m.outerMargin, c.margin) << c.w;
        // The bottom margin and the mark gap are not tabled; they are checked as three quarters of
        // the outer margin and of the gap.
        EXPECT_DOUBLE_EQ(m.bottomMargin, 0.75 * c.margin) << c.w;
        EXPECT_DOUBLE_EQ(m.gap, c.gap) << c.w;
        EXPECT_DOUBLE_EQ(m.markGap, 0.75 * c.gap) << c.w;
        EXPECT_DOUBLE_EQ(m.productNameSize, c.product) << c.w;
        EXPECT_DOUBLE_EQ(m.programNameSize, c.program) << c.w;
        EXPECT_DOUBLE_EQ(m.editionLineSize, c.edition) << c.w;
    }
}

TEST(HomeLayout, HeightRulesAtThreeHeights)
{
    struct Case {
        double h;
        double header, cards, mark;
    };
    // At 900 the header is 0.19 × 900 = 171, and the mark is 0.62 × 171 = 106.02. At 1200 the mark
    // follows the clamped header: 0.62 × 194 = 120.28.
    const Case cases[] = {
        {600, 150, 154, 93},       // both lower bounds; the mark 0.62 × 150
        {900, 171, 160.2, 106.02}, // plain shares of H
        {1200, 194, 190, 120.28},  // both upper bounds
    };
    for (const Case& c : cases) {
        const HomeMetrics m = homeMetrics(QSizeF(1440, c.h));
        EXPECT_DOUBLE_EQ(m.headerHeight, c.header) << c.h;
        // The card row and the mark are products of doubles, so they are compared within a
        // tolerance rather than exactly.
        EXPECT_NEAR(m.cardRowHeight, c.cards, 1e-9) << c.h;
        EXPECT_NEAR(m.markSide, c.mark, 1e-9) << c.h;
    }
}

TEST(HomeLayout, PartsFitTogetherAtEveryWindowSize)
{
    // The nine sizes pair every width regime with every height regime, so the geometry is checked
    // with each clamp active.
    for (const double w : {1000.0, 1440.0, 2000.0}) {
        for (const double h : {600.0, 900.0, 1200.0}) {
            const QSizeF size(w, h);
            const HomeMetrics m = homeMetrics(size);
            const HomeGeometry g = homeGeometry(size);
            // The size label is streamed into every failure message so a mismatch names the window
            // size it came from.
            const std::string where = std::to_string(int(w)) + "x" + std::to_string(int(h));
            EXPECT_DOUBLE_EQ(g.sidebar.width(), m.sidebarWidth) << where;
            EXPECT_DOUBLE_EQ(g.sidebar.height(), h) << where;
            EXPECT_DOUBLE_EQ(g.content.left(), m.sidebarWidth) << where;
            EXPECT_DOUBLE_EQ(g.content.right(), w) << where;
            // Header inside the outer margin; the mark square centred in its height.
            EXPECT_DOUBLE_EQ(g.header.left(), m.sidebarWidth + m.outerMargin) << where;
            EXPECT_DOUBLE_EQ(g.header.top(), m.outerMargin) << where;
            EXPECT_DOUBLE_EQ(g.header.height(), m.headerHeight) << where;
            EXPECT_DOUBLE_EQ(g.mark.width(), m.markSide) << where;
            EXPECT_DOUBLE_EQ(g.mark.center().y(), g.header.center().y()) << where;
            EXPECT_DOUBLE_EQ(g.headerText.left(), g.mark.right() + m.markGap) << where;
            // Three equal cards with gaps d, the recent panel a gap below, the information
            // panel a gap to the right, ending at the outer and bottom margins.
            for (int i = 0; i < 3; ++i) {
                EXPECT_DOUBLE_EQ(g.cards[i].width(), g.cards[0].width()) << where;
                EXPECT_DOUBLE_EQ(g.cards[i].height(), m.cardRowHeight) << where;
                EXPECT_DOUBLE_EQ(g.cards[i].top(), g.header.bottom()) << where;
            }
            // Card and panel edges come from sums of fractional sizes, so they match only within
            // 1e-9.
            EXPECT_NEAR(g.cards[1].left() - g.cards[0].right(), m.gap, 1e-9) << where;
            EXPECT_NEAR(g.cards[2].right(), g.recentPanel.right(), 1e-9) << where;
            EXPECT_NEAR(g.recentPanel.top() - g.cards[0].bottom(), m.gap, 1e-9) << where;
            EXPECT_NEAR(g.recentPanel.bottom(), h - m.bottomMargin, 1e-9) << where;
            EXPECT_NEAR(g.infoPanel.left() - g.recentPanel.right(), m.gap, 1e-9) << where;
            EXPECT_DOUBLE_EQ(g.infoPanel.width(), m.infoPanelWidth) << where;
            EXPECT_NEAR(g.infoPanel.right(), w - m.outerMargin, 1e-9) << where;
            EXPECT_DOUBLE_EQ(g.infoPanel.top(), g.header.bottom()) << where;
            EXPECT_NEAR(g.infoPanel.bottom(), h - m.bottomMargin, 1e-9) << where;
            // The dotted world: from 0.2 W into the area to 8 from its right and top, 1.12 e high.
            EXPECT_DOUBLE_EQ(g.dottedWorld.left(), m.sidebarWidth + 0.2 * w) << where;
            // The dotted world's right and top insets are a fixed 8 pixels, not shares of the
            // window.
            EXPECT_DOUBLE_EQ(g.dottedWorld.right(), w - 8) << where;
            EXPECT_DOUBLE_EQ(g.dottedWorld.top(), 8) << where;
            EXPECT_DOUBLE_EQ(g.dottedWorld.height(), 1.12 * m.headerHeight) << where;
        }
    }
}

TEST(HomeLayout, TinyWindowsGiveNoNegativeSizes)
{
    // At 300 by 200 the sidebar's lower bound of 194 plus the margins already exceed the width.
    // The geometry must clamp rather than produce negative sizes.
    const HomeGeometry g = homeGeometry(QSizeF(300, 200));
    for (const QRectF& r : {g.content, g.header, g.headerText, g.cards[0], g.recentPanel, g.infoPanel, g.dottedWorld}) {
        EXPECT_GE(r.width(), 0);
        EXPECT_GE(r.height(), 0);
    }
}

TEST(HomeLayout, RecentColumnsStandFourToTwoToFive)
{
    // The total is 36 + 3 × 12 + 1100, so 1100 remains after the fixed 36 and three gaps of 12.
    // Split 4 : 2 : 5 over 11 parts, that gives 100 per part: 400, 200 and 500.
    const std::array<double, 3> w = recentColumnWidths(36 + 3 * 12 + 1100, 36, 12);
    EXPECT_DOUBLE_EQ(w[0], 400);
    EXPECT_DOUBLE_EQ(w[1], 200);
    EXPECT_DOUBLE_EQ(w[2], 500);
    // A total of 20 cannot even cover the fixed 36, so the three widths are only expected to sum
    // to zero.
    const std::array<double, 3> none = recentColumnWidths(20, 36, 12);
    EXPECT_EQ(none[0] + none[1] + none[2], 0);
}

TEST(OpenedLabel, TwelveHourClockWithoutLeadingZeros)
{
    const struct {
        const char* stored;
        const char* label;
    } cases[] = {
        {"2026-01-01T00:05:00.000", "Jan 1, 2026  12:05 AM"},
        {"2026-01-01T12:30:00.000", "Jan 1, 2026  12:30 PM"},
        {"2026-01-01T13:00:00.000", "Jan 1, 2026  1:00 PM"},
        {"2026-01-01T09:07:00.000", "Jan 1, 2026  9:07 AM"},
        {"2025-12-31T23:59:59.999", "Dec 31, 2025  11:59 PM"},
        {"2024-02-29T11:00:00.000", "Feb 29, 2024  11:00 AM"},
        // A UTC time is shown as stored, not moved into another zone.
        {"2025-07-04T18:45:00.000Z", "Jul 4, 2025  6:45 PM"},
        // Before 1970 the day and time still come out right.
        {"1969-12-31T23:30:00.000", "Dec 31, 1969  11:30 PM"},
    };
    // The parse result is dereferenced directly, so every stored string in the table must be one
    // that parses.
    for (const auto& c : cases)
        EXPECT_EQ(openedLabel(*DateTime::parse(QString::fromLatin1(c.stored))), QString::fromLatin1(c.label))
            << c.stored;
}

TEST(RecentDisplayName, FileNameAfterTheLastSeparatorElseTheTitle)
{
    const struct {
        const char* path;
        const char* name;
    } cases[] = {
        {"/home/ana/Tree Survey.kvf", "Tree Survey.kvf"},
        {"C:\\Users\\ana\\Roads.kvf", "Roads.kvf"},
        {"C:\\Users/ana\\mixed/Last.kvf", "Last.kvf"},
        {"plain.kvf", "plain.kvf"},
        {"/srv/projects/water/", "Water Points"},
        {"D:\\surveys\\", "Water Points"},
        {"", "Water Points"},
    };
    for (const auto& c : cases) {
        // The entry holds a path, a title and an empty time. A path that is empty or ends in a
        // separator yields no file name, so the title is shown instead.
        const RecentTemplateEntry entry{QString::fromUtf8(c.path), QStringLiteral("Water Points"), DateTime()};
        EXPECT_EQ(recentDisplayName(entry), QString::fromUtf8(c.name)) << c.path;
    }
}
