/*
 * Drives the app shell's commands from end to end. Each test builds a Shell: an app window over an
 * in-memory settings store, scripted desktop file dialogs and a fake native window service. It
 * then calls shell commands or clicks dialog buttons and checks the dialogs, mode, settings, files
 * and window calls that follow. Answers are queued in desktop->fileAnswers and used one per file
 * dialog; a std::nullopt answer or an empty queue acts as a cancelled dialog. Dialogs are found by
 * visibility, because a closed one lingers until the event loop turns, and several tests save
 * window grabs to the test output folder.
 */
#include "app/lumecarta_one_formloom_app.h"
#include "models/window_mode.h"
#include "platform/desktop/desktop_color_scheme.h"
#include "platform/messenger/method_channel.h"
#include "platform/settings/settings_store.h"
#include "platform/windows/multi_window_client.h"
#include "screens/app_shell_screen.h"
#include "screens/shell/app_shell_dialogs.h"
#include "services/kvx_package_service.h"
#include "services/shapefile_compiler_service.h"
#include "support/generated_shapefile_set.h"
#include "support/test_support.h"
#include "support/window_input.h"
#include "widgets/app_button.h"
#include "widgets/desktop_services.h"
#include "widgets/modal_dialog.h"
#include "widgets/outlined_field.h"
#include "widgets/progress_spinner.h"
#include "widgets/snack_bar.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

using namespace formloom;
using formloom::platform::InMemorySettingsStore;
using formloom::test::fixturePath;
using formloom::test::writeFile;

namespace {

// Reports no dark preference and ignores change listeners, so the shell's "system" theme does not
// depend on the machine running the tests.
class NoDesktop final : public platform::DesktopColorScheme {
public:
    std::optional<bool> prefersDark() const override { return false; }
    void setChangeListener(std::function<void()>) override {}
};

// The native side of the multi-window service, answering over a messenger of its own:
// it keeps a list of windows and records the calls; a non-empty `failure` fails every call.
class FakeWindowService {
public:
    // The channel is bound to this fake's own messenger; clients made by source() use the same
    // messenger, so their calls reach the handler below.
    FakeWindowService() : channel_(messenger_, platform::MultiWindowClient::kChannel)
    {
        channel_.setMethodCallHandler(
            [this](const platform::MethodCall& call, std::unique_ptr<platform::MethodResult> result) {
                // Every call is recorded first, including calls that then fail.
                calls << call.method;
                // When failure is set, every method answers with the error code FAILED and failure
                // as its message, which the shell shows as the dialog text.
                if (!failure.isEmpty()) {
                    result->error(QStringLiteral("FAILED"), failure);
                    return;
                }
                // Only createWindow and showWindow read this map; they expect it to hold their
                // keys.
                const auto* map = call.arguments.get<platform::EncodableMap>();
                if (call.method == QLatin1String("listWindows")) {
                    platform::EncodableList list;
                    for (const auto& window : windows)
                        list.push_back(platform::EncodableMap{{QStringLiteral("id"), window.id},
                                                              {QStringLiteral("argument"), window.argument}});
                    result->success(list);
                } else if (call.method == QLatin1String("createWindow")) {
                    // createWindow records its argument and hidden flag, lists the new window and
                    // answers with its id. Ids start at 1, so the first window created in a test
                    // is id 1, whatever ids were seeded into windows.
                    const QString argument = *map->find(QStringLiteral("argument"))->get<QString>();
                    created.push_back({argument, *map->find(QStringLiteral("hiddenAtLaunch"))->get<bool>()});
                    windows.push_back({nextId_, argument});
                    result->success(nextId_++);
                } else if (call.method == QLatin1String("showWindow")) {
                    // showWindow records only the id; it does not check that such a window exists.
                    shown.push_back(*map->find(QStringLiteral("id"))->integer());
                    result->success();
                } else {
                    // Any other method is answered as not implemented.
                    result->notImplemented();
                }
            });
    }

    // Each call of the returned factory makes a new client on the shared messenger.
    AppShellScreen::WindowClientSource source()
    {
        return [this] { return std::make_shared<platform::MultiWindowClient>(messenger_); };
    }

    // Windows reported by listWindows; tests may seed them, and createWindow appends to them.
    std::vector<platform::WindowDefinition> windows;
    std::vector<std::pair<QString, bool>> created; // argument, hidden at launch
    std::vector<int64_t> shown;
    QStringList calls;
    // Empty means every call succeeds.
    QString failure;

private:
    platform::BinaryMessenger messenger_;
    platform::MethodChannel channel_;
    int64_t nextId_ = 1;
};

// store, desktop and windows are declared before app, so they are built before the app and
// destroyed after it.
struct Shell {
    explicit Shell(const QString& theme = QStringLiteral("light"))
        : store(std::make_shared<InMemorySettingsStore>()), desktop(std::make_shared<ScriptedDesktopServices>())
    {
        // The theme is stored before the app is built, so the app starts in that theme.
        store->setString(QStringLiteral("app_theme_preference"), theme);
        app = std::make_unique<LumecartaOneFormloomApp>(false, std::nullopt, store, std::make_shared<NoDesktop>(),
                                                        nullptr, desktop);
        app->resize(1280, 800);
        app->show();
        // shell points into the app and is not owned here.
        shell = dynamic_cast<AppShellScreen*>(app->home());
        // Data viewer calls go to the fake service rather than to a real one.
        shell->setWindowClientSource(windows.source());
        (void)QTest::qWaitFor([this] { return !shell->isLoadingRecent(); }, 2000);
    }

