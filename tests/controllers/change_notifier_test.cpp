/*
 * Checks the ChangeNotifier subscription contract. Listeners run in subscription order for as long
 * as their Subscription handle lives, and a handle stops its listener when it is destroyed, when
 * cancel() is called, or when another handle is assigned over it. The second test changes the
 * listener list from inside notify(): cancellations take effect at once, while additions wait for
 * the next notification. The third test lets a handle outlive its notifier; the handle then
 * reports inactive and can still be cancelled.
 */
#include "controllers/change_notifier.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace formloom;

TEST(ChangeNotifier, CallsSubscribersInOrderWhileTheirHandlesLive)
{
    ChangeNotifier notifier;
    std::string calls;
    ChangeNotifier::Subscription a = notifier.subscribe([&] { calls += 'a'; });
    // b is kept on the heap so that reset() below can destroy the handle partway through the test,
    // which unsubscribes it just as cancel() does.
    auto b = std::make_unique<ChangeNotifier::Subscription>(notifier.subscribe([&] { calls += 'b'; }));
    ChangeNotifier::Subscription c = notifier.subscribe([&] { calls += 'c'; });
    notifier.notify();
    EXPECT_EQ(calls, "abc");

    b.reset(); // the view that held it is gone
    c.cancel();
    // A second cancel does nothing more; the listener count below stays at 1, with only a left.
    c.cancel();
    EXPECT_FALSE(c.isActive());
    notifier.notify();
    EXPECT_EQ(calls, "abca");
    EXPECT_EQ(notifier.listenerCount(), 1u);

    // Moving hands the subscription over; assigning over a live one cancels that one.
    ChangeNotifier::Subscription moved = std::move(a);
    EXPECT_TRUE(moved.isActive());
    ChangeNotifier::Subscription other = notifier.subscribe([&] { calls += 'x'; });
    // The assignment drops other's 'x' listener, so the next notify adds a single 'a' and the
    // count stays 1.
    other = std::move(moved);
    notifier.notify();
    EXPECT_EQ(calls, "abcaa");
    EXPECT_EQ(notifier.listenerCount(), 1u);
}

TEST(ChangeNotifier, ListenersMayChangeTheListWhileNotified)
{
    ChangeNotifier notifier;
    std::string calls;
    ChangeNotifier::Subscription self;
    ChangeNotifier::Subscription later;
    ChangeNotifier::Subscription added;
    // Held through a unique_ptr so the remover listener can destroy this handle during a
    // notification.
    auto destroyed = std::make_unique<ChangeNotifier::Subscription>();

    self = notifier.subscribe([&] {
        calls += 's';
        self.cancel(); // removes itself while it runs
    });
    ChangeNotifier::Subscription remover = notifier.subscribe([&] {
        calls += 'r';
        later.cancel();    // a listener further down is not called any more
        destroyed.reset(); // nor is one whose owner is destroyed meanwhile
        if (!added.isActive())
            added = notifier.subscribe([&] { calls += 'n'; });
    });
    later = notifier.subscribe([&] { calls += 'l'; });
    *destroyed = notifier.subscribe([&] { calls += 'd'; });

    // First pass: s runs and cancels itself. Then r cancels l and destroys d's handle before
    // either is reached, and subscribes n, which this pass skips.
    notifier.notify();
    EXPECT_EQ(calls, "sr") << "the new listener waits for the next notification";
    notifier.notify();
    // Second pass: s is gone, and r finds added active so it subscribes nothing new. Then n runs,
    // appending "rn".
    EXPECT_EQ(calls, "srrn");
}

TEST(ChangeNotifier, HandleMayOutliveTheNotifier)
{
    ChangeNotifier::Subscription subscription;
    {
        ChangeNotifier notifier;
        subscription = notifier.subscribe([] {});
        EXPECT_TRUE(subscription.isActive());
    }
    EXPECT_FALSE(subscription.isActive());
    // Cancelling a handle whose notifier is already destroyed must be harmless.
    subscription.cancel();
}
