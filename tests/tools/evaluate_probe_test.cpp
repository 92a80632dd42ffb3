// Runs formloom-probe's evaluate on a template file, as a check from outside would.
#include "support/probe_run.h"
#include "support/test_support.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace formloom;
using formloom::test::ProbeRun;
using formloom::test::runProbe;

namespace {

// Resolves the rules fixture that every case below reads; the expected field order, options and
// rule numbering all come from that template file.
QString templatePath()
{
    return test::fixturePath(QStringLiteral("rules/preview.kvf"));
}

} // namespace

TEST(EvaluateProbe, PrintsTheActiveFeaturesStatesInOrder)
{
    // Inline JSON for the VALUES argument; the non-ASCII tag and the conversion through
    // QString::fromUtf8 check that UTF-8 text reaches the probe intact.
    const QByteArray values = R"({"group": "broadleaf", "height": 12.5, "tags": ["x", "äb"], "checked": true})";
    const ProbeRun run = runProbe({QStringLiteral("evaluate"), templatePath(), QString::fromUtf8(values)});
    // The probe's stderr is streamed into the assertion message, so a failing run shows its
    // complaint.
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.err.isEmpty());
    // The expected output is one compact JSON object per field, each with the keys in a fixed
    // order. Its explanation lists the base state, then one note for each kind of rule present,
    // then each numbered rule's outcome. For height, the base line says disabled and read-only,
    // yet the final state is enabled, required and not read-only, because both of its rules
    // matched.
    EXPECT_EQ(run.out.toStdString(),
              R"([{"id":"group","visible":true,"enabled":true,"required":false,"readOnly":false,)"
              R"("explanation":["Base: visible, enabled, optional, editable"],"options":["broadleaf","conifer"]},)"
              R"({"id":"species","visible":true,"enabled":true,"required":false,"readOnly":false,)"
              R"("explanation":["Base: visible, enabled, optional, editable",)"
              R"("A Show rule exists, so the field starts hidden until a Show rule matches.",)"
              R"("Rule 1: AND Show field — matched."],"options":["Oak","Ash"]},)"
              R"({"id":"height","visible":true,"enabled":true,"required":true,"readOnly":false,)"
              R"("explanation":["Base: visible, disabled, optional, read-only",)"
              R"("An Enable rule exists, so the field starts disabled until an Enable rule matches.",)"
              R"("A Make required rule exists, so the field starts optional until it matches.",)"
              R"("Rule 1: OR Make required — matched.","Rule 2: AND Enable field — matched."],"options":[]}])");

    // The same values from a file give the same output.
    QTemporaryDir dir;
    // The file lives in the temporary directory and is removed with it at the end of the test.
    const QString file = dir.filePath(QStringLiteral("values.json"));
    ASSERT_TRUE(test::writeFile(file, values));
    const ProbeRun fromFile = runProbe({QStringLiteral("evaluate"), templatePath(), file});
    EXPECT_EQ(fromFile.exitCode, 0) << fromFile.err.toStdString();
    // Byte equality of the two stdout captures shows that a path to a file and inline JSON with
    // the same bytes are evaluated alike.
    EXPECT_EQ(fromFile.out, run.out);
}

// Each case checks only the state fragment that must follow the height id, so the other fields and
// the explanations are not pinned here.
TEST(EvaluateProbe, ValueKindsReachTheConditions)
{
    // height is read-only with "enable when checked equals true" and "required when
    // height > 10 or tags contain Ä".
    const struct {
        // values is the JSON given as VALUES; height is the exact run of enabled, required and
        // readOnly text expected for the height field.
        const char* values;
        const char* height;
    } cases[] = {
        {R"({})", R"("enabled":false,"required":false,"readOnly":true)"},
        {R"({"checked": "TRUE", "height": "10"})", R"("enabled":true,"required":false,"readOnly":false)"},
        // A text is taken as it stands: a leading U+FEFF makes it differ from "true".
        {R"({"checked": "\ufeffTRUE", "height": "10"})", R"("enabled":false,"required":false,"readOnly":true)"},
        {R"({"checked": false, "height": 11})", R"("enabled":false,"required":true,"readOnly":true)"},
        {R"({"height": "NaN"})", R"("enabled":false,"required":false,"readOnly":true)"},
        {R"({"height": "Infinity"})", R"("enabled":false,"required":true,"readOnly":true)"},
        {R"({"height": null, "tags": {"k": "ÄB"}})", R"("enabled":false,"required":true,"readOnly":true)"},
    };
    // Per the expected fragments, the text "TRUE" still satisfies "equals true", while "10" is not
    // greater than 10. A height of 11 or "Infinity" makes the field required, but "NaN" does not.
    // With a null height, an object under tags whose value holds the letter still triggers the
    // contain condition.
    for (const auto& c : cases) {
        const ProbeRun run = runProbe({QStringLiteral("evaluate"), templatePath(), QString::fromUtf8(c.values)});
        ASSERT_EQ(run.exitCode, 0) << c.values << run.err.toStdString();
        // Prefixing the id and visible flag anchors the match to the start of the height object
        // rather than to text anywhere in the output.
        const QByteArray expected = QByteArray(R"({"id":"height","visible":true,)") + c.height;
        EXPECT_TRUE(run.out.contains(expected)) << c.values << "\n" << run.out.toStdString();
    }
}

// Input that cannot be read gives exit 3 with only a message on stderr and nothing on stdout.
// Wrong argument counts give exit 2 with the usage text.
TEST(EvaluateProbe, BadInputFailsWithTheMessageAlone)
{
    QTemporaryDir dir;
    // The path is inside a fresh temporary directory and is never written, so the file is missing.
    const QString missing = dir.filePath(QStringLiteral("none.json"));
    const struct {
        QString in;
        QString values;
        // This is the exact stderr text expected, or nullptr where only a non-empty, non-usage
        // message is required.
        const char* message;
    } cases[] = {
        {templatePath(), QStringLiteral("[1, 2]"), "The field values are not a JSON object.\n"},
        {templatePath(), QStringLiteral("{\"a\": "), nullptr},
        {templatePath(), missing, nullptr},
        {test::fixturePath(QStringLiteral("rules/none.kvf")), QStringLiteral("{}"), nullptr},
    };
    for (const auto& c : cases) {
        const ProbeRun run = runProbe({QStringLiteral("evaluate"), c.in, c.values});
        EXPECT_EQ(run.exitCode, 3) << c.values.toStdString();
        EXPECT_TRUE(run.out.isEmpty());
        EXPECT_FALSE(run.err.isEmpty());
        EXPECT_FALSE(run.err.startsWith("usage:"));
        // Cases with a null message are a truncated JSON text, a missing values file and a missing
        // template; their wording is left open.
        if (c.message != nullptr) {
            EXPECT_EQ(run.err.toStdString(), c.message);
        }
    }
    // Both one argument too few and one too many are usage errors.
    for (const QStringList& arguments :
         {QStringList{QStringLiteral("evaluate"), templatePath()},
          QStringList{QStringLiteral("evaluate"), templatePath(), QStringLiteral("{}"), QStringLiteral("{}")}}) {
        const ProbeRun run = runProbe(arguments);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_TRUE(run.err.startsWith("usage: formloom-probe evaluate IN VALUES")) << run.err.toStdString();
    }
}