    // The dialogs shown now (a closed one is deleted on the next turn of the event loop).
    QList<ModalDialog*> openDialogs() const
    {
        // Hidden dialogs are left out, because a dialog that has just closed still exists until it
        // is deleted.
        QList<ModalDialog*> shown;
        for (auto* d : shell->findChildren<ModalDialog*>())
            if (d->isVisible())
                shown << d;
        return shown;
    }
    ModalDialog* dialog() const
    {
        const auto all = openDialogs();
        // The last dialog found is taken as the one in front.
        return all.isEmpty() ? nullptr : all.last();
    }
    // Returns null if no dialog with this title is in front after five seconds, so callers assert
    // on the result.
    ModalDialog* waitForDialog(const QString& title) const
    {
        (void)QTest::qWaitFor([&] { return dialog() && dialog()->title() == title; }, 5000);
        ModalDialog* d = dialog();
        // Checked again because qWaitFor may have timed out.
        return d && d->title() == title ? d : nullptr;
    }
    static AppButton* button(ModalDialog* dialog, const QString& text)
    {
        // Matches the exact button text and returns the first match.
        for (auto* b : dialog->findChildren<AppButton*>())
            if (b->text() == text)
                return b;
        return nullptr;
    }
    static QString text(ModalDialog* dialog)
    {
        // Dialogs with a dialogText label are read from it; others fall back to message().
        auto* label = dialog->findChild<QLabel*>(QStringLiteral("dialogText"));
        return label ? label->text() : dialog->message();
    }
    void grab(const QString& name) const
    {
        // The folder is made on each grab, so the first grab of a run also works.
        QDir().mkpath(QStringLiteral(FORMLOOM_TEST_OUTPUT));
        app->grab().save(QStringLiteral(FORMLOOM_TEST_OUTPUT "/") + name);
    }

    std::shared_ptr<InMemorySettingsStore> store;
    std::shared_ptr<ScriptedDesktopServices> desktop;
    FakeWindowService windows;
    std::unique_ptr<LumecartaOneFormloomApp> app;
    AppShellScreen* shell = nullptr;
};

// Tests rely on the boxes coming in the order Point, Line, Polygon.
QList<QCheckBox*> typeBoxes(ModalDialog* dialog)
{
    return dialog->findChildren<QCheckBox*>();
}

} // namespace

TEST(AppShellCommands, CreateTemplateTrimsTheNameMakesTheIdAndSwitchesToDesign)
{
    Shell s;
    // The dialog is shown at once, so it can be looked up without waiting.
    s.shell->createTemplate();
    ModalDialog* dialog = s.dialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->title(), QStringLiteral("Create New Template"));
    EXPECT_TRUE(dialog->isDismissible());
    auto* name = dialog->findChild<OutlinedField*>(QStringLiteral("templateName"))->lineEditor();
    EXPECT_TRUE(name->hasFocus());
    EXPECT_TRUE(name->text().isEmpty());
    const auto boxes = typeBoxes(dialog);
    ASSERT_EQ(boxes.size(), 3);
    EXPECT_EQ(boxes[0]->text(), QStringLiteral("Point"));
    EXPECT_EQ(boxes[1]->text(), QStringLiteral("Line"));
    EXPECT_EQ(boxes[2]->text(), QStringLiteral("Polygon"));
    // By default Point and Line are ticked and Polygon is not.
    EXPECT_TRUE(boxes[0]->isChecked() && boxes[1]->isChecked() && !boxes[2]->isChecked());
    s.grab(QStringLiteral("shell_create_template_light.png"));

    // A name of blanks leaves the dialog open, with no message.
    name->setText(QStringLiteral("   "));
    // The name is trimmed before it is checked, so blanks count as no name: the dialog stays open
    // and the mode stays home.
    Shell::button(dialog, QStringLiteral("Create Template"))->click();
    ASSERT_EQ(s.dialog(), dialog);
    EXPECT_EQ(s.shell->mode(), AppMode::home);

    // Spaces at both ends are trimmed. The id expected from "Tree Survey (2024)" is
    // "tree_survey_2024": lower case, with the space, bracket and space between words turned into
    // single underscores and nothing at the ends.
    name->setText(QStringLiteral("  Tree Survey (2024)  "));
    qobject_cast<QPlainTextEdit*>(dialog->findChild<OutlinedField*>(QStringLiteral("templateDescription"))->editor())
        ->setPlainText(QStringLiteral("  Trees of the park\nand the road  "));
    Shell::button(dialog, QStringLiteral("Create Template"))->click();
    // A valid create closes the dialog at once and switches to design.
    EXPECT_EQ(s.dialog(), nullptr);
    EXPECT_EQ(s.shell->mode(), AppMode::design);
    const TemplateModelPtr& made = s.shell->controller().templateModel();
    ASSERT_TRUE(made);
    EXPECT_EQ(made->title, QStringLiteral("Tree Survey (2024)"));
    EXPECT_EQ(made->id, QStringLiteral("tree_survey_2024"));
    EXPECT_EQ(made->description, QStringLiteral("Trees of the park\nand the road"));
    EXPECT_EQ(made->includedGeometryTypes, (GeometryTypeSet{TemplateGeometryType::line, TemplateGeometryType::point}));
    // A template that has just been created is not added to the recent list.
    EXPECT_TRUE(s.shell->recentEntries().empty());
}

