// Opening, saving and exporting template files through the controller.
#include "controllers/formloom_controller.h"

#include "controllers/controller_test_support.h"
#include "controllers/template_value_equality.h"
#include "core/atomic_file.h"
#include "core/json_reader.h"
#include "core/json_writer.h"
#include "models/template_format_error.h"
#include "models/template_kvf.h"
#include "support/test_support.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

using namespace formloom;
using formloom::test::CountingListener;
using formloom::test::s;
using formloom::test::Scene;

namespace {

// Path of the shared survey fixture. The open and round-trip tests expect it to load as a template
// titled Street Trees, with one section holding five fields in its first feature.
QString surveyFixture()
{
    return formloom::test::fixturePath(QStringLiteral("controller/survey.kvf"));
}

// The template's text, or a marker when it has none (a non-finite field limit).
QString jsonOf(const FormloomController& c)
{
    // buildJson throws JsonWriteError when a limit is NaN or infinite. Catching it lets a snapshot
    // be taken in that state too, and the marker text is then compared like any other JSON.
    try {
        return c.buildJson();
    } catch (const JsonWriteError&) {
        return QStringLiteral("<no JSON form>");
    }
}

// Everything a failed operation must leave as it was.
struct StateSnapshot {
    // Copies each observable value when the snapshot is built. modifiedAt is copied on its own
    // because model is reached through a pointer and would reflect later edits to the same object.
    explicit StateSnapshot(const FormloomController& c)
        : model(c.templateModel()), selection(c.selection()), status(c.statusMessage()), path(c.currentPath()),
          unsaved(c.hasUnsavedChanges()), sequence(c.idSequence()), json(jsonOf(c)),
          modifiedAt(model ? model->modifiedAt : DateTime())
    {}
    // expectSame compares the model by identity, so a template swapped in by a failed open is
    // caught. Edits made in place show up through json and modifiedAt instead. Each check carries
    // the case name so a failing table row can be identified.
    void expectSame(const FormloomController& c, const char* name) const
    {
        EXPECT_EQ(c.templateModel(), model) << name;
        EXPECT_EQ(c.selection(), selection) << name;
        EXPECT_EQ(c.statusMessage(), status) << name;
        EXPECT_EQ(c.currentPath(), path) << name;
        EXPECT_EQ(c.hasUnsavedChanges(), unsaved) << name;
        EXPECT_EQ(c.idSequence(), sequence) << name;
        EXPECT_EQ(jsonOf(c), json) << name;
        // Without a template there is no timestamp to read, so this check is skipped when the
        // snapshot saw no model.
        if (model) {
            EXPECT_EQ(model->modifiedAt, modifiedAt) << name;
        }
    }

    TemplateModelPtr model;
    TemplateSelection selection;
    QString status;
    std::optional<QString> path;
    bool unsaved;
    std::int64_t sequence;
    // Holds either the serialized template or the marker from jsonOf, so any change to the
    // template's content is caught even when the pointer is the same.
    QString json;
    DateTime modifiedAt;
};

// Runs `operation`, expecting it to throw E; returns the failure's message.
template <class E>
QString failureOf(const std::function<void()>& operation)
{
    // The catch order matters. E is tried first, any other standard exception becomes a "wrong
    // failure" text, and a normal return gives "no failure". Callers therefore compare a single
    // string, and both kinds of miss appear in the assertion output.
    try {
        operation();
    } catch (const E& error) {
        return error.message();
    } catch (const std::exception& other) {
        return QStringLiteral("wrong failure: ") + QString::fromUtf8(other.what());
    }
    return QStringLiteral("no failure");
}

// A template file with one feature holding one section with one field, under the given ids.
QByteArray templateWithIds(const char* feature, const char* section, const char* field)
{
    // arg fills %1, %2 and %3 in one pass and inserts the ids verbatim with no JSON escaping, so
    // the ids passed in must not contain quotes or backslashes.
    return QStringLiteral(R"({"features": [{"id": "%1", "title": "F", "sections": [
        {"id": "%2", "title": "S", "fields": [{"id": "%3", "label": "L"}]}]}]})")
        .arg(s(feature), s(section), s(field))
        .toUtf8();
}

} // namespace

