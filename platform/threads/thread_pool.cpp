#include "platform/threads/thread_pool.h"

#include "platform/threads/thread_name.h"

#include <sched.h>

#include <algorithm>
#include <system_error>

namespace formloom::platform {

namespace {

void runTask(const std::function<void()>& task) noexcept
{
    task();
}

std::size_t readUsableProcessorCount()
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof(allowed), &allowed) == 0) {
        if (const int count = CPU_COUNT(&allowed); count > 0)
            return static_cast<std::size_t>(count);
    }
    return std::max(1u, std::thread::hardware_concurrency());
}

} // namespace

std::size_t usableProcessorCount()
{
    // Read once: loops ask for it often, and a process's share of the machine is set when it
    // starts.
    static const std::size_t count = readUsableProcessorCount();
    return count;
}

ThreadPool::ThreadPool(std::size_t maxThreads) : maxThreads_(std::max<std::size_t>(1, maxThreads)) {}

ThreadPool::~ThreadPool()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& thread : threads_)
        thread.join();
}

ThreadPool& ThreadPool::processPool()
{
    // Never destroyed: tasks still running when the process ends stop with it instead of
    // holding up its exit.
    static ThreadPool* const pool = new ThreadPool(std::max<std::size_t>(2, usableProcessorCount()));
    return *pool;
}

bool ThreadPool::addThread()
{
    // Once the pool is ending, the threads it has finish what is queued.
    if (stopping_)
        return false;
    try {
        threads_.emplace_back([this] { serve(); });
        return true;
    } catch (const std::system_error&) {
        return false;
    }
}

void ThreadPool::start(std::function<void()> task, const QString& name)
{
    std::unique_lock lock(mutex_);
    queue_.push_back({std::move(task), name});
    if (queue_.size() <= idle_) {
        lock.unlock();
        wake_.notify_one();
        return;
    }
    if (threads_.size() < maxThreads_ && !addThread() && threads_.empty()) {
        queue_.pop_back();
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again),
                                "no thread for the pool");
    }
    // Otherwise the task waits for a thread to finish its current one.
}

bool ThreadPool::tryStartNow(std::function<void()> task, const QString& name)
{
    std::unique_lock lock(mutex_);
    const bool idleThread = queue_.size() < idle_;
    if (!idleThread && (threads_.size() >= maxThreads_ || !addThread()))
        return false;
    queue_.push_front({std::move(task), name});
    if (idleThread) {
        lock.unlock();
        wake_.notify_one();
    }
    return true;
}

void ThreadPool::serve()
{
    setCurrentThreadName(QString::fromLatin1(kIdleThreadName));
    std::unique_lock lock(mutex_);
    for (;;) {
        while (queue_.empty() && !stopping_) {
            ++idle_;
            wake_.wait(lock);
            --idle_;
        }
        if (queue_.empty())
            return;
        Task task = std::move(queue_.front());
        queue_.pop_front();
        lock.unlock();
        setCurrentThreadName(task.name);
        runTask(task.run);
        if (!task.name.isEmpty())
            setCurrentThreadName(QString::fromLatin1(kIdleThreadName));
        // What the task holds is released before the lock is taken again.
        task = {};
        lock.lock();
    }
}

} // namespace formloom::platform
