// Runs formloom-probe's kvf-roundtrip on files, as a check from outside would.
#include "support/probe_run.h"
#include "support/test_support.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace formloom;
using formloom::test::ProbeRun;
using formloom::test::runProbe;

// The golden template is read and written back; byte equality with the input shows the writer
// reproduces the file exactly, including key order and layout.
TEST(KvfRoundtripProbe, WritesTheTemplateReadBack)
{
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("out.kvf"));
    const QString golden = test::fixturePath(QStringLiteral("kvf/golden.kvf"));
    // Arguments are the input template followed by the output path.
    const ProbeRun run = runProbe({QStringLiteral("kvf-roundtrip"), golden, out});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.err.isEmpty());
    EXPECT_EQ(test::readFile(out), test::readFile(golden));
}

// The input's createdAt cannot be parsed and it has no modifiedAt, so the time given with --now
// fills both.
TEST(KvfRoundtripProbe, NowStandsInForMissingTimes)
{
    QTemporaryDir dir;
    const QString in = dir.filePath(QStringLiteral("in.kvf"));
    const QString out = dir.filePath(QStringLiteral("out.kvf"));
    ASSERT_TRUE(test::writeFile(in, R"({"title": "Old", "createdAt": "garbage", "sections": []})"));
    const ProbeRun run = runProbe({QStringLiteral("kvf-roundtrip"), in, out, QStringLiteral("--now"),
                                   QStringLiteral("2024-01-02T03:04:05.678+01:00")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QByteArray written = test::readFile(out);
    // Times are written in UTC with milliseconds. The +01:00 offset of --now is subtracted, so
    // hour 03 becomes 02 with a Z suffix.
    EXPECT_TRUE(written.contains(R"("createdAt": "2024-01-02T02:04:05.678Z",)")) << written.toStdString();
    EXPECT_TRUE(written.contains(R"("modifiedAt": "2024-01-02T02:04:05.678Z",)"));
    // With an empty sections list, the written file still carries this id, per the expectation.
    EXPECT_TRUE(written.contains(R"("id": "feature_1",)"));
}

// Each bad file must give exit 3, exactly the expected message on stderr, empty stdout, and no
// output file left behind.
TEST(KvfRoundtripProbe, BadFileFailsWithTheMessageAloneAndWritesNothing)
{
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("out.kvf"));
    const struct {
        const char* bytes;
        const char* message;
    } cases[] = {
        {R"({"fileType": "OrvantisTemplate"})", "This file is not a valid Orvantis Template (.kvf).\n"},
        {"[1, 2]", "The selected file does not contain a template object.\n"},
        {"{\"title\": \"\xc3\x28\"}", "The file is not valid UTF-8 text.\n"},
    };
    for (const auto& c : cases) {
        // The same input path is overwritten for each case; the output path is checked afterwards
        // to confirm nothing was written.
        const QString in = dir.filePath(QStringLiteral("bad.kvf"));
        ASSERT_TRUE(test::writeFile(in, c.bytes));
        const ProbeRun run = runProbe({QStringLiteral("kvf-roundtrip"), in, out});
        EXPECT_EQ(run.exitCode, 3) << c.bytes;
        EXPECT_EQ(run.err.toStdString(), c.message);
        EXPECT_TRUE(run.out.isEmpty());
        EXPECT_FALSE(QFile::exists(out)) << c.bytes;
    }
    // For a missing input, only the presence of the file name in the message is pinned, not the
    // wording.
    const ProbeRun missing = runProbe({QStringLiteral("kvf-roundtrip"), dir.filePath(QStringLiteral("none.kvf")), out});
    EXPECT_EQ(missing.exitCode, 3);
    EXPECT_TRUE(missing.err.contains("none.kvf"));
}

// The usage cases cover no command, an unknown command, too few or too many positional arguments,
// and --now with no value or an unparsable one. All must exit 2 with the usage text.
TEST(KvfRoundtripProbe, BadUsageExitsWithTwo)
{
    const QString golden = test::fixturePath(QStringLiteral("kvf/golden.kvf"));
    const QStringList usages[] = {
        {},
        {QStringLiteral("no-such-command")},
        {QStringLiteral("kvf-roundtrip")},
        {QStringLiteral("kvf-roundtrip"), golden},
        {QStringLiteral("kvf-roundtrip"), golden, QStringLiteral("a"), QStringLiteral("b")},
        {QStringLiteral("kvf-roundtrip"), golden, QStringLiteral("out"), QStringLiteral("--now")},
        {QStringLiteral("kvf-roundtrip"), golden, QStringLiteral("out"), QStringLiteral("--now"),
         QStringLiteral("soon")},
    };
    for (const QStringList& arguments : usages) {
        const ProbeRun run = runProbe(arguments);
        EXPECT_EQ(run.exitCode, 2) << arguments.join(u' ').toStdString();
        EXPECT_TRUE(run.err.startsWith("usage: formloom-probe")) << run.err.toStdString();
    }
}
