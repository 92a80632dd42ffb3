#pragma once
// Runs the formloom-probe program built beside the screen-free tests (FORMLOOM_PROBE).
#include <QByteArray>
#include <QProcess>
#include <QStringList>

#include <gtest/gtest.h>

namespace formloom::test {

struct ProbeRun {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Runs the probe with `arguments` and waits for it; a crash or a hang fails the test.
inline ProbeRun runProbe(const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral(FORMLOOM_PROBE), arguments);
    EXPECT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    return {process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
}

} // namespace formloom::test
