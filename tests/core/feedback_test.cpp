/*
 * Tests Feedback and ProgressRange. Feedback keeps progress clamped to the range 0 to 1, and a
 * cancel makes throwIfCanceled throw an OperationCancelledError, which is also a UserError.
 * ProgressRange maps a fraction of one step onto its share of a single shared Feedback, so nested
 * parts and steps all land on the same progress value.
 */
#include "core/feedback.h"
#include "core/progress_range.h"

#include <gtest/gtest.h>

#include <limits>

using namespace formloom;

TEST(Feedback, KeepsProgressInsideZeroToOneAndCancelsForGood)
{
    Feedback feedback;
    EXPECT_EQ(feedback.progress(), 0.0);
    EXPECT_FALSE(feedback.isCanceled());
    EXPECT_NO_THROW(feedback.throwIfCanceled());
    const struct {
        double given;
        double kept;
    } cases[] = {{0.25, 0.25}, {1.5, 1.0}, {-0.5, 0.0}, {std::numeric_limits<double>::quiet_NaN(), 0.0}, {1.0, 1.0}};
    for (const auto& c : cases) {
        feedback.setProgress(c.given);
        EXPECT_EQ(feedback.progress(), c.kept) << c.given;
    }
    feedback.cancel();
    EXPECT_TRUE(feedback.isCanceled());
    try {
        feedback.throwIfCanceled();
        FAIL() << "no failure";
    } catch (const UserError& error) {
        EXPECT_EQ(error.message(), QStringLiteral("The operation was cancelled."));
        // The error is caught as a UserError, yet its dynamic type is OperationCancelledError.
        EXPECT_NE(dynamic_cast<const OperationCancelledError*>(&error), nullptr);
    }
}

TEST(ProgressRange, MapsEachStepIntoItsShareOfTheWhole)
{
    Feedback feedback;
    const ProgressRange whole(&feedback);
    // The part covers 0.5 to 1.0, so a fraction f lands at 0.5 + 0.5f, and 0.5 gives 0.75. Its own
    // first half spans 0.5 to 0.75. step(2, 4) of the whole is 0.5 to 0.75, so 0.5 gives 0.625.
    // step(0, 0) falls back to the whole range.
    const ProgressRange second = whole.part(0.5, 1.0);
    const struct {
        ProgressRange range;
        double fraction;
        double expected;
    } cases[] = {
        {whole, 0.3, 0.3},
        {second, 0.0, 0.5},
        {second, 0.5, 0.75},
        {second.part(0.0, 0.5), 1.0, 0.75},
        {whole.step(2, 4), 0.5, 0.625}, // step 3 of 4
        {whole.step(0, 0), 0.2, 0.2},   // no steps: the whole
    };
    for (const auto& c : cases) {
        c.range.report(c.fraction);
        EXPECT_DOUBLE_EQ(feedback.progress(), c.expected);
    }
    // checkpoint(1, 4) reports a quarter of the second half: 0.5 + 0.5 × 0.25 = 0.625. With a
    // total of 0, checkpoint(3, 0) reports the end of the part, 1.0.
    second.checkpoint(1, 4);
    EXPECT_DOUBLE_EQ(feedback.progress(), 0.625);
    second.checkpoint(3, 0);
    EXPECT_DOUBLE_EQ(feedback.progress(), 1.0);

    feedback.cancel();
    EXPECT_TRUE(second.isCanceled());
    // Once the feedback is cancelled, a checkpoint throws instead of reporting.
    EXPECT_THROW(second.checkpoint(1, 2), OperationCancelledError);
    EXPECT_THROW(whole.throwIfCanceled(), OperationCancelledError);

    // Without feedback nothing is reported or cancelled.
    const ProgressRange none;
    EXPECT_FALSE(none.isCanceled());
    EXPECT_NO_THROW(none.checkpoint(1, 2));
    EXPECT_NO_THROW(none.part(0.1, 0.2).report(0.5));
}
