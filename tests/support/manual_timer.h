#pragma once
// One-shot timers that tests fire by hand: every timer made by factory() is listed while it
// lives, with the delay it was started with.
#include "core/one_shot_timer.h"

#include <functional>
#include <memory>
#include <vector>

namespace formloom::test {

class ManualTimers {
public:
    class Timer final : public OneShotTimer {
    public:
        explicit Timer(ManualTimers& owner) : owner_(owner) { owner_.live_.push_back(this); }
        ~Timer() override { std::erase(owner_.live_, this); }

        void start(int ms, std::function<void()> onFire) override
        {
            delayMs = ms;
            onFire_ = std::move(onFire);
        }
        void cancel() override { onFire_ = nullptr; }
        bool isPending() const override { return static_cast<bool>(onFire_); }

        // Runs the pending callback as the event loop would.
        void fire()
        {
            auto onFire = std::move(onFire_);
            onFire_ = nullptr;
            if (onFire)
                onFire();
        }

        int delayMs = -1;

    private:
        ManualTimers& owner_;
        std::function<void()> onFire_;
    };

    OneShotTimer::Factory factory()
    {
        return [this] { return std::make_unique<Timer>(*this); };
    }

    // The one live timer that is pending, or null (also when several are).
    Timer* pending() const
    {
        Timer* found = nullptr;
        for (Timer* timer : live_) {
            if (!timer->isPending())
                continue;
            if (found != nullptr)
                return nullptr;
            found = timer;
        }
        return found;
    }
    // How many pending timers live now.
    int pendingCount() const
    {
        int count = 0;
        for (const Timer* timer : live_)
            count += timer->isPending() ? 1 : 0;
        return count;
    }
    // Every live timer, pending or not.
    const std::vector<Timer*>& all() const { return live_; }

private:
    std::vector<Timer*> live_;
};

} // namespace formloom::test
