#pragma once
// Where background work runs: a thread pool in the program, other schemes in benchmarks and
// tests. Jobs are queued; a parallel loop asks for helpers only when a thread is free now.
#include <QString>

#include <cstddef>
#include <functional>

namespace formloom::platform {

class Executor {
public:
    virtual ~Executor() = default;

    // Runs `task` soon on a thread of the executor, named `name` while it runs (the thread's
    // own name when empty). Throws std::system_error when no thread at all can be had.
    // `task` must not throw.
    virtual void start(std::function<void()> task, const QString& name = {}) = 0;
    // Runs `task` on a thread that is otherwise idle now, named `name` while it runs; false,
    // with nothing queued, when no thread is free. `task` must not throw.
    virtual bool tryStartNow(std::function<void()> task, const QString& name = {}) = 0;
    // The most threads that run the executor's tasks at once.
    virtual std::size_t maxThreadCount() const = 0;
};

} // namespace formloom::platform
