/*
 * Tests runScreenJob, which runs a job's work with a Feedback and then calls the ended, succeeded
 * or failed steps of a ScreenJobSteps. Seen turns each step into a line of text, so one list
 * comparison checks which steps ran and in what order. The first test covers a value and a thrown
 * error on a screen that stays shown. The other two run a job that waits for cancellation: hiding
 * the screen's window must leave only "ended", and destroying the screen must run no step at all.
 */
#include "screens/screen_job.h"

#include "support/wait_until.h"

#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <stdexcept>

using namespace formloom;
using formloom::test::waitUntil;

namespace {

// What the steps of one job saw, in order.
struct Seen {
    QStringList steps;
    ScreenJobSteps<int> record()
    {
        // The steps capture this, so a Seen must stay alive until the job's steps have run; each
        // test keeps it in scope past its wait.
        return {.ended = [this] { steps << QStringLiteral("ended"); },
                .succeeded = [this](int result) { steps << QStringLiteral("succeeded %1").arg(result); },
                .failed =
                    [this](const std::exception& failure) {
                        steps << QStringLiteral("failed ") + QString::fromUtf8(failure.what());
                    }};
    }
};

// A job that runs until it is cancelled (or gives up after a long while) and tells whether
// the cancel reached it.
auto untilCancelled(std::shared_ptr<std::atomic<bool>> sawCancel)
{
    // If the wait gives up without a cancel, sawCancel records false, and the tests' checks on it
    // fail.
    return [sawCancel](Feedback& feedback) -> int {
        (void)waitUntil([&] { return feedback.isCanceled(); });
        *sawCancel = feedback.isCanceled();
        // Throws once cancelled, so a cancelled job ends as a failure and not as a success worth
        // showing.
        feedback.throwIfCanceled();
        return 0;
    };
}

} // namespace

TEST(ScreenJob, ShowsTheOutcomeOnTheScreensThreadWhileTheScreenIsShown)
{
    QWidget screen;
    screen.show();
    // Each case pairs the work with the exact steps expected: "ended" first, then the outcome.
    const struct {
        std::function<int(Feedback&)> work;
        QStringList expected;
    } cases[] = {
        {[](Feedback&) { return 42; }, {QStringLiteral("ended"), QStringLiteral("succeeded 42")}},
        {[](Feedback&) -> int { throw std::runtime_error("no luck"); },
         {QStringLiteral("ended"), QStringLiteral("failed no luck")}},
    };
    for (const auto& c : cases) {
        Seen seen;
        runScreenJob(
            &screen, [&screen] { return screen.isVisible(); }, c.work, seen.record());
        // This waits only for the first step, so the comparison below needs the outcome to be
        // recorded in the same turn as "ended".
        ASSERT_TRUE(QTest::qWaitFor([&] { return !seen.steps.isEmpty(); }, 10000));
        EXPECT_EQ(seen.steps, c.expected);
    }
    // The job's watch goes once the job is over.
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen.children().isEmpty(); }, 2000));
}

TEST(ScreenJob, HidingTheScreenCancelsTheJobAndShowsNothingButItsEnd)
{
    QWidget window;
    // The screen is a child of the window, so hiding the window makes screen->isVisible() false
    // even though the screen itself is never hidden.
    auto* screen = new QWidget(&window);
    window.show();
    auto sawCancel = std::make_shared<std::atomic<bool>>(false);
    Seen seen;
    runScreenJob(
        screen, [screen] { return screen->isVisible(); }, untilCancelled(sawCancel), seen.record());
    // The window that holds the screen goes away.
    window.hide();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !seen.steps.isEmpty(); }, 30000));
    EXPECT_TRUE(*sawCancel);
    // The job was cancelled, so its failure is not shown; only its end is.
    EXPECT_EQ(seen.steps, QStringList{QStringLiteral("ended")});
}

TEST(ScreenJob, DestroyingTheScreenCancelsTheJobAndRunsNoStep)
{
    auto sawCancel = std::make_shared<std::atomic<bool>>(false);
    auto ran = std::make_shared<bool>(false);
    {
        QWidget screen;
        screen.show();
        // The visibility check is always true, so only the destruction at the end of this block
        // can cancel the job.
        runScreenJob(&screen, [] { return true; }, untilCancelled(sawCancel),
                     {.ended = [ran] { *ran = true; },
                      .succeeded = [ran](int) { *ran = true; },
                      .failed = [ran](const std::exception&) { *ran = true; }});
    }
    // The work seeing the cancel shows that destroying the screen cancelled the job.
    ASSERT_TRUE(waitUntil([&] { return sawCancel->load(); }));
    // A short extra wait gives any queued step time to run before the check that none did.
    QTest::qWait(50);
    EXPECT_FALSE(*ran);
}
