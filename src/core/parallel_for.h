#pragma once
// Runs the iterations of a loop over all processor cores, for heavy work on data that the
// iterations only read (each writes its own result slot).
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <system_error>
#include <thread>
#include <vector>

namespace formloom {

// The number of threads a parallel loop uses by default: one per processor core.
inline std::size_t processorCount()
{
    return std::max(1u, std::thread::hardware_concurrency());
}

// Calls body(i) for every i below `count` on up to `threads` threads, the calling one among
// them, and returns when all are done. When iterations throw, the remaining ones are skipped
// and the failure of the lowest failed index is rethrown.
template <typename Body>
void parallelFor(std::size_t count, Body&& body, std::size_t threads = processorCount())
{
    if (count == 0)
        return;
    threads = std::clamp<std::size_t>(threads, 1, count);
    if (threads == 1) {
        for (std::size_t i = 0; i < count; ++i)
            body(i);
        return;
    }
    std::vector<std::exception_ptr> failures(count);
    std::atomic<std::size_t> next{0};
    std::atomic<bool> failed{false};
    auto work = [&] {
        for (std::size_t i = next++; i < count && !failed.load(std::memory_order_relaxed); i = next++) {
            try {
                body(i);
            } catch (...) {
                failures[i] = std::current_exception();
                failed = true;
            }
        }
    };
    std::vector<std::thread> helpers;
    helpers.reserve(threads - 1);
    for (std::size_t t = 1; t < threads; ++t) {
        try {
            helpers.emplace_back(work);
        } catch (const std::system_error&) {
            // No more threads to be had; those running share the remaining iterations.
            break;
        }
    }
    work();
    for (std::thread& helper : helpers)
        helper.join();
    for (const std::exception_ptr& failure : failures) {
        if (failure)
            std::rethrow_exception(failure);
    }
}

} // namespace formloom
