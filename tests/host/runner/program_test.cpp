// The built program itself, started as a separate process on the offscreen platform.
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Path of the built executable inside the bundle folder; the second test copies it elsewhere so it
// runs without the bundle's data folder beside it.
const QString kProgram = QStringLiteral(FORMLOOM_BUNDLE "/LumecartaOneFormloom");

// Starts from the caller's environment, selects Qt's offscreen platform so no display is needed,
// and points XDG_CONFIG_HOME at the given temporary folder so the run cannot read or change the
// user's own configuration.
QProcessEnvironment headless(const QTemporaryDir& config)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
    return environment;
}

} // namespace

TEST(Program, StartsFromTheBundleAndKeepsRunning)
{
    QTemporaryDir config;
    QProcess program;
    program.setProcessEnvironment(headless(config));
    program.start(kProgram, {QStringLiteral("some"), QStringLiteral("arguments")});
    ASSERT_TRUE(program.waitForStarted(5000));
    // Still running a while later: it waits for its main window to be closed.
    EXPECT_FALSE(program.waitForFinished(1000)) << program.readAllStandardError().toStdString();
    EXPECT_EQ(program.state(), QProcess::Running);
    EXPECT_FALSE(program.readAllStandardError().contains("app.so"));
    // The program does not finish by itself here, so it is killed and then waited for before the
    // QProcess goes out of scope.
    program.kill();
    program.waitForFinished(5000);
}

TEST(Program, MissingApplicationCodeIsReportedWithExitCodeOne)
{
    QTemporaryDir folder;
    const QString copy = folder.filePath(QStringLiteral("LumecartaOneFormloom"));
    // Only the executable is copied, so data/app.so is absent beside the copy and the error must
    // name that path.
    ASSERT_TRUE(QFile::copy(kProgram, copy));
    QTemporaryDir config;
    QProcess program;
    program.setProcessEnvironment(headless(config));
    program.start(copy, {});
    ASSERT_TRUE(program.waitForFinished(10000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 1);
    const QString errors = QString::fromLocal8Bit(program.readAllStandardError());
    EXPECT_TRUE(errors.contains(folder.filePath(QStringLiteral("data/app.so")))) << errors.toStdString();
}