// Each pass starts from a fresh new template, so the open has to replace it. Exactly one
// notification is expected, and the status names only the file, not its folder.
TEST(FormloomControllerFiles, OpenReadsAnyLetterCaseOfKvfAndJson)
{
    QTemporaryDir dir;
    const QByteArray bytes = formloom::test::readFile(surveyFixture());
    ASSERT_FALSE(bytes.isEmpty());
    for (const char* name : {"plan.KVF", "plan.kvf", "plan.json", "plan.Json"}) {
        const QString path = dir.filePath(s(name));
        ASSERT_TRUE(formloom::test::writeFile(path, bytes));
        FormloomController c;
        c.createNewTemplate();
        CountingListener listener(c);
        c.openTemplateFile(path);
        EXPECT_EQ(listener.take(), 1) << name;
        EXPECT_EQ(c.statusMessage(), QStringLiteral("Opened ") + s(name));
        EXPECT_EQ(c.templateModel()->title, s("Street Trees"));
        EXPECT_EQ(c.selection(), TemplateSelection::templateSelection());
        EXPECT_EQ(c.currentPath(), path);
        EXPECT_FALSE(c.hasUnsavedChanges());
        EXPECT_EQ(c.documentTitle(), s("Street Trees"));
        EXPECT_EQ(c.sectionCount(), 1);
        EXPECT_EQ(c.fieldCount(), 5);
    }
}

// Each row pairs a file with the exception type openTemplateFile is expected to throw. Rows with
// an empty message only require that the right type was thrown.
TEST(FormloomControllerFiles, FailedOpenChangesNothing)
{
    QTemporaryDir dir;
    // The write result is ignored here. The extension row and the missing row build their paths
    // directly and never create them.
    const auto file = [&dir](const char* name, const QByteArray& bytes) {
        const QString path = dir.filePath(s(name));
        formloom::test::writeFile(path, bytes);
        return path;
    };
    const QString notTemplate = s("This file is not a valid Orvantis Template (.kvf).");
    const struct {
        const char* name;
        QString path;
        std::function<QString(FormloomController&, const QString&)> failure;
        QString message; // empty: only the file name must appear in it
    } cases[] = {
        {"an extension after .kvf, not even read", dir.filePath(s("plan.kvf.bak")),
         [](FormloomController& c, const QString& p) {
             return failureOf<TemplateFileError>([&] { c.openTemplateFile(p); });
         },
         s("Select a Orvantis Template (.kvf) file.")},
        {"a list", file("list.kvf", "[1, 2]"),
         [](FormloomController& c, const QString& p) {
             return failureOf<TemplateFileError>([&] { c.openTemplateFile(p); });
         },
         s("The selected file does not contain a template object.")},
        {"a text", file("text.json", "\"template\""),
         [](FormloomController& c, const QString& p) {
             return failureOf<TemplateFileError>([&] { c.openTemplateFile(p); });
         },
         s("The selected file does not contain a template object.")},
        {"another file type", file("other.kvf", R"({"fileType": "OrvantisTemplate"})"),
         [](FormloomController& c, const QString& p) {
             return failureOf<TemplateFormatError>([&] { c.openTemplateFile(p); });
         },
         notTemplate},
        {"not JSON", file("broken.kvf", "{\"id\": "),
         [](FormloomController& c, const QString& p) {
             return failureOf<JsonParseError>([&] { c.openTemplateFile(p); });
         },
         QString()},
        {"not UTF-8", file("latin1.kvf", "{\"id\": \"caf\xe9\"}"),
         [](FormloomController& c, const QString& p) {
             return failureOf<JsonParseError>([&] { c.openTemplateFile(p); });
         },
         QString()},
        {"missing", dir.filePath(s("missing.kvf")),
         [](FormloomController& c, const QString& p) {
             return failureOf<FileReadError>([&] { c.openTemplateFile(p); });
         },
         QString()},
    };
    // A fresh Scene per row with a field selected, so the snapshot covers a non-trivial selection
    // as well as the loaded template, path and counter.
    for (const auto& cs : cases) {
        Scene scene;
        FormloomController& c = scene.controller;
        c.selectField(scene.general, scene.second);
        const StateSnapshot before(c);
        CountingListener listener(c);
        const QString message = cs.failure(c, cs.path);
        // With no expected text, the two marker texts from failureOf are ruled out by prefix, so
        // only a failure of the expected type passes.
        if (cs.message.isEmpty())
            EXPECT_FALSE(message.startsWith(QLatin1String("no failure")) || message.startsWith(QLatin1String("wrong")))
                << cs.name << ": " << message.toStdString();
        else
            EXPECT_EQ(message, cs.message) << cs.name;
        // No notification and an identical snapshot: a rejected file must leave every visible
        // piece of controller state as it was.
        EXPECT_EQ(listener.take(), 0) << cs.name;
        before.expectSame(c, cs.name);
    }
    // The failures of the file itself name it.
    FormloomController c;
    // A controller with no template still names the missing file. contains is used because the
    // rest of the message text is not fixed by this test.
    EXPECT_TRUE(failureOf<FileReadError>([&] {
                    c.openTemplateFile(dir.filePath(s("missing.kvf")));
                }).contains(QLatin1String("missing.kvf")));
}

