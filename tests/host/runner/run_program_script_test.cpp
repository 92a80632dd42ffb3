/*
 * Runs the run-program script with no display against a temporary build folder whose bundle holds
 * a shell script under the program's name, which prints the DISPLAY it was started with. Standard
 * output must announce a 1920 x 1200 virtual screen, then name that same screen number in the xwd
 * hint and in the program's own line, along with how to stop it.
 */
#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace formloom;

TEST(RunProgramScript, WithoutADisplayItRunsOnALargeVirtualScreenAndSaysHowToSeeAndStopIt)
{
    if (QStandardPaths::findExecutable(QStringLiteral("xvfb-run")).isEmpty())
        GTEST_SKIP() << "no xvfb-run on this machine";
    QTemporaryDir build;
    ASSERT_TRUE(build.isValid());
    ASSERT_TRUE(QDir(build.path()).mkpath(QStringLiteral("bundle")));
    // A stand-in for the program that reports the display it was given.
    const QString program = build.filePath(QStringLiteral("bundle/LumecartaOneFormloom"));
    ASSERT_TRUE(test::writeFile(program, "#!/bin/sh\necho \"program on $DISPLAY\"\n"));
    // Without the owner execute bit the script could not start the copied program.
    QFile::setPermissions(program, QFile::permissions(program) | QFileDevice::ExeOwner);

    QProcess run;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Both display variables are removed so the script finds no display of either kind.
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    run.setProcessEnvironment(environment);
    run.start(QStringLiteral(FORMLOOM_SCRIPTS_DIR "/run-program"), {build.path()});
    ASSERT_TRUE(run.waitForFinished(60000));
    const QString out = QString::fromUtf8(run.readAllStandardOutput());
    ASSERT_EQ(run.exitCode(), 0) << out.toStdString() << run.readAllStandardError().toStdString();

    const QRegularExpressionMatch screen =
        QRegularExpression(QStringLiteral("virtual screen :(\\d+) \\(1920 x 1200\\)")).match(out);
    ASSERT_TRUE(screen.hasMatch()) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("xwd -root -display :") + screen.captured(1))) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("To stop it: Ctrl+C"))) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("program on :") + screen.captured(1))) << out.toStdString();
}