TEST(AppShellCommands, CreateTemplateKeepsTheTickOrderAndNeedsOneType)
{
    Shell s(QStringLiteral("dark"));
    s.shell->createTemplate();
    ModalDialog* dialog = s.dialog();
    const auto boxes = typeBoxes(dialog);
    auto* error = dialog->findChild<QLabel*>(QStringLiteral("featureTypeError"));
    AppButton* create = Shell::button(dialog, QStringLiteral("Create Template"));
    // The error line is hidden while at least one type is ticked.
    EXPECT_TRUE(error->isHidden());
    // The boxes stay under the pointer while the error line comes and goes.
    QApplication::processEvents();
    // The Polygon box's place is taken after layout has settled; the later comparisons show that
    // the error line appearing or going does not move the boxes.
    const QPoint before = boxes[2]->mapTo(s.app.get(), QPoint(0, 0));
    boxes[0]->setChecked(false);
    boxes[1]->setChecked(false);
    EXPECT_FALSE(error->isHidden());
    EXPECT_FALSE(create->isEnabled());
    QApplication::processEvents();
    EXPECT_EQ(boxes[2]->mapTo(s.app.get(), QPoint(0, 0)), before);
    // The error line has a real height, so the boxes staying still does not come from an empty
    // label.
    EXPECT_GT(error->height(), 0);
    s.grab(QStringLiteral("shell_create_template_error_dark.png"));
    boxes[0]->setChecked(true);
    boxes[1]->setChecked(true);
    EXPECT_TRUE(error->isHidden());
    EXPECT_TRUE(create->isEnabled());
    QApplication::processEvents();
    EXPECT_EQ(boxes[2]->mapTo(s.app.get(), QPoint(0, 0)), before);
    // A name with no letters or digits is still accepted, and the title keeps it as typed.
    dialog->findChild<OutlinedField*>(QStringLiteral("templateName"))->lineEditor()->setText(QStringLiteral("?!"));
    create->click();
    const TemplateModelPtr& made = s.shell->controller().templateModel();
    ASSERT_TRUE(made);
    // The types are expected in the order they were ticked again: Point, then Line.
    EXPECT_EQ(made->includedGeometryTypes, (GeometryTypeSet{TemplateGeometryType::point, TemplateGeometryType::line}));
    EXPECT_EQ(made->title, QStringLiteral("?!"));
}

TEST(AppShellCommands, CancellingTheCreateDialogChangesNothing)
{
    Shell s;
    s.shell->createTemplate();
    // Escape closes the dismissible create dialog without making a template.
    QTest::keyClick(s.dialog(), Qt::Key_Escape);
    EXPECT_EQ(s.dialog(), nullptr);
    EXPECT_FALSE(s.shell->controller().templateModel());
    EXPECT_EQ(s.shell->mode(), AppMode::home);
}

TEST(AppShellCommands, OpenRemembersTheTemplateAndSwitchesToDesign)
{
    Shell s;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("golden.kvf"));
    ASSERT_TRUE(QFile::copy(fixturePath(QStringLiteral("kvf/golden.kvf")), path));
    // The answer is queued before the command, and the open dialog uses it.
    s.desktop->fileAnswers << path;
    s.shell->openTemplate();
    ASSERT_EQ(s.desktop->calls.size(), 1);
    EXPECT_EQ(s.desktop->calls[0].title, QStringLiteral("Open Lumecarta One template"));
    EXPECT_EQ(s.desktop->calls[0].extensions, QStringList{QStringLiteral("kvf")});
    EXPECT_EQ(s.shell->mode(), AppMode::design);
    // The recent list is updated without blocking, so the test waits for it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return s.shell->recentEntries().size() == 1; }, 2000));
    EXPECT_EQ(s.shell->recentEntries()[0].path, path);
    // The recent entry takes the template's own title and not its file name.
    EXPECT_EQ(s.shell->recentEntries()[0].title, s.shell->controller().templateModel()->title);
}

