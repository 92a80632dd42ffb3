/*
 * Implements OneShotTimer on a single-shot QTimer that holds the callback until it fires. On
 * timeout the callback is moved out and then run; cancel stops the timer and drops the callback.
 * orDefault returns the given factory, or else one that makes these timers.
 */
#include "core/one_shot_timer.h"

#include <QTimer>

namespace formloom {

namespace {

class QtOneShotTimer final : public OneShotTimer {
public:
    QtOneShotTimer()
    {
        timer_.setSingleShot(true);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            // Moved out first: the callback may start this timer again or destroy it.
            auto onFire = std::move(onFire_);
            onFire_ = nullptr;
            if (onFire)
                onFire();
        });
    }

    void start(int ms, std::function<void()> onFire) override
    {
        // Starting again replaces the stored callback, and QTimer::start restarts an active
        // countdown.
        onFire_ = std::move(onFire);
        timer_.start(ms);
    }
    void cancel() override
    {
        timer_.stop();
        onFire_ = nullptr;
    }
    bool isPending() const override { return timer_.isActive(); }

private:
    QTimer timer_;
    std::function<void()> onFire_;
};

} // namespace

std::unique_ptr<OneShotTimer> OneShotTimer::create()
{
    return std::make_unique<QtOneShotTimer>();
}

OneShotTimer::Factory OneShotTimer::orDefault(Factory factory)
{
    if (factory)
        return factory;
    return [] { return create(); };
}

} // namespace formloom