TEST(FormloomControllerFiles, OpenReseedsTheIdCounter)
{
    // The rows match this rule: the counter becomes the largest digits-only run after an id's last
    // underscore, and runs that overflow int64 are ignored. For example, tree5 has no underscore,
    // x_5a ends in a letter, b_007 reads as 7, and section_9223372036854775808 is one past the
    // maximum, so in that row only field_2 counts.
    constexpr std::int64_t max = std::numeric_limits<std::int64_t>::max();
    const struct {
        const char* feature;
        const char* section;
        const char* field;
        std::int64_t sequence;
        const char* nextFieldId;
    } cases[] = {
        {"feature_3", "section_12", "field_7", 12, "field_13"},
        {"trees", "general", "height", 0, "field_1"}, // lower than the counter stood before
        {"tree5", "x_5a", "_4", 4, "field_5"},
        {"a__7", "b_007", "field_", 7, "field_8"},
        {"feature_99999999999999999999", "section_9223372036854775808", "field_2", 2, "field_3"},
        {"feature_1", "section_2", "field_9223372036854775807", max, "field_9223372036854775807"},
    };
    QTemporaryDir dir;
    for (const auto& cs : cases) {
        const QString path = dir.filePath(s("ids.kvf"));
        ASSERT_TRUE(formloom::test::writeFile(path, templateWithIds(cs.feature, cs.section, cs.field)));
        FormloomController c;
        c.createNewTemplate();
        // Twenty added features raise the counter above every row's value first. This shows that
        // open replaces the counter rather than keeping the larger of the two.
        for (int i = 0; i < 20; ++i)
            c.addFeature(TemplateGeometryType::point, s("x"));
        c.openTemplateFile(path);
        EXPECT_EQ(c.idSequence(), cs.sequence) << cs.field;
        // The next field id is the counter plus one. The last row is the exception: at the maximum
        // the suffix stays 9223372036854775807.
        c.addField();
        EXPECT_EQ(c.selection().field->id, s(cs.nextFieldId)) << cs.field;
    }
    // At the top of the range the counter stays put rather than wrapping to a negative number.
    FormloomController c;
    // ids.kvf still holds the last row's file, so this controller starts at the int64 maximum.
    // Both the new field and the new feature then reuse that number.
    c.openTemplateFile(dir.filePath(s("ids.kvf")));
    c.addField();
    c.addFeature(TemplateGeometryType::line, s("More"));
    EXPECT_EQ(c.idSequence(), max);
    EXPECT_EQ(c.activeFeature()->id, s("feature_9223372036854775807"));
}