TEST(AppShellCommands, FileDialogsStartInTheTemplatesFolderOrTheLastOneOfTheirKind)
{
    Shell s;
    QTemporaryDir templates;
    QTemporaryDir shapes;
    const QString path = templates.filePath(QStringLiteral("golden.kvf"));
    ASSERT_TRUE(QFile::copy(fixturePath(QStringLiteral("kvf/golden.kvf")), path));

    // Nothing remembered and no template: the home folder.
    s.desktop->fileAnswers << shapes.filePath(QStringLiteral("roads.shp")) << std::nullopt;
    s.shell->convertShapefileToKvx();
    ASSERT_EQ(s.desktop->calls.size(), 2);
    EXPECT_EQ(s.desktop->calls[0].startFolder, QDir::homePath());
    EXPECT_EQ(s.desktop->calls[1].startFolder, QDir::homePath());
    // The shapefile's folder is remembered for shapefiles only, in the window's settings.
    s.desktop->calls.clear();
    // Only the open dialog is shown this time, since it is cancelled.
    s.desktop->fileAnswers << std::nullopt;
    s.shell->convertShapefileToKvx();
    ASSERT_EQ(s.desktop->calls.size(), 1);
    EXPECT_EQ(s.desktop->calls[0].startFolder, QDir(shapes.path()).absolutePath());
    // The folder is kept under last_folder_shp in the settings store.
    EXPECT_TRUE(s.store->string(QStringLiteral("last_folder_shp")).has_value());

    // Once a template is open, its folder comes first.
    s.desktop->calls.clear();
    // This answer goes to openTemplate's own dialog, which is calls[0] and still starts at home.
    s.desktop->fileAnswers << path;
    s.shell->openTemplate();
    ASSERT_EQ(s.shell->mode(), AppMode::design);
    s.desktop->fileAnswers << std::nullopt;
    s.shell->convertShapefileToKvx();
    ASSERT_EQ(s.desktop->calls.size(), 2);
    EXPECT_EQ(s.desktop->calls[0].startFolder, QDir::homePath());
    // The shapefile dialog now starts in the open template's folder rather than the remembered
    // shapefile folder.
    EXPECT_EQ(s.desktop->calls[1].startFolder, QDir(templates.path()).absolutePath());
}

TEST(AppShellCommands, ReplacingAnUnsavedTemplateAsksFirstAndCancelKeepsIt)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("golden.kvf"));
    ASSERT_TRUE(QFile::copy(fixturePath(QStringLiteral("kvf/golden.kvf")), path));
    struct Case {
        const char* name;
        std::function<void(Shell&)> command;
        // Open and recent row load the file as soon as the user discards; create instead shows its
        // own dialog.
        QString nextDialog; // shown after "Discard changes"; empty when the file opens at once
    };
    const std::vector<Case> cases{
        {"new template", [](Shell& s) { s.shell->createTemplate(); }, QStringLiteral("Create New Template")},
        {"open template", [](Shell& s) { s.shell->openTemplate(); }, {}},
        {"recent row", [&](Shell& s) { s.shell->openTemplate(path); }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Shell s(QStringLiteral("dark"));
        // The answer is queued before the question, so a file dialog shown too early would use it,
        // which the check below catches.
        s.desktop->fileAnswers << path;
        // A template made through the controller has unsaved changes, and the shell stays on home.
        s.shell->controller().createNewTemplate(QStringLiteral("Unsaved"), {TemplateGeometryType::point});
        c.command(s);
        ModalDialog* question = s.waitForDialog(QStringLiteral("Unsaved changes"));
        ASSERT_NE(question, nullptr);
        EXPECT_EQ(Shell::text(question),
                  QStringLiteral("The current template has unsaved changes. Continue and discard them?"));
        EXPECT_TRUE(s.desktop->calls.empty()) << "no file dialog before the answer";
        Shell::button(question, QStringLiteral("Cancel"))->click();
        // Lets the cancelled question close before the checks.
        QTest::qWait(10);
        EXPECT_EQ(s.dialog(), nullptr);
        EXPECT_EQ(s.shell->controller().templateModel()->title, QStringLiteral("Unsaved"));
        EXPECT_TRUE(s.shell->controller().hasUnsavedChanges());
        EXPECT_EQ(s.shell->mode(), AppMode::home);

        // The same command again; Cancel used no file answer, so path is still queued.
        c.command(s);
        question = s.waitForDialog(QStringLiteral("Unsaved changes"));
        ASSERT_NE(question, nullptr);
        Shell::button(question, QStringLiteral("Discard changes"))->click();
        if (c.nextDialog.isEmpty()) {
            EXPECT_EQ(s.shell->mode(), AppMode::design);
            EXPECT_NE(s.shell->controller().templateModel()->title, QStringLiteral("Unsaved"));
        } else {
            ASSERT_NE(s.waitForDialog(c.nextDialog), nullptr);
        }
    }
}

