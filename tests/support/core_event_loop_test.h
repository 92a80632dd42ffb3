#pragma once
// Base of screen-free tests that need a Qt event loop on the test's thread (channel answers,
// results handed back from workers, timers), with a QCoreApplication of their own.
#include <QCoreApplication>
#include <gtest/gtest.h>

namespace formloom::test {

class CoreEventLoopTest : public ::testing::Test {
protected:
    int argc_ = 1;
    char name_[16] = "core_tests";
    char* argv_[2] = {name_, nullptr};
    QCoreApplication app_{argc_, argv_};
};

} // namespace formloom::test
