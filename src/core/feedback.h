#pragma once
// How a long operation reports how far it has come and learns that it should stop. The
// caller keeps the object, the operation (on any thread) reads and writes it; every method
// is thread-safe. An operation that sees the cancel request ends soon with
// OperationCancelledError and leaves nothing written.
#include "core/user_error.h"

#include <atomic>

namespace formloom {

// The operation stopped because it was cancelled.
class OperationCancelledError : public UserError {
public:
    OperationCancelledError() : UserError(QStringLiteral("The operation was cancelled.")) {}
};

class Feedback {
public:
    // Asks the operation to stop; it cannot be taken back.
    void cancel() noexcept { canceled_.store(true, std::memory_order_relaxed); }
    // Whether cancel() has been called.
    bool isCanceled() const noexcept { return canceled_.load(std::memory_order_relaxed); }
    // Throws OperationCancelledError once cancel() has been called.
    void throwIfCanceled() const
    {
        if (isCanceled())
            throw OperationCancelledError();
    }

    // Records how much of the operation is done, from 0 to 1 (clamped; NaN is ignored).
    void setProgress(double fraction) noexcept;
    // The fraction done last recorded; 0 at first.
    double progress() const noexcept { return progress_.load(std::memory_order_relaxed); }

private:
    std::atomic<bool> canceled_{false};
    std::atomic<double> progress_{0.0};
};

} // namespace formloom