TEST(AppShellCommands, ClosingTheWindowWithUnsavedChangesAsksFirst)
{
    for (const QString& theme : {QStringLiteral("light"), QStringLiteral("dark")}) {
        Shell s(theme);
        s.shell->controller().createNewTemplate(QStringLiteral("Unsaved"), {TemplateGeometryType::point});
        // close() is refused while the question is open; the window closes only after Discard.
        EXPECT_FALSE(s.app->close());
        ModalDialog* question = s.waitForDialog(QStringLiteral("Unsaved changes"));
        ASSERT_NE(question, nullptr);
        s.grab(QStringLiteral("shell_close_unsaved_") + theme + QStringLiteral(".png"));
        Shell::button(question, QStringLiteral("Cancel"))->click();
        QTest::qWait(10);
        EXPECT_TRUE(s.app->isVisible());
        EXPECT_TRUE(s.shell->controller().hasUnsavedChanges());

        EXPECT_FALSE(s.app->close());
        Shell::button(s.waitForDialog(QStringLiteral("Unsaved changes")), QStringLiteral("Discard changes"))->click();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !s.app->isVisible(); }, 2000));
    }
    // A shell with no template has nothing unsaved.
    Shell saved;
    EXPECT_TRUE(saved.app->close()) << "nothing unsaved closes at once";
}

TEST(AppShellCommands, OpenCancelledMissingAndBrokenFiles)
{
    Shell s;
    QTemporaryDir dir;
    // Cancelled: nothing at all.
    s.shell->openTemplate();
    EXPECT_EQ(s.dialog(), nullptr);
    EXPECT_FALSE(s.shell->snackBar().isShowingMessage());

    // A recent entry whose file is gone is forgotten.
    const QString gone = dir.filePath(QStringLiteral("gone.kvf"));
    // Added to the library, then reloaded so the shell's own list shows the entry.
    s.shell->library().remember(gone, QStringLiteral("Gone"));
    s.shell->loadRecent();
    ASSERT_TRUE(QTest::qWaitFor([&] { return s.shell->recentEntries().size() == 1; }, 2000));
    // Opening a missing file shows a message, removes the entry from the library and, once
    // reloaded, from the shell's list, and stays on home.
    s.shell->openTemplate(gone);
    EXPECT_EQ(s.shell->snackBar().currentMessage(), QStringLiteral("The template file no longer exists."));
    EXPECT_TRUE(s.shell->library().loadRecent().empty());
    ASSERT_TRUE(QTest::qWaitFor([&] { return s.shell->recentEntries().empty(); }, 2000));
    EXPECT_EQ(s.shell->mode(), AppMode::home);

    // A file that is not a template.
    const QString broken = dir.filePath(QStringLiteral("broken.kvf"));
    // The content is not valid JSON, so opening fails with a dismissible dialog and the file is
    // not remembered.
    ASSERT_TRUE(writeFile(broken, "{ not json"));
    s.shell->openTemplate(broken);
    ModalDialog* dialog = s.dialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->title(), QStringLiteral("Unable to open template"));
    EXPECT_FALSE(dialog->message().isEmpty());
    EXPECT_TRUE(dialog->isDismissible());
    EXPECT_NE(Shell::button(dialog, QStringLiteral("Close")), nullptr);
    EXPECT_EQ(s.shell->mode(), AppMode::home);
    EXPECT_TRUE(s.shell->library().loadRecent().empty());
}

namespace {

// Copies the fixture point shapefile set into `dir` as Points.*, the extensions in upper case
// when asked; returns the path of its .shp file, or nothing when a copy failed.
QString copyPointsSet(const QTemporaryDir& dir, bool upperCaseExtensions)
{
    // Stops at the first copy that fails and returns an empty path, which callers assert against.
    for (const char* ext : {"shp", "shx", "dbf", "prj"}) {
        const QString suffix = upperCaseExtensions ? QString::fromLatin1(ext).toUpper() : QString::fromLatin1(ext);
        if (!QFile::copy(fixturePath(QStringLiteral("shapefile/points_pyshp.") + QLatin1String(ext)),
                         dir.filePath(QStringLiteral("Points.") + suffix)))
            return {};
    }
    return dir.filePath(upperCaseExtensions ? QStringLiteral("Points.SHP") : QStringLiteral("Points.shp"));
}

} // namespace

