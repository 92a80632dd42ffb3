// Test entry point for the screen-free tests: one QCoreApplication for the whole run.
//
// Qt keeps a process-wide "closing down" state once an application object has been
// destroyed, after which its global thread pool is gone and waiting on any future crashes;
// so tests never make and drop applications of their own, they all share this one.
#include <QCoreApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