// Starts with no template at all: buildJson gives {}, while save and export throw
// TemplateStateError, send no notification and create no file.
TEST(FormloomControllerFiles, SaveAndExport)
{
    QTemporaryDir dir;
    FormloomController c;
    CountingListener listener(c);
    EXPECT_EQ(c.buildJson(), s("{}"));
    EXPECT_EQ(failureOf<TemplateStateError>([&] { c.saveTemplateFile(dir.filePath(s("none.kvf"))); }),
              s("No template is currently loaded."));
    EXPECT_EQ(failureOf<TemplateStateError>([&] { c.exportTemplateFile(dir.filePath(s("none.kvf"))); }),
              s("No template is currently loaded."));
    EXPECT_EQ(listener.take(), 0);
    EXPECT_FALSE(QFile::exists(dir.filePath(s("none.kvf"))));

    c.createNewTemplate(s("Plan"));
    c.addFeature(TemplateGeometryType::point, s("Trees"));
    c.addField();
    // created serves as a lower bound for the modifiedAt that the export stamps.
    const DateTime created = c.templateModel()->createdAt;
    // Drains the notifications from the setup calls so later counts see only the file operation.
    listener.take();

    // Export writes the file but leaves the template's own file and its unsaved state.
    const QString exported = dir.filePath(s("shared.kvf"));
    // Export stamps a UTC modifiedAt and writes buildJson's bytes, yet currentPath stays empty and
    // the title keeps its asterisk.
    c.exportTemplateFile(exported);
    EXPECT_EQ(listener.take(), 1);
    EXPECT_EQ(c.statusMessage(), s("Exported shared.kvf"));
    EXPECT_TRUE(c.hasUnsavedChanges());
    EXPECT_EQ(c.documentTitle(), s("Plan *"));
    EXPECT_FALSE(c.currentPath().has_value());
    EXPECT_GE(c.templateModel()->modifiedAt.microsecondsSinceEpoch(), created.microsecondsSinceEpoch());
    EXPECT_TRUE(c.templateModel()->modifiedAt.isUtc());
    // buildJson is called after the export, so the match shows the file already carries the newly
    // stamped time.
    EXPECT_EQ(formloom::test::readFile(exported), c.buildJson().toUtf8());

    // Save uses the path exactly as given and makes it the current file.
    const QString saved = dir.filePath(s("plan.Kvf"));
    // The mixed-case .Kvf name is kept as given, and the saved path becomes currentPath.
    c.saveTemplateFile(saved);
    EXPECT_EQ(listener.take(), 1);
    EXPECT_EQ(c.statusMessage(), s("Saved plan.Kvf"));
    EXPECT_FALSE(c.hasUnsavedChanges());
    EXPECT_EQ(c.documentTitle(), s("Plan"));
    EXPECT_EQ(c.currentPath(), saved);
    const QByteArray text = formloom::test::readFile(saved);
    EXPECT_EQ(text, c.buildJson().toUtf8());
    // The file, buildJson and writeTemplateKvf all give the same bytes, so save and export share
    // one serialization.
    EXPECT_EQ(text, writeTemplateKvf(*c.templateModel()));
    EXPECT_TRUE(text.contains(c.templateModel()->modifiedAt.toIso8601().toUtf8()));
    // Only the two target files remain, so no temporary file from writing is left behind in the
    // folder.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), (QStringList{s("plan.Kvf"), s("shared.kvf")}));

    // Exporting afterwards keeps the saved state.
    c.exportTemplateFile(exported);
    EXPECT_FALSE(c.hasUnsavedChanges());
    EXPECT_EQ(c.currentPath(), saved);
}

// The edits cover padded text, a negative and a very large limit, rule groups, dropdown options
// with a parent value, a duplicated section, a geometry change and a checkbox default. The
// reopened copy must still equal the edited model value by value.
TEST(FormloomControllerFiles, OpenEditSaveOpenAgainGivesAnEqualTemplate)
{
    QTemporaryDir dir;
    FormloomController c;
    c.openTemplateFile(surveyFixture());
    const TemplateFeaturePtr trees = c.activeFeature();
    const TemplateSectionPtr general = trees->sections[0];
    c.updateTemplate({.title = s(" Street Trees 2 ")});
    c.selectField(general, general->fields[3]); // Height
    c.updateField({.required = true, .requiredMessage = s("  Needed  "), .pattern = s("  \\d+  ")});
    c.updateFieldMinimum(-0.5);
    c.updateFieldMaximum(1e21);
    c.addRuleGroup();
    c.updateRuleGroup(1, {.action = RuleAction::filterOptions, .allowedOptions = QStringList{s("A")}});
    c.updateRuleGroup(0, {.allowedOptions = QStringList{s("kept only for filters")}});
    c.addField();
    c.updateField({.label = s("Kind"), .type = TemplateFieldType::dropdown, .options = QStringList{s("x"), s("y")}});
    // The dependency is given with surrounding spaces; after reopening it reads back as group.
    c.updateFieldDependency(s(" group "));
    c.updateOptionParentValue(s("x"), s("broadleaf"));
    c.selectSection(general);
    c.duplicateSelection();
    c.selectFeature(c.templateModel()->features[1]);
    c.updateFeature({.geometryType = TemplateGeometryType::polygon});
    c.addField();
    c.updateField({.type = TemplateFieldType::checkbox, .defaultValue = s("No")});
    c.selectFeature(trees);

    const QString path = dir.filePath(s("trees.kvf"));
    c.saveTemplateFile(path);
    FormloomController again;
    again.openTemplateFile(path);
    // An empty difference string means every compared value matched after the round trip.
    EXPECT_EQ(test::templateDifference(*c.templateModel(), *again.templateModel()), "");
    EXPECT_EQ(again.templateModel()->schemaVersion, 2);
    EXPECT_EQ(again.templateModel()->features[0]->sections[0]->fields[1]->dependsOnFieldId, s("group"));
    EXPECT_EQ(again.idSequence(), c.idSequence()) << "the largest suffix is the last generated id";

    // The value equality does see real differences.
    again.selectField(again.activeFeature()->sections[0], again.activeFeature()->sections[0]->fields[0]);
    // The expected text gives the feature, section and field indexes, then the member name with
    // the expected and read values.
    again.updateField({.hint = s("changed")});
    EXPECT_EQ(test::templateDifference(*c.templateModel(), *again.templateModel()),
              "feature 0 section 0 field 0: hint differs: expected \"\", read \"changed\"");
}