TEST(AppShellCommands, ConvertsAShapefileIntoAPackageAndOffersTheDataViewer)
{
    Shell s;
    QTemporaryDir dir;
    // Upper-case extensions check that a .SHP file is accepted.
    const QString shp = copyPointsSet(dir, true);
    ASSERT_FALSE(shp.isEmpty());
    const QString save = dir.filePath(QStringLiteral("roads_2024"));
    // The first answer goes to the shapefile dialog; the second, a save path with no extension,
    // goes to the save dialog.
    s.desktop->fileAnswers << shp << save;
    s.shell->convertShapefileToKvx();
    ASSERT_EQ(s.desktop->calls.size(), 2);
    EXPECT_EQ(s.desktop->calls[0].title, QStringLiteral("Select Shapefile to convert"));
    EXPECT_EQ(s.desktop->calls[0].extensions, QStringList{QStringLiteral("shp")});
    EXPECT_EQ(s.desktop->calls[1].title, QStringLiteral("Save Lumecarta package"));
    EXPECT_EQ(s.desktop->calls[1].extensions, QStringList{QStringLiteral("kvx")});
    // The suggested name is the shapefile's base name with .kvx.
    EXPECT_EQ(s.desktop->calls[1].suggestedName, QStringLiteral("Points.kvx"));
    // The progress dialog is shown as soon as the save path is chosen, cannot be dismissed and
    // shows a spinner.
    ModalDialog* progress = s.dialog();
    ASSERT_NE(progress, nullptr);
    EXPECT_FALSE(progress->isDismissible());
    EXPECT_NE(progress->findChild<ProgressSpinner*>(), nullptr);
    s.grab(QStringLiteral("shell_conversion_progress_light.png"));

    ModalDialog* done = s.waitForDialog(QStringLiteral("KVX Created Successfully"));
    ASSERT_NE(done, nullptr);
    EXPECT_FALSE(done->isDismissible());
    // Only the success dialog is left, because the progress dialog closed before it opened.
    EXPECT_EQ(s.openDialogs().size(), 1); // the progress dialog has closed
    EXPECT_EQ(s.shell->snackBar().currentMessage(), QStringLiteral("Conversion complete."));
    s.grab(QStringLiteral("shell_kvx_created_light.png"));
    // The success dialog cannot be dismissed, so Escape leaves it in front.
    QTest::keyClick(done, Qt::Key_Escape);
    ASSERT_EQ(s.dialog(), done);

    // .kvx is added to the typed name, and the layer inside is named after it ("roads_2024"), not
    // after the shapefile.
    const QString package = save + QStringLiteral(".kvx");
    ASSERT_TRUE(QFileInfo::exists(package));
    auto read = KvxPackageService().open(package);
    ASSERT_TRUE(QTest::qWaitFor([&] { return read.isFinished(); }, 5000));
    const std::vector<MapLayerSource> layers = read.takeResult();
    ASSERT_EQ(layers.size(), 1u);
    // Compiling the same shapefile directly gives what the package should hold.
    const MapLayerSource compiled = ShapefileCompilerService().compileInWorker(shp);
    EXPECT_EQ(layers[0].name, QStringLiteral("roads_2024"));
    EXPECT_EQ(layers[0].geometryType, compiled.geometryType);
    EXPECT_EQ(layers[0].fields, compiled.fields);
    EXPECT_EQ(layers[0].features.size(), compiled.features.size());
    EXPECT_EQ(layers[0].featureJson(), compiled.featureJson());

    // The viewer window is created hidden with "data-viewer|" and the encoded package path, then
    // shown by its id, 1.
    Shell::button(done, QStringLiteral("Open Data Viewer"))->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return s.windows.shown.size() == 1; }, 2000));
    ASSERT_EQ(s.windows.created.size(), 1u);
    EXPECT_EQ(s.windows.created[0].first, QStringLiteral("data-viewer|") + encodeUriComponent(package));
    EXPECT_TRUE(s.windows.created[0].second);
    EXPECT_EQ(s.windows.shown[0], 1);

    // The plain window is never the package's window.
    s.shell->openDataViewerWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return s.windows.shown.size() == 2; }, 2000));
    ASSERT_EQ(s.windows.created.size(), 2u);
    EXPECT_EQ(s.windows.created[1].first, QStringLiteral("data-viewer"));
}

TEST(AppShellCommands, ConversionAsksBeforeReplacingAPackageTheSaveDialogNeverNamed)
{
    Shell s;
    QTemporaryDir dir;
    const QString shp = copyPointsSet(dir, false);
    ASSERT_FALSE(shp.isEmpty());
    // "o.zip" typed in the save dialog, which asked nothing: o.zip.kvx is what is written.
    const QString typed = dir.filePath(QStringLiteral("o.zip"));
    const QString existing = typed + QStringLiteral(".kvx");
    ASSERT_TRUE(writeFile(existing, "an older package"));
    const QString question = QStringLiteral("\u201co.zip.kvx\u201d already exists. Do you want to replace it?");
    // Each pass queues both file answers again, because each conversion uses two dialogs.
    for (const char* answer : {"Cancel", "Replace"}) {
        SCOPED_TRACE(answer);
        s.desktop->fileAnswers << shp << typed;
        // Clicks the button by its text, which reaches the command the way a user does.
        ASSERT_TRUE(test::clickText(s.shell, QStringLiteral("SHP \u2192 KVX")));
        ASSERT_TRUE(test::waitFor([&] { return test::findVisible(s.shell, question) != nullptr; }, 2000));
        ASSERT_TRUE(test::clickText(s.shell, QString::fromLatin1(answer)));
        if (QLatin1String(answer) == QLatin1String("Cancel")) {
            test::settleEvents();
            EXPECT_TRUE(s.openDialogs().isEmpty());
            // Cancel closes every dialog and leaves the old package untouched.
            EXPECT_EQ(test::readFile(existing), QByteArray("an older package"));
            continue;
        }
        ASSERT_NE(s.waitForDialog(QStringLiteral("KVX Created Successfully")), nullptr);
        EXPECT_EQ(KvxPackageService().readPackage(existing).size(), 1u);
        // Replace writes a one-layer package to o.zip.kvx and nothing at the typed path.
        EXPECT_FALSE(QFileInfo::exists(typed));
    }
}

