#pragma once
// An executor with no thread to spare: a parallel loop or a pipeline given it runs all its
// work on the caller's thread.
#include "platform/threads/executor.h"

namespace formloom::test {

class NoFreeThread final : public platform::Executor {
public:
    void start(std::function<void()> task, const QString&) override { task(); }
    bool tryStartNow(std::function<void()>, const QString&) override { return false; }
    std::size_t maxThreadCount() const override { return 1; }
};

} // namespace formloom::test