TEST(FormloomControllerFiles, InterruptedSaveKeepsTheOldFileAndTheState)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(s("keep.kvf"));
    bool failing = false;
    // The writer callback stands in for the disk. With the flag set it throws the way a full disk
    // would; otherwise it writes atomically as normal.
    FormloomController c([&failing](const QString& target, const QByteArray& bytes) {
        if (failing)
            throw FileWriteError(QStringLiteral("Could not save \"keep.kvf\": No space left on device."));
        writeFileAtomically(target, bytes);
    });
    c.createNewTemplate(s("Plan"));
    c.addFeature(TemplateGeometryType::point, s("Trees"));
    c.saveTemplateFile(path);
    // old holds the bytes of the first save, which every failing case below must leave on disk.
    const QByteArray old = formloom::test::readFile(path);
    c.addField();
    ASSERT_TRUE(c.hasUnsavedChanges());

    // Save and export each meet a disk failure and a serialization failure. Because the added
    // field makes the template differ from the file, an unchanged file proves the writer never
    // replaced it.
    const struct {
        const char* name;
        std::function<void()> arrange;
        std::function<QString()> fail;
        const char* message; // a piece of the failure's message
    } cases[] = {
        {"save with a failing disk", [&] { failing = true; },
         [&] { return failureOf<FileWriteError>([&] { c.saveTemplateFile(path); }); }, "keep.kvf"},
        {"export with a failing disk", [&] { failing = true; },
         [&] { return failureOf<FileWriteError>([&] { c.exportTemplateFile(path); }); }, "keep.kvf"},
        {"a field limit without a JSON form",
         [&] {
             // The rows run in order on the same controller. Clearing the flag here makes the NaN
             // row a pure serialization failure, and the infinity row relies on it staying clear.
             failing = false;
             c.updateFieldMinimum(std::nan(""));
         },
         [&] { return failureOf<JsonWriteError>([&] { c.saveTemplateFile(path); }); }, "finite"},
        {"an infinite limit on export", [&] { c.updateFieldMinimum(std::numeric_limits<double>::infinity()); },
         [&] { return failureOf<JsonWriteError>([&] { c.exportTemplateFile(path); }); }, "finite"},
    };
    for (const auto& cs : cases) {
        cs.arrange();
        // A time long past, so that the attempt's own time cannot match it.
        c.templateModel()->modifiedAt = DateTime::fromMicroseconds(1000, true);
        const StateSnapshot before(c);
        CountingListener listener(c);
        const QString message = cs.fail();
        EXPECT_TRUE(message.contains(s(cs.message))) << cs.name << ": " << message.toStdString();
        EXPECT_EQ(listener.take(), 0) << cs.name;
        // The file still holds the bytes of the first save, even after the disk failures on save
        // and export.
        EXPECT_EQ(formloom::test::readFile(path), old) << cs.name;
        before.expectSame(c, cs.name);
    }

    // The real writer fails the same way when the folder cannot hold the file.
    FormloomController real;
    real.createNewTemplate(s("Plan"));
    const QString blocker = dir.filePath(s("not-a-folder"));
    ASSERT_TRUE(formloom::test::writeFile(blocker, "x"));
    const StateSnapshot before(real);
    const QString message =
        failureOf<FileWriteError>([&] { real.saveTemplateFile(blocker + QStringLiteral("/plan.kvf")); });
    EXPECT_TRUE(message.contains(QLatin1String("plan.kvf"))) << message.toStdString();
    before.expectSame(real, "a file in place of the folder");
    // Only the earlier files are present, so the failed write left no partial or temporary file.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), (QStringList{s("keep.kvf"), s("not-a-folder")}));
}

