#pragma once
// Holds a thread at a point of the test's choosing: the held thread arrives and waits until
// the test opens the gate; once open, the gate lets every later arrival through.
#include <condition_variable>
#include <mutex>

namespace formloom::test {

class ThreadGate {
public:
    // Called by the thread to hold: notes the arrival and waits until the gate is open.
    void arriveAndWait()
    {
        std::unique_lock lock(mutex_);
        ++arrivals_;
        changed_.notify_all();
        changed_.wait(lock, [this]() { return open_; });
    }
    // Waits until some thread has arrived (or arrives) at the gate.
    void waitUntilArrived()
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this]() { return arrivals_ > 0; });
    }
    bool hasArrived() const
    {
        std::lock_guard lock(mutex_);
        return arrivals_ > 0;
    }
    void open()
    {
        std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    int arrivals_ = 0;
    bool open_ = false;
};

} // namespace formloom::test