TEST(AppShellCommands, ConversionFailureShowsTheCompilersMessage)
{
    Shell s(QStringLiteral("dark"));
    QTemporaryDir dir;
    const QString shp = dir.filePath(QStringLiteral("lonely.shp"));
    // A hundred zero bytes and no companion files, which the compiler rejects.
    ASSERT_TRUE(writeFile(shp, QByteArray(100, '\0')));
    QString expected;
    // The message is taken from compiling directly, so the dialog text can be compared exactly.
    try {
        (void)ShapefileCompilerService().compileInWorker(shp);
    } catch (const UserError& failure) {
        expected = failure.message();
    }
    ASSERT_FALSE(expected.isEmpty());
    // An upper-case .KVX extension; the check below shows nothing is written there when the
    // conversion fails.
    s.desktop->fileAnswers << shp << dir.filePath(QStringLiteral("out.KVX"));
    s.shell->convertShapefileToKvx();
    ModalDialog* failed = s.waitForDialog(QStringLiteral("Conversion failed"));
    ASSERT_NE(failed, nullptr);
    // Only the failure dialog remains, because the progress dialog has closed.
    EXPECT_EQ(s.openDialogs().size(), 1);
    EXPECT_EQ(Shell::text(failed), expected);
    EXPECT_TRUE(failed->isDismissible());
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("out.KVX"))));
    s.grab(QStringLiteral("shell_conversion_failed_dark.png"));
    EXPECT_EQ(s.shell->mode(), AppMode::home);
}

TEST(AppShellCommands, CancelledConversionDialogsDoNothing)
{
    Shell s;
    s.shell->convertShapefileToKvx(); // the open dialog cancelled
    s.desktop->fileAnswers << QStringLiteral("/nowhere/a.shp");
    s.shell->convertShapefileToKvx(); // the save dialog cancelled
    // One call for the first command and two for the second; the shapefile path is never read,
    // since the save dialog is cancelled.
    EXPECT_EQ(s.desktop->calls.size(), 3);
    EXPECT_EQ(s.dialog(), nullptr);
}

TEST(AppShellCommands, PlainDataViewerWindowIsReusedAndFailuresAreShown)
{
    Shell s;
    // A seeded window for a package; the plain command must not reuse it.
    s.windows.windows.push_back({7, QStringLiteral("data-viewer|%2Fa.kvx")});
    s.shell->openDataViewerWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return s.windows.shown.size() == 1; }, 2000));
    ASSERT_EQ(s.windows.created.size(), 1u);
    EXPECT_EQ(s.windows.created[0], std::make_pair(QStringLiteral("data-viewer"), true));
    s.shell->openDataViewerWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return s.windows.shown.size() == 2; }, 2000));
    // The second call finds the plain window it made and shows it again without creating another.
    EXPECT_EQ(s.windows.created.size(), 1u);
    EXPECT_EQ(s.windows.shown[1], s.windows.shown[0]);

    // From here on, every call to the fake service fails with this message, which becomes the
    // dialog text.
    s.windows.failure = QStringLiteral("No more windows.");
    s.shell->openDataViewerWindow();
    ModalDialog* failed = s.waitForDialog(QStringLiteral("Unable to open Data Viewer"));
    ASSERT_NE(failed, nullptr);
    EXPECT_EQ(Shell::text(failed), QStringLiteral("No more windows."));
    // Closed by hand so the next lookup finds only the next dialog.
    failed->closeDialog();

    s.shell->openDataViewerWithKvx(QStringLiteral("/maps/a.kvx"));
    failed = s.waitForDialog(QStringLiteral("Conversion complete"));
    ASSERT_NE(failed, nullptr);
    // The package path and the service's message are joined with blank lines.
    EXPECT_EQ(Shell::text(failed),
              QStringLiteral("The .kvx package was created, but Data Viewer could not be opened automatically.\n\n"
                             "/maps/a.kvx\n\nNo more windows."));
    failed->closeDialog();

    // A window without the service.
    s.shell->setWindowClientSource({});
    s.shell->openDataViewerWindow();
    failed = s.waitForDialog(QStringLiteral("Unable to open Data Viewer"));
    ASSERT_NE(failed, nullptr);
    EXPECT_EQ(Shell::text(failed), AppShellScreen::kNoWindowService);
}

