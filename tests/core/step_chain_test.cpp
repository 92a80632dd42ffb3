/*
 * Tests StepChain, which runs appended steps one at a time in order. Each step gets a Finish
 * callback, and calling it with nullopt means success while calling it with a message means
 * failure. The chain then calls that step's outcome callback, if any, and starts the next step. A
 * failure does not stop later steps, a second finish is ignored, and finishing after the chain is
 * destroyed starts nothing.
 */
#include "core/step_chain.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace formloom;

namespace {

// Steps that note when they start and wait for the test to finish them.
struct ManualSteps {
    std::vector<std::string> events;
    std::vector<StepChain::Finish> running;

    StepChain::Step step(std::string name)
    {
        // The step only records its start and keeps finish, so the test decides when and how it
        // ends.
        return [this, name](StepChain::Finish finish) {
            events.push_back("start " + name);
            running.push_back(std::move(finish));
        };
    }
    StepChain::Finish noteOutcome(std::string name)
    {
        return [this, name](const StepChain::Outcome& outcome) {
            // An empty outcome means success, and a held string is the failure message.
            events.push_back(name + (outcome ? " failed: " + outcome->toStdString() : " done"));
        };
    }
};

} // namespace

TEST(StepChain, RunsStepsOneAtATimeInOrderAndAFailureFailsAlone)
{
    ManualSteps steps;
    StepChain chain;
    EXPECT_TRUE(chain.idle());
    // Appending to an idle chain starts the step at once, while later appends wait their turn.
    chain.append(steps.step("a"), steps.noteOutcome("a"));
    chain.append(steps.step("b"), steps.noteOutcome("b"));
    chain.append(steps.step("c"), steps.noteOutcome("c"));
    EXPECT_EQ(steps.events, (std::vector<std::string>{"start a"}));
    EXPECT_FALSE(chain.idle());

    // "a" fails, yet "b" still starts right after a's outcome is noted.
    steps.running[0](QStringLiteral("host refused"));
    steps.running[0](std::nullopt); // a second finish is ignored
    EXPECT_EQ(steps.events, (std::vector<std::string>{"start a", "a failed: host refused", "start b"}));
    steps.running[1](std::nullopt);
    steps.running[2](std::nullopt);
    EXPECT_EQ(steps.events, (std::vector<std::string>{"start a", "a failed: host refused", "start b", "b done",
                                                      "start c", "c done"}));
    EXPECT_TRUE(chain.idle());
}

TEST(StepChain, StepsThatFinishAtOnceRunInOrderAndAChainGoneStartsNothing)
{
    std::vector<int> order;
    StepChain chain;
    for (int i = 0; i < 3; ++i) {
        // These steps finish inside their own start and have no outcome callback, yet each starts
        // only after the one before it.
        chain.append([&order, i](StepChain::Finish finish) {
            order.push_back(i);
            finish(std::nullopt);
        });
    }
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
    EXPECT_TRUE(chain.idle());

    ManualSteps steps;
    auto doomed = std::make_unique<StepChain>();
    doomed->append(steps.step("a"), steps.noteOutcome("a"));
    doomed->append(steps.step("b"), steps.noteOutcome("b"));
    // The chain is destroyed while "a" is still running.
    doomed.reset();
    // Finishing "a" afterwards neither notes its outcome nor starts "b".
    steps.running[0](std::nullopt);
    EXPECT_EQ(steps.events, (std::vector<std::string>{"start a"}));
}
