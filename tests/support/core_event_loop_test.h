#pragma once
// Base of screen-free tests that need a Qt event loop on the test's thread (channel answers,
// results handed back from workers, timers). The application object is the test run's own;
// events left from an earlier test are delivered before this one starts.
#include <QCoreApplication>
#include <gtest/gtest.h>

namespace formloom::test {

class CoreEventLoopTest : public ::testing::Test {
protected:
    void SetUp() override { QCoreApplication::processEvents(); }
};

} // namespace formloom::test
