#pragma once
// Work items done ahead of the one who needs their results: items are queued in order, idle
// threads of an executor take them on while they lie within a window past the oldest result
// not yet taken, and the results are taken back in the order the items were queued. Taking
// an item that no thread has begun does it on the taking thread, so the work goes on when no
// thread is free, and a stream of items never holds more than the window of results.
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
    explicit WorkAhead(std::size_t window, std::size_t threads = processorCount(),
                       platform::Executor& executor = platform::ThreadPool::processPool())
        : shared_(std::make_shared<Shared>(std::max<std::size_t>(window, 1),
                                           std::max<std::size_t>(threads, 1) - 1)),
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

    // The result of the oldest item not taken: done here when no thread has begun it, waited
    // for when one has. An item that threw rethrows its failure here; the items after it stay
    // queued.
    Result takeNext()
    {
        Shared& shared = *shared_;
        std::unique_lock lock(shared.mutex);
        if (shared.items.empty())
            throw std::logic_error("no work queued to take");
        if (shared.items.front().state == Slot::Queued) {
            ++shared.nextClaim;
            shared.items.front().state = Slot::Running;
            ++shared.running;
            lock.unlock();
            shared.run(shared.items.front());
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
        Shared(std::size_t window, std::size_t maxHelpers) : window(window), maxHelpers(maxHelpers) {}

        // The next item to begin, when a helper may begin it (the lock held).
        Slot* claim()
        {
            if (canceling || nextClaim >= first + items.size() || nextClaim >= first + window)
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
                Slot* slot = nullptr;
                {
                    const std::lock_guard lock(mutex);
                    slot = claim();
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
                const std::size_t end = std::min(shared.first + shared.items.size(), shared.first + shared.window);
                const std::size_t beginnable = end > shared.nextClaim ? end - shared.nextClaim : 0;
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
