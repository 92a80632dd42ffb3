#pragma once
// A one-shot timer that can be cancelled and says whether it is still pending, behind an
// interface so views with timed rules can be driven by hand in tests.
#include <functional>
#include <memory>

namespace formloom {

class OneShotTimer {
public:
    // Makes a new, idle timer.
    using Factory = std::function<std::unique_ptr<OneShotTimer>()>;

    virtual ~OneShotTimer() = default;

    // Runs `onFire` once after `ms` milliseconds on the UI thread; a pending run is replaced.
    virtual void start(int ms, std::function<void()> onFire) = 0;
    // Forgets the pending run, if any.
    virtual void cancel() = 0;
    // Whether a run is waiting to happen.
    virtual bool isPending() const = 0;

    // A timer on the event loop (QTimer).
    static std::unique_ptr<OneShotTimer> create();
    // The factory of create(); `factory` itself when it is set.
    static Factory orDefault(Factory factory);
};

} // namespace formloom
