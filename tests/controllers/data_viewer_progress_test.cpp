/*
 * Drives DataViewerProgress through a manual timer factory and fires each pending timer by hand.
 * This checks the 90 ms creep, the 700 ms hold after finish, and what fail does. The Rig lambdas
 * let a test switch whether the screen counts as shown and count the change callbacks. The
 * expected tick values agree with a step of 2.5% of the remaining distance, never less than 0.003.
 */
#include "controllers/data_viewer_progress.h"

#include "support/manual_timer.h"

#include <gtest/gtest.h>

using namespace formloom;
using formloom::test::ManualTimers;

namespace {

struct Rig {
    ManualTimers timers;
    bool shown = true;
    int changes = 0;
    // Declared last, so timers, shown and changes are already constructed when its constructor
    // captures them.
    DataViewerProgress progress{[this] { return shown; }, [this] { ++changes; }, timers.factory()};
};

} // namespace

TEST(DataViewerProgress, CreepsEvery90MsTowardsItsTargetUntilCancelled)
{
    Rig rig;
    rig.progress.start(QStringLiteral("Decoding"), 0.08);
    rig.progress.runIndeterminate(0.0855);
    ASSERT_NE(rig.timers.pending(), nullptr);
    EXPECT_EQ(rig.timers.pending()->delayMs, 90);
    // From 0.08 toward 0.0855 the proportional step is tiny, so the 0.003 minimum applies and the
    // value becomes 0.083.
    rig.timers.pending()->fire();
    EXPECT_DOUBLE_EQ(*rig.progress.value(), 0.083);
    rig.timers.pending()->fire();
    // The second tick lands on 0.086, already past 0.0855; the third tick leaves it there.
    rig.timers.pending()->fire();
    // Past the target it keeps ticking without moving.
    EXPECT_NEAR(*rig.progress.value(), 0.086, 1e-12);
    EXPECT_TRUE(rig.progress.isCreeping());
    EXPECT_EQ(*rig.progress.label(), QStringLiteral("Decoding"));
    // A hidden screen's creep moves nothing.
    rig.shown = false;
    const int changes = rig.changes;
    rig.timers.pending()->fire();
    EXPECT_EQ(rig.changes, changes);
    rig.shown = true;
    // Starting a new run stops the creep from the earlier runIndeterminate.
    rig.progress.start(QStringLiteral("Other"), 0.5);
    EXPECT_FALSE(rig.progress.isCreeping());
}

TEST(DataViewerProgress, AFinishHoldsAHundredPercentFor700MsThenHidesTheBar)
{
    Rig rig;
    // A start fraction above 1 is clamped to 1.0.
    rig.progress.start(QStringLiteral("Decoding"), 2.0);
    EXPECT_DOUBLE_EQ(*rig.progress.value(), 1.0);
    rig.progress.runIndeterminate(0.86);
    bool then = false;
    // finish replaces the creep with a single 700 ms timer and shows 100% with the new label at
    // once. The callback runs only when that timer fires, together with clearing the value and
    // label.
    rig.progress.finish(QStringLiteral("Opened"), [&then] { then = true; });
    ASSERT_NE(rig.timers.pending(), nullptr);
    EXPECT_EQ(rig.timers.pending()->delayMs, 700);
    EXPECT_DOUBLE_EQ(*rig.progress.value(), 1.0);
    EXPECT_EQ(*rig.progress.label(), QStringLiteral("Opened"));
    EXPECT_FALSE(then);
    rig.timers.pending()->fire();
    EXPECT_FALSE(rig.progress.value());
    EXPECT_FALSE(rig.progress.label());
    EXPECT_TRUE(then);
    EXPECT_EQ(rig.timers.pendingCount(), 0);
}

TEST(DataViewerProgress, AFailureHidesTheBarOnlyWhileShown)
{
    Rig rig;
    rig.progress.start(QStringLiteral("Writing"), 0.9);
    rig.progress.runIndeterminate(0.95);
    rig.shown = false;
    // While hidden, fail stops the creep but keeps the bar at 0.9, and set(0.2) does not move it
    // either.
    rig.progress.fail();
    EXPECT_FALSE(rig.progress.isCreeping());
    EXPECT_TRUE(rig.progress.value());
    rig.progress.set(0.2);
    EXPECT_DOUBLE_EQ(*rig.progress.value(), 0.9);
    rig.shown = true;
    // Once the screen is shown again, fail clears the value, hiding the bar.
    rig.progress.fail();
    EXPECT_FALSE(rig.progress.value());
}
