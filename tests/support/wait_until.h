#pragma once
// Waiting in tests for something another thread does, without an event loop: true once
// `done()` holds, false when it still does not after a bound far beyond any normal wait.
#include <chrono>
#include <thread>

namespace formloom::test {

template <typename Done>
bool waitUntil(Done done, std::chrono::milliseconds bound = std::chrono::seconds(20))
{
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

} // namespace formloom::test