TEST(AppShellCommands, SettingsSwitchTheThemeAtOnce)
{
    Shell s;
    s.shell->openSettings();
    ModalDialog* dialog = s.dialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->title(), QStringLiteral("Settings"));
    EXPECT_TRUE(dialog->isDismissible());
    const auto radios = dialog->findChildren<QRadioButton*>();
    ASSERT_EQ(radios.size(), 3);
    EXPECT_EQ(radios[0]->text(), QStringLiteral("Use Windows setting"));
    EXPECT_EQ(radios[1]->text(), QStringLiteral("Light"));
    EXPECT_EQ(radios[2]->text(), QStringLiteral("Dark"));
    // Light is checked because the store held "light" when the app started.
    EXPECT_TRUE(radios[1]->isChecked());
    s.grab(QStringLiteral("shell_settings_light.png"));
    // The choice applies at once to the app, the shell and the store, before Done is clicked.
    radios[2]->click();
    EXPECT_EQ(s.app->themePreference(), AppThemePreference::dark);
    EXPECT_EQ(s.shell->themePreference(), AppThemePreference::dark);
    EXPECT_TRUE(radios[2]->isChecked());
    EXPECT_EQ(s.store->string(QStringLiteral("app_theme_preference")), QStringLiteral("dark"));
    // Waits out the theme animation so the grab shows the finished dark theme.
    QTest::qWait(LumecartaOneFormloomApp::kThemeAnimationMs + 100);
    s.grab(QStringLiteral("shell_settings_dark.png"));
    Shell::button(dialog, QStringLiteral("Done"))->click();
    EXPECT_EQ(s.dialog(), nullptr);
    EXPECT_EQ(s.app->themePreference(), AppThemePreference::dark);
}

// Every dialog of the shell in both themes: Escape closes exactly the dismissible ones.
TEST(AppShellCommands, EveryDialogInBothThemesClosesOnEscapeOnlyWhenDismissible)
{
    struct Case {
        const char* name;
        std::function<ModalDialog*(QWidget*)> open;
        bool dismissible;
    };
    // Each dialog is opened directly through its show function with empty arguments, without going
    // through a command.
    const std::vector<Case> cases = {
        {"create", [](QWidget* s) { return showCreateTemplateDialog(s, {}); }, true},
        {"open_failed",
         [](QWidget* s) {
             return ModalDialog::showMessage(s, QStringLiteral("Unable to open template"),
                                             QStringLiteral("The file is not a template."));
         },
         true},
        {"progress", [](QWidget* s) { return showConversionProgressDialog(s); }, false},
        {"created", [](QWidget* s) { return showPackageCreatedDialog(s, {}); }, false},
        {"viewer_failed",
         [](QWidget* s) {
             return showSelectableMessage(s, QStringLiteral("Unable to open Data Viewer"),
                                          QStringLiteral("No window."));
         },
         true},
        {"settings", [](QWidget* s) { return showSettingsDialog(s, AppThemePreference::system, {}); }, true},
    };
    for (const QString& theme : {QStringLiteral("light"), QStringLiteral("dark")}) {
        Shell s(theme);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " " + theme.toStdString());
            ModalDialog* dialog = c.open(s.shell);
            // Lets the dialog appear before the grab.
            QTest::qWait(50);
            s.grab(QStringLiteral("shell_dialog_%1_%2.png").arg(QLatin1String(c.name), theme));
            EXPECT_EQ(dialog->isDismissible(), c.dismissible);
            QTest::keyClick(dialog, Qt::Key_Escape);
            // Escape closes exactly the dismissible dialogs.
            EXPECT_EQ(s.dialog() == nullptr, c.dismissible);
            if (!c.dismissible)
                dialog->closeDialog();
        }
    }
}

TEST(AppShellCommands, ConversionEndsQuietlyWhenTheShellIsNoLongerShown)
{
    Shell s;
    // The save path's folder does not exist; the app is hidden while the conversion is still
    // running.
    s.desktop->fileAnswers << fixturePath(QStringLiteral("shapefile/points_pyshp.shp")) << QStringLiteral("/nowhere/x");
    s.shell->convertShapefileToKvx();
    QPointer<ModalDialog> progress = s.dialog();
    ASSERT_TRUE(progress);
    s.app->hide();
    // The progress dialog goes away after the job ends, and neither a success nor a failure dialog
    // or message is shown.
    ASSERT_TRUE(QTest::qWaitFor([&] { return progress.isNull(); }, 5000));
    EXPECT_TRUE(s.shell->findChildren<ModalDialog*>().isEmpty());
    EXPECT_FALSE(s.shell->snackBar().isShowingMessage());
}

TEST(AppShellCommands, HidingTheShellCancelsTheConversionAndWritesNothing)
{
    Shell s;
    QTemporaryDir dir;
    // Large enough that the conversion is still running when the shell goes.
    const QString shp = test::writeGeneratedLineSet(dir.path(), 30'000, 10);
    // Hidden files are listed too, so any file left behind would also change the list.
    const QStringList before = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
    s.desktop->fileAnswers << shp << dir.filePath(QStringLiteral("roads"));
    s.shell->convertShapefileToKvx();
    QPointer<ModalDialog> progress = s.dialog();
    ASSERT_TRUE(progress);
    s.app->hide();
    // The progress dialog closes once the conversion has ended.
    ASSERT_TRUE(QTest::qWaitFor([&] { return progress.isNull(); }, 10000));
    // Cancelling leaves the folder exactly as before: no package and no leftover file.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), before);
    EXPECT_FALSE(s.shell->snackBar().isShowingMessage());
}
