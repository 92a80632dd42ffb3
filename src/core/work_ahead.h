#pragma once
// Work items done ahead of the one who needs their results: items are queued in order, idle
// threads of an executor take them on while they lie within a window past the oldest result
// not yet taken, and the results are taken back in the order the items were queued. Taking
// an item that no thread has begun does it on the taking thread, so the work goes on when no
// thread is free, and the borrowed threads never hold more than the window of results.
//
// The queuing and taking side is one thread; the items' work runs on any thread. Work must
// not touch the queue it belongs to.
#include "core/parallel_for.h"
#include "platform/threads/thread_name.h"
#include "platform/threads/thread_pool.h"

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <utility>

namespace formloom {

template <typename Result>
class WorkAhead {
public:
    using Work = std::function<Result()>;

    // At most `window` items (one at least) are begun ahead of the oldest not taken, on at most
    // `threads` threads, the taking one among them and the others borrowed from `executor`
    // while it has idle ones.
    // With `helpFirst`, the borrowed threads call it before each item they take on, and take
    // the item only once it returns false: it does one step of more urgent work, if any (it
    // must be safe to call from several threads at once). A borrowed thread may still call it
    // after the queue has been canceled or has gone, so it must keep alive what it uses.
    explicit WorkAhead(std::size_t window, std::size_t threads = processorCount(),
                       platform::Executor& executor = platform::ThreadPool::processPool(),
                       std::function<bool()> helpFirst = {})
        : shared_(std::make_shared<Shared>(std::max<std::size_t>(window, 1), std::max<std::size_t>(threads, 1) - 1,
                                           std::move(helpFirst))),
          executor_(executor)
    {
    }
    // The items not begun are dropped, and those being done are waited for.
    ~WorkAhead() { cancel(); }
    WorkAhead(const WorkAhead&) = delete;
    WorkAhead& operator=(const WorkAhead&) = delete;

    // Queues `work` after the items queued before.
    void push(Work work)
    {
        {
            const std::lock_guard lock(shared_->mutex);
            shared_->items.push_back(Slot{std::move(work)});
        }
        startHelpers();
    }

    // Items queued whose results are not taken yet.
    std::size_t pending() const
    {
        const std::lock_guard lock(shared_->mutex);
        return shared_->items.size();
    }

    // Items queued that no thread has begun.
    std::size_t waiting() const
    {
        const std::lock_guard lock(shared_->mutex);
        return shared_->items.size() - (shared_->nextClaim - shared_->first);
    }

    // Does the oldest item no thread has begun here, leaving its result to be taken in turn;
    // false when every item queued is begun. Unlike takeNext it never waits, and the window
    // does not hold it back.
    bool doNextWaiting()
    {
        Shared& shared = *shared_;
        Slot* slot = nullptr;
        {
            const std::lock_guard lock(shared.mutex);
            slot = shared.claim(shared.items.size());
        }
        if (slot == nullptr)
            return false;
        shared.run(*slot);
        return true;
    }

    // The result of the oldest item not taken: done here when no thread has begun it, waited
    // for when one has. An item that threw rethrows its failure here; the items after it stay
    // queued.
    Result takeNext()
    {
        Shared& shared = *shared_;
        std::unique_lock lock(shared.mutex);
        if (shared.items.empty())
            throw std::logic_error("no work queued to take");
        if (Slot* oldest = shared.claim(1)) {
            lock.unlock();
            shared.run(*oldest);
            lock.lock();
        }
        shared.changed.wait(lock, [&] { return shared.items.front().state >= Slot::Done; });
        Slot slot = std::move(shared.items.front());
        shared.items.pop_front();
        ++shared.first;
        lock.unlock();
        // The window moved on: threads may take on one more.
        startHelpers();
        if (slot.state == Slot::Failed)
            std::rethrow_exception(slot.failure);
        return std::move(*slot.result);
    }

    // Drops the items not begun and waits for those being done; items queued after it are
    // done as before.
    void cancel()
    {
        Shared& shared = *shared_;
        std::unique_lock lock(shared.mutex);
        shared.canceling = true;
        shared.changed.wait(lock, [&] { return shared.running == 0; });
        shared.first += shared.items.size();
        shared.nextClaim = shared.first;
        shared.items.clear();
        shared.canceling = false;
    }

private:
    struct Slot {
        Work work;
        enum State { Queued, Running, Done, Failed } state = Queued;
        std::optional<Result> result;
        std::exception_ptr failure;
    };

    // What the queue and its helpers share; a helper that ends after the queue still holds it.
    struct Shared {
        Shared(std::size_t window, std::size_t maxHelpers, std::function<bool()> helpFirst)
            : window(window), maxHelpers(maxHelpers), helpFirst(std::move(helpFirst))
        {
        }

        // The next item to begin, marked as begun, when it lies among the first `reach` items
        // not taken (the lock held): helpers reach as far as the window, the taker further.
        Slot* claim(std::size_t reach)
        {
            if (canceling || nextClaim - first >= std::min(items.size(), reach))
                return nullptr;
            Slot& slot = items[nextClaim++ - first];
            slot.state = Slot::Running;
            ++running;
            return &slot;
        }
        // The items before ones being done are not taken, so `slot` stays in place meanwhile.
        void run(Slot& slot)
        {
            typename Slot::State state = Slot::Done;
            try {
                slot.result.emplace(slot.work());
            } catch (...) {
                slot.failure = std::current_exception();
                state = Slot::Failed;
            }
            slot.work = nullptr;
            const std::lock_guard lock(mutex);
            slot.state = state;
            --running;
            changed.notify_all();
        }
        // Begins items until none may be begun.
        void help()
        {
            for (;;) {
                bool helped = false;
                try {
                    helped = helpFirst && helpFirst();
                } catch (...) {
                }
                if (helped)
                    continue;
                Slot* slot = nullptr;
                {
                    const std::lock_guard lock(mutex);
                    slot = claim(window);
                    if (slot == nullptr) {
                        --helpers;
                        return;
                    }
                }
                run(*slot);
            }
        }

        const std::size_t window;
        const std::size_t maxHelpers;
        const std::function<bool()> helpFirst;
        mutable std::mutex mutex;
        std::condition_variable changed;
        // The items not taken, the oldest first; `first` is the index of the oldest among all
        // items queued.
        std::deque<Slot> items;
        std::size_t first = 0;
        std::size_t nextClaim = 0;
        std::size_t running = 0;
        std::size_t helpers = 0;
        bool canceling = false;
    };

    // Asks for threads while there are more items that may be begun than threads at them.
    void startHelpers()
    {
        const QString name = platform::currentThreadName();
        for (;;) {
            {
                const std::lock_guard lock(shared_->mutex);
                Shared& shared = *shared_;
                const std::size_t reach = std::min(shared.items.size(), shared.window);
                const std::size_t begun = shared.nextClaim - shared.first;
                const std::size_t beginnable = reach > begun ? reach - begun : 0;
                if (shared.canceling || shared.helpers >= shared.maxHelpers || beginnable <= shared.helpers)
                    return;
                ++shared.helpers;
            }
            bool started = false;
            try {
                started = executor_.tryStartNow([shared = shared_] { shared->help(); }, name);
            } catch (...) {
            }
            if (!started) {
                const std::lock_guard lock(shared_->mutex);
                --shared_->helpers;
                return;
            }
        }
    }

    std::shared_ptr<Shared> shared_;
    platform::Executor& executor_;
};

} // namespace formloom