// The limits are given as the strings Infinity and NaN. Opening accepts them, validation compares
// them like numbers, and save refuses to write them.
TEST(FormloomControllerFiles, NonFiniteLimitsFromAFileAreValidatedAndRefusedOnSave)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(s("limits.kvf"));
    const QByteArray file = R"({"id": "t", "title": "T", "features": [{"id": "f", "title": "F", "sections": [
        {"id": "s", "title": "S", "fields": [
          {"id": "a", "label": "A", "type": "decimal",
           "validators": [{"type": "min", "value": "Infinity"}, {"type": "max", "value": 5}]},
          {"id": "b", "label": "B", "type": "decimal",
           "validators": [{"type": "min", "value": "NaN"}, {"type": "max", "value": 1}]}]}]}]})";
    ASSERT_TRUE(formloom::test::writeFile(path, file));
    FormloomController c;
    c.openTemplateFile(path);
    // NaN is neither greater nor smaller than anything, so only A's range is reversed.
    const QStringList issues = c.validateTemplate();
    EXPECT_TRUE(issues.contains(s("Field \"A\" has a minimum greater than its maximum.")))
        << issues.join(u'\n').toStdString();
    EXPECT_FALSE(issues.join(u'\n').contains(s("\"B\""))) << issues.join(u'\n').toStdString();

    // The message names Infinity, which is A's minimum and comes before B's NaN in the file.
    const QString message = failureOf<JsonWriteError>([&] { c.saveTemplateFile(path); });
    EXPECT_EQ(message, s("The number Infinity cannot be saved: only finite numbers can be written."));
    // The refusal leaves the file byte for byte as written and adds no other file.
    EXPECT_EQ(formloom::test::readFile(path), file);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{s("limits.kvf")});
}

// Every operation that acts marks the template changed, except the selections, validation
// and the export status, which leave a saved template saved.
TEST(FormloomControllerFiles, EditsMarkTheTemplateChangedSelectionsDoNot)
{
    // Updates without values and a reorder to the same index still count as changes. Only
    // selections, validation and markExported leave the template clean.
    const struct {
        const char* name;
        std::function<void(Scene&)> act;
        bool changes;
    } cases[] = {
        {"select template", [](Scene& sc) { sc.controller.selectTemplate(); }, false},
        {"select feature", [](Scene& sc) { sc.controller.selectFeature(sc.roads); }, false},
        {"select section", [](Scene& sc) { sc.controller.selectSection(sc.general); }, false},
        {"select field", [](Scene& sc) { sc.controller.selectField(sc.general, sc.first); }, false},
        {"validate", [](Scene& sc) { sc.controller.validateTemplate(); }, false},
        {"mark exported", [](Scene& sc) { sc.controller.markExported(s("x.kvf")); }, false},
        {"add feature", [](Scene& sc) { sc.controller.addFeature(TemplateGeometryType::line, s("L")); }, true},
        {"add field", [](Scene& sc) { sc.controller.addField(); }, true},
        {"duplicate feature", [](Scene& sc) { sc.controller.duplicateSelection(); }, true},
        {"move feature", [](Scene& sc) { sc.controller.moveSelectionDown(); }, true},
        {"reorder to the same place", [](Scene& sc) { sc.controller.reorderFields(sc.general, 1, 1); }, true},
        {"update template without values", [](Scene& sc) { sc.controller.updateTemplate({}); }, true},
        {"update feature", [](Scene& sc) { sc.controller.updateFeature({.title = s("T")}); }, true},
        {"update field",
         [](Scene& sc) {
             sc.controller.selectField(sc.general, sc.first);
             sc.controller.updateField({});
         },
         true},
        {"field limit",
         [](Scene& sc) {
             sc.controller.selectField(sc.general, sc.first);
             sc.controller.updateFieldMaximumLength(std::nullopt);
         },
         true},
        {"rule",
         [](Scene& sc) {
             sc.controller.selectField(sc.general, sc.first);
             sc.controller.addRuleGroup();
         },
         true},
    };
    QTemporaryDir dir;
    for (const auto& cs : cases) {
        Scene scene;
        // Saving first gives each case a clean, saved starting point before the action runs.
        scene.controller.saveTemplateFile(dir.filePath(s("scene.kvf")));
        ASSERT_FALSE(scene.controller.hasUnsavedChanges());
        cs.act(scene);
        EXPECT_EQ(scene.controller.hasUnsavedChanges(), cs.changes) << cs.name;
        // The title gains an asterisk exactly when the case counts as a change. Survey is the
        // title the Scene's template carries.
        EXPECT_EQ(scene.controller.documentTitle(), cs.changes ? s("Survey *") : s("Survey")) << cs.name;
    }
}
