/*
 * Checks the sizing helpers of the data viewer. It covers the panel width and table height limits
 * taken from the body size, clamping into those limits, the progress bar's width and percent
 * label, and the creep step that advances the progress animation toward a target.
 */
#include "controllers/data_viewer_layout.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace formloom::data_viewer_layout;

TEST(DataViewerLayout, PanelAndTableSizesStayWithinTheirRanges)
{
    // Bodies of 400, 452 and 0 all give 190, so the panel limit does not drop below 190 however
    // small the body is.
    const struct {
        double body;
        double maxPanel;
    } panels[] = {{400, 190}, {452, 190}, {1000, 420}, {2000, 520}, {0, 190}};
    for (const auto& c : panels)
        EXPECT_DOUBLE_EQ(maxPanelWidth(c.body), c.maxPanel) << c.body;
    // The lower bound of 190 wins over a smaller width, the maximum caps a larger one, and a width
    // between them passes unchanged.
    EXPECT_DOUBLE_EQ(clampPanelWidth(100, 420), 190);
    EXPECT_DOUBLE_EQ(clampPanelWidth(900, 420), 420);
    EXPECT_DOUBLE_EQ(clampPanelWidth(300, 420), 300);

    const struct {
        double body;
        double maxTable;
    } tables[] = {{250, 110}, {200, 110}, {600, 460}};
    for (const auto& c : tables)
        EXPECT_DOUBLE_EQ(maxTableHeight(c.body), c.maxTable) << c.body;
    EXPECT_DOUBLE_EQ(clampTableHeight(50, 460), 110);
    EXPECT_DOUBLE_EQ(clampTableHeight(500, 460), 460);
    // When the maximum is 110 itself, the lower bound and the maximum coincide, so any larger
    // height gives 110.
    EXPECT_DOUBLE_EQ(clampTableHeight(300, 110), 110);
}

TEST(DataViewerLayout, TheProgressBarAndItsText)
{
    EXPECT_DOUBLE_EQ(progressBarWidth(400), 170);
    EXPECT_DOUBLE_EQ(progressBarWidth(1000), 250);
    EXPECT_DOUBLE_EQ(progressBarWidth(2000), 300);
    // Rounds to the nearest whole percent (0.925 gives 93%), caps values above 1 at 100% and shows
    // NaN as 0%.
    EXPECT_EQ(percentText(0.925), QStringLiteral("93%"));
    EXPECT_EQ(percentText(0.08), QStringLiteral("8%"));
    EXPECT_EQ(percentText(1.7), QStringLiteral("100%"));
    EXPECT_EQ(percentText(std::nan("")), QStringLiteral("0%"));
}

TEST(DataViewerLayout, TheCreepSlowsNearItsTargetAndStopsThere)
{
    // The step is 2.5% of the remaining distance: 0.86 − 0.08 = 0.78, so the result is 0.08 +
    // 0.0195 = 0.0995.
    EXPECT_DOUBLE_EQ(creepStep(0.08, 0.86), 0.08 + 0.78 * 0.025);
    // Close to the target the step is at least 0.003, so it may pass the target by less.
    EXPECT_DOUBLE_EQ(creepStep(0.859, 0.86), 0.862);
    // At the target, or past it, the value comes back unchanged, so the creep does not move
    // backwards in these cases.
    EXPECT_DOUBLE_EQ(creepStep(0.86, 0.86), 0.86);
    EXPECT_DOUBLE_EQ(creepStep(0.9, 0.86), 0.9);
}
