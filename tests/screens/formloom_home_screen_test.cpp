// The designer screen on a real controller: its frame, the toolbar and menu bar commands,
// the file commands with their dialogs, and what it looks like in both themes.
#include "screens/formloom_home_screen.h"

#include "app/lumecarta_one_formloom_app.h"
#include "app/web_addresses.h"
#include "controllers/formloom_controller.h"
#include "platform/settings/settings_store.h"
#include "screens/designer/designer_status_bar.h"
#include "screens/designer/main_toolbar.h"
#include "screens/designer/top_menu_bar.h"
#include "support/manual_timer.h"
#include "support/test_support.h"
#include "support/window_input.h"
#include "widgets/app_button.h"
#include "widgets/desktop_services.h"
#include "widgets/menu_button.h"
#include "widgets/menu_panel.h"
#include "widgets/modal_dialog.h"
#include "widgets/outlined_field.h"
#include "widgets/panel.h"
#include "widgets/snack_bar.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

using namespace formloom;
using formloom::test::ManualTimers;

namespace {

// Converts a QString to std::string so that it can be streamed into gtest failure messages.
std::string str(const QString& text)
{
    return text.toStdString();
}

// Each test gets a fresh scratch folder, controller, scripted desktop and set of manual timers,
// plus a screen built in SetUp with a Preview command. The screen's callbacks only record what
// happened: chosen themes, call counts and the template title seen when Home is called.
class DesignerScreen : public ::testing::Test {
protected:
    void SetUp() override
    {
        // An ASSERT in SetUp aborts the test before its body runs, so no test writes into a folder
        // that could not be created.
        ASSERT_TRUE(dir.isValid());
        makeScreen(true);
    }

    // A new screen on the controller in a window of the given theme ("light" or "dark");
    // `preview` gives it a Preview command.
    void makeScreen(bool preview, const QString& theme = QStringLiteral("light"))
    {
        // The screen is freed before the root. Freeing the root first would make Qt delete the
        // screen as its child, and the unique_ptr would then delete it a second time.
        screen.reset();
        root.reset();
        auto store = std::make_shared<platform::InMemorySettingsStore>();
        store->setString(QStringLiteral("app_theme_preference"), theme);
        // The root reads its theme from the store, so `theme` decides the colours used by the
        // grabs in LooksRightWithATemplateInBothThemes.
        root = std::make_unique<LumecartaOneFormloomApp>(false, std::nullopt, store, nullptr);
        root->home()->hide();
        // The starting preference is system, which is why "Use Windows setting" is checked first
        // in the Theme menu. The Home callback saves the title at the moment it runs, which shows
        // whether typed text reached the controller before Home acted. An empty std::function
        // means there is no Preview command, and the Preview button is then disabled.
        screen = std::make_unique<FormloomHomeScreen>(
            controller, AppThemePreference::system, [this](AppThemePreference chosen) { themes.append(chosen); },
            [this] {
                ++homeCalls;
                titleAtHome = controller.templateModel() ? controller.templateModel()->title : QString();
            },
            preview ? std::function<void()>([this] { ++previewCalls; }) : std::function<void()>(),
            [this] { ++mapViewerCalls; }, desktop, root.get());
        // The timer factory is set before the window shows, so every delayed close the screen
        // schedules is a manual timer that the test can count and fire.
        screen->setTimerFactory(timers.factory());
        root->layout()->addWidget(screen.get());
        root->resize(1280, 800);
        root->show();
        // Focus checks and Escape presses depend on the window being active and exposed. The
        // ASSERT stops the test if it is not exposed in time.
        QApplication::setActiveWindow(root.get());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(root.get()));
    }

    // Joins a name onto the scratch folder. It does not create the file or check that it exists.
    QString path(const QString& name) const { return dir.filePath(name); }

    // The copy of the fixture template at `name` in the scratch folder.
    QString copyOfSurvey(const QString& name)
    {
        const QString target = path(name);
        // Creates a subfolder when `name` contains one, as in "folder/survey.kvf".
        QDir().mkpath(QFileInfo(target).path());
        // QFile::copy fails when the target already exists. The EXPECT records that failure but
        // still returns the path, so the caller goes on.
        EXPECT_TRUE(QFile::copy(test::fixturePath(QStringLiteral("controller/survey.kvf")), target));
        return target;
    }

    // A template that passes validation: one feature with one field.
    void makeValidTemplate()
    {
        controller.createNewTemplate(QStringLiteral("Plan Survey"), {TemplateGeometryType::point});
        controller.addFeature(TemplateGeometryType::point, QStringLiteral("Trees"));
        controller.addField();
    }

    // The dialog on show, or null.
    ModalDialog* dialog() const
    {
        // Returns the first visible ModalDialog below the screen. A hidden dialog does not count,
        // so after a close this returns null even if the dialog object remains.
        for (ModalDialog* d : screen->findChildren<ModalDialog*>())
            if (d->isVisible())
                return d;
        return nullptr;
    }
    // Returns an empty title when no dialog shows, so the comparisons in the tests fail with a
    // readable value instead of crashing on null.
    QString dialogTitle() const { return dialog() ? dialog()->title() : QString(); }

    // Matches a button of the visible dialog by its exact text, and returns null when there is no
    // dialog or no such button.
    AppButton* dialogButton(const QString& text) const
    {
        if (ModalDialog* d = dialog())
            for (AppButton* button : d->findChildren<AppButton*>())
                if (button->text() == text)
                    return button;
        return nullptr;
    }
    void clickDialogButton(const QString& text)
    {
        AppButton* button = dialogButton(text);
        // An ASSERT inside a void helper returns only from the helper. The failure is recorded and
        // the calling test keeps running.
        ASSERT_NE(button, nullptr) << str(text);
        QTest::mouseClick(button, Qt::LeftButton);
    }

    // Looks a button up by its label. The result may be null, and callers that need a button
    // assert on it.
    AppButton* toolbarButton(const QString& label) const { return screen->toolbar()->button(label); }
    void clickToolbar(const QString& label)
    {
        AppButton* button = toolbarButton(label);
        ASSERT_NE(button, nullptr) << str(label);
        QTest::mouseClick(button, Qt::LeftButton);
    }

    void hover(QWidget* widget)
    {
        // processEvents delivers the enter and leave events, so menus that open or schedule a
        // close on hover have done so before the next check.
        QTest::mouseMove(widget, widget->rect().center());
        QApplication::processEvents();
    }

    // Saves what the screen shows now into the test output folder.
    void saveGrab(const QString& name)
    {
        // Pending paints are processed first so the grab shows the latest state.
        // FORMLOOM_TEST_OUTPUT is a string macro joined with "/" at compile time.
        QApplication::processEvents();
        QDir().mkpath(QStringLiteral(FORMLOOM_TEST_OUTPUT));
        EXPECT_TRUE(screen->grab().save(QStringLiteral(FORMLOOM_TEST_OUTPUT "/") + name));
    }

    // Members are destroyed in reverse order. The screen goes first, then the root, and the
    // controller, timers and scratch folder last, so the screen never outlives the objects it was
    // given.
    QTemporaryDir dir;
    FormloomController controller;
    ScriptedDesktopServices desktop;
    ManualTimers timers;
    QList<AppThemePreference> themes;
    int homeCalls = 0;
    int previewCalls = 0;
    int mapViewerCalls = 0;
    QString titleAtHome;
    // The root is rebuilt by makeScreen. Tests that call makeScreen again must read the screen and
    // its bars afresh.
    std::unique_ptr<LumecartaOneFormloomApp> root;
    std::unique_ptr<FormloomHomeScreen> screen;
};

} // namespace

TEST_F(DesignerScreen, FrameLaysOutBarsAndPanesAndFollowsTheController)
{
    // The menu bar is 42 high and the toolbar 64 high at y 42. The status bar is 30 high at the
    // bottom: 800 - 30 = 770.
    EXPECT_EQ(screen->menuBar()->geometry(), QRect(0, 0, 1280, 42));
    EXPECT_EQ(screen->toolbar()->geometry(), QRect(0, 42, 1280, 64));
    EXPECT_EQ(screen->statusBar()->geometry(), QRect(0, 770, 1280, 30));
    const QRect explorer = screen->explorerPanel()->geometry();
    const QRect designer = screen->designerPanel()->geometry();
    const QRect properties = screen->propertiesPanel()->geometry();
    EXPECT_EQ(explorer.width(), 270);
    EXPECT_EQ(properties.width(), 330);
    EXPECT_EQ(designer.left(), 271) << "after a divider of 1";
    // The two side panes are separated from the designer by two 1-pixel dividers: 1280 - 270 - 330
    // - 2 = 678 wide, starting at x 271.
    EXPECT_EQ(designer.width(), 1280 - 270 - 330 - 2);
    // The panes fill what the three bars leave: 800 - 42 - 64 - 30 = 664.
    EXPECT_EQ(explorer.height(), 800 - 42 - 64 - 30);
    EXPECT_EQ(screen->explorerPanel()->title(), QStringLiteral("Template Explorer"));
    EXPECT_EQ(screen->designerPanel()->title(), QStringLiteral("Form Designer"));
    EXPECT_EQ(screen->propertiesPanel()->title(), QStringLiteral("Properties"));

    // No template: only New and Open work.
    const TopMenuBar* bar = screen->menuBar();
    // With no template, only New and Open are enabled, and the status bar shows zero counts, no
    // path and no unsaved mark.
    const DesignerStatusBar* status = screen->statusBar();
    EXPECT_EQ(bar->title(), QStringLiteral("Lumecarta One - Formloom — No template"));
    for (const char* label : {"New", "Open"})
        EXPECT_TRUE(toolbarButton(QString::fromLatin1(label))->isEnabled()) << label;
    for (const char* label : {"Save", "Add Feature", "Add Field", "Export"})
        EXPECT_FALSE(toolbarButton(QString::fromLatin1(label))->isEnabled()) << label;
    EXPECT_EQ(status->statusText(), QStringLiteral("Ready"));
    EXPECT_EQ(status->sectionsText(), QStringLiteral("Sections: 0"));
    EXPECT_EQ(status->fieldsText(), QStringLiteral("Fields: 0"));
    EXPECT_TRUE(status->pathText().isEmpty());
    EXPECT_FALSE(status->showsUnsaved());

    // Every notification shows the new state.
    makeValidTemplate();
    // makeValidTemplate makes three controller calls, and each one notifies the screen. The status
    // text therefore shows the last action, and the title carries the unsaved mark.
    EXPECT_EQ(bar->title(), QStringLiteral("Lumecarta One - Formloom — Plan Survey *"));
    for (const char* label : {"New", "Open", "Save", "Add Feature", "Add Field", "Export"})
        EXPECT_TRUE(toolbarButton(QString::fromLatin1(label))->isEnabled()) << label;
    EXPECT_EQ(status->statusText(), QStringLiteral("Field added"));
    EXPECT_EQ(status->sectionsText(), QStringLiteral("Sections: 1"));
    EXPECT_EQ(status->fieldsText(), QStringLiteral("Fields: 1"));
    EXPECT_TRUE(status->showsUnsaved());
    // Saving through the controller directly, without the toolbar, must also update the path and
    // clear the unsaved mark, because the status bar follows the controller's notifications.
    controller.saveTemplateFile(path(QStringLiteral("plan.kvf")));
    EXPECT_EQ(status->pathText(), path(QStringLiteral("plan.kvf")));
    EXPECT_FALSE(status->showsUnsaved());

    // "Add Field" adds to the active feature.
    clickToolbar(QStringLiteral("Add Field"));
    // The feature added by makeValidTemplate is the active one, so the toolbar's Add Field takes
    // the count from 1 to 2.
    EXPECT_EQ(controller.fieldCount(), 2);

    // Home and Preview call back; without a Preview command Preview is disabled.
    QTest::mouseClick(bar->homeButton(), Qt::LeftButton);
    QTest::mouseClick(bar->previewButton(), Qt::LeftButton);
    EXPECT_EQ(homeCalls, 1);
    EXPECT_EQ(previewCalls, 1);
    // Rebuilding the screen keeps the controller and its template, but without a Preview command.
    // The following click on the disabled button leaves the count at 1.
    makeScreen(false);
    EXPECT_FALSE(screen->menuBar()->previewButton()->isEnabled());
    QTest::mouseClick(screen->menuBar()->previewButton(), Qt::LeftButton);
    EXPECT_EQ(previewCalls, 1);
    // Setting the command later enables the button, so the enabled state follows whether a command
    // is present.
    screen->setOnPreview([this] { ++previewCalls; });
    EXPECT_TRUE(screen->menuBar()->previewButton()->isEnabled());
}

TEST_F(DesignerScreen, SaveWritesToTheCurrentFileOrTheChosenOneWithTheKvfExtension)
{
    // One row per way the target file is chosen. The extension is compared without regard to case:
    // ".KVF" and ".Kvf" are kept, while ".json" gets ".kvf" appended.
    struct Case {
        const char* name;
        const char* openedFrom;        // the template's current file; none for a new template
        std::optional<QString> answer; // the save dialog's answer (a name in the scratch folder)
        const char* written;           // the file expected afterwards; none when nothing is saved
    };
    const Case cases[] = {
        {"current path in upper case", "survey.KVF", std::nullopt, "survey.KVF"},
        {"current path of another type", "survey.json", std::nullopt, "survey.json.kvf"},
        {"chosen name without extension", nullptr, QStringLiteral("plan"), "plan.kvf"},
        {"chosen name with mixed case", nullptr, QStringLiteral("plan.Kvf"), "plan.Kvf"},
        {"dialog cancelled", nullptr, std::nullopt, nullptr},
    };
    // Each case gets its own scratch folder, so the check that a folder is empty is not disturbed
    // by files from earlier cases.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir scratch;
        // The scripted desktop keeps records between cases. Clearing them makes the call count and
        // the queued answers belong to this case alone.
        desktop.calls.clear();
        desktop.fileAnswers.clear();
        QByteArray before;
        if (c.openedFrom != nullptr) {
            const QString opened = scratch.filePath(QString::fromLatin1(c.openedFrom));
            ASSERT_TRUE(QFile::copy(test::fixturePath(QStringLiteral("controller/survey.kvf")), opened));
            // Adding a field after opening leaves unsaved changes, so the saved file must differ
            // from the copy read into `before`.
            controller.openTemplateFile(opened);
            controller.addField();
            before = test::readFile(opened);
        } else {
            controller.createNewTemplate(QStringLiteral("Plan Survey"));
            // An answer is queued only when the case has one. The cancelled case queues none and
            // expects no file to be written.
            if (c.answer)
                desktop.fileAnswers.append(scratch.filePath(*c.answer));
        }

        clickToolbar(QStringLiteral("Save"));
        EXPECT_EQ(dialog(), nullptr) << "no failure";
        if (c.openedFrom != nullptr) {
            // A template that already has a file is saved to it directly, so the file dialog is
            // never called.
            EXPECT_TRUE(desktop.calls.isEmpty()) << "a current file is saved without asking";
        } else {
            ASSERT_EQ(desktop.calls.size(), 1);
            EXPECT_EQ(desktop.calls[0].kind, QStringLiteral("saveFile"));
            EXPECT_EQ(desktop.calls[0].title, QStringLiteral("Save Lumecarta One template"));
            EXPECT_EQ(desktop.calls[0].extensions, QStringList{QStringLiteral("kvf")});
            // The suggested name comes from the title: "Plan Survey" becomes "plan_survey.kvf".
            EXPECT_EQ(desktop.calls[0].suggestedName, QStringLiteral("plan_survey.kvf"));
        }
        // When nothing is written, the folder stays empty and the unsaved changes remain.
        if (c.written == nullptr) {
            EXPECT_TRUE(QDir(scratch.path()).entryList(QDir::Files).isEmpty());
            EXPECT_TRUE(controller.hasUnsavedChanges());
            continue;
        }
        const QString written = scratch.filePath(QString::fromLatin1(c.written));
        EXPECT_EQ(controller.currentPath(), written);
        EXPECT_FALSE(controller.hasUnsavedChanges());
        const QByteArray after = test::readFile(written);
        EXPECT_FALSE(after.isEmpty());
        // For a new template `before` is empty, so this and the isEmpty check both require actual
        // content. For an opened one it shows that the added field was written.
        EXPECT_NE(after, before);
        EXPECT_EQ(screen->statusBar()->pathText(), written);
    }
}

// Both failures must show a dialog without touching the existing files or the controller's path
// and unsaved state.
TEST_F(DesignerScreen, SaveIntoAFolderThatCannotBeWrittenShowsTheFailureAndKeepsTheOldFile)
{
    // A new template saved below a regular file, which cannot hold files.
    const QString blocker = path(QStringLiteral("blocker"));
    ASSERT_TRUE(test::writeFile(blocker, "not a folder"));
    controller.createNewTemplate(QStringLiteral("Plan"));
    // The answer "blocker/plan" is turned into ".../plan.kvf" below a regular file, which cannot
    // hold files, so the write must fail. The message names the file with ".kvf" appended.
    desktop.fileAnswers.append(blocker + QStringLiteral("/plan"));
    clickToolbar(QStringLiteral("Save"));
    ASSERT_EQ(dialogTitle(), QStringLiteral("Could not save template"));
    EXPECT_TRUE(dialog()->message().contains(QStringLiteral("plan.kvf"))) << str(dialog()->message());
    EXPECT_EQ(test::readFile(blocker), QByteArray("not a folder"));
    // A failed save gives the new template no current path.
    EXPECT_FALSE(controller.currentPath().has_value());
    EXPECT_TRUE(controller.hasUnsavedChanges());
    clickDialogButton(QStringLiteral("Close"));
    EXPECT_EQ(dialog(), nullptr);

    // An opened template whose folder has been replaced by a file: the old file, moved away
    // with its folder, stays as it was.
    const QString opened = copyOfSurvey(QStringLiteral("folder/survey.kvf"));
    const QByteArray original = test::readFile(opened);
    controller.openTemplateFile(opened);
    controller.addField();
    // Renaming the folder and putting a file where it was leaves the current path pointing below a
    // regular file. The original moves away unchanged with its folder.
    ASSERT_TRUE(QDir(dir.path()).rename(QStringLiteral("folder"), QStringLiteral("moved")));
    ASSERT_TRUE(test::writeFile(path(QStringLiteral("folder")), "now a file"));
    clickToolbar(QStringLiteral("Save"));
    EXPECT_EQ(dialogTitle(), QStringLiteral("Could not save template"));
    EXPECT_EQ(test::readFile(path(QStringLiteral("moved/survey.kvf"))), original);
    EXPECT_TRUE(controller.hasUnsavedChanges());
    // The desktop's calls were not cleared, so this count of 1 is the first save's dialog. The
    // second save used the current path without asking.
    EXPECT_TRUE(desktop.calls.size() == 1) << "only the first save asked for a file";
}

TEST_F(DesignerScreen, ExportShowsTheNumberedIssuesInsteadOfAskingForAFile)
{
    controller.createNewTemplate(QStringLiteral("Plan"));
    controller.addFeature(TemplateGeometryType::line, QStringLiteral("Roads"));
    // A line feature with no fields gives one issue. A point feature with an empty name adds a
    // second, so Export has two issues to list.
    const QStringList issues = controller.validateTemplate();
    ASSERT_EQ(issues.size(), 1);
    controller.addFeature(TemplateGeometryType::point, QString());
    const QStringList twoIssues = controller.validateTemplate();
    ASSERT_EQ(twoIssues.size(), 2);

    // With issues present, Export shows them and never opens a file dialog.
    clickToolbar(QStringLiteral("Export"));
    EXPECT_TRUE(desktop.calls.isEmpty());
    ASSERT_EQ(dialogTitle(), QStringLiteral("Validation results"));
    QStringList numbers;
    QStringList texts;
    // Numbers and texts are gathered by object name in findChildren order. The expected order is
    // the order in which validateTemplate lists the issues.
    for (QLabel* label : dialog()->findChildren<QLabel*>(QStringLiteral("issueNumber")))
        numbers << label->text();
    for (QLabel* label : dialog()->findChildren<QLabel*>(QStringLiteral("issueText")))
        texts << label->text();
    EXPECT_EQ(numbers, (QStringList{QStringLiteral("1."), QStringLiteral("2.")}));
    EXPECT_EQ(texts, twoIssues);
    EXPECT_EQ(controller.statusMessage(), QStringLiteral("Validation found 2 issues"));
    saveGrab(QStringLiteral("designer_validation_dialog.png"));
    clickDialogButton(QStringLiteral("Close"));
    EXPECT_EQ(dialog(), nullptr);
    // Nothing was written to the scratch folder.
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

TEST_F(DesignerScreen, ExportWritesTheChosenFileAndConfirmsWithASnackBar)
{
    makeValidTemplate();
    // The answer "out" gets ".kvf" appended, as Save's does.
    desktop.fileAnswers.append(path(QStringLiteral("out")));
    clickToolbar(QStringLiteral("Export"));
    ASSERT_EQ(desktop.calls.size(), 1);
    EXPECT_EQ(desktop.calls[0].title, QStringLiteral("Export Lumecarta One template"));
    EXPECT_EQ(desktop.calls[0].suggestedName, QStringLiteral("plan_survey.kvf"));
    EXPECT_EQ(dialog(), nullptr);
    EXPECT_FALSE(test::readFile(path(QStringLiteral("out.kvf"))).isEmpty());
    // The snack bar shows the full path, while the controller's status shows only the file name.
    EXPECT_EQ(screen->snackBar()->currentMessage(),
              QStringLiteral("Template exported to ") + path(QStringLiteral("out.kvf")));
    EXPECT_EQ(controller.statusMessage(), QStringLiteral("Exported out.kvf"));
    // An export does not take over the template's file or clear its unsaved state.
    EXPECT_FALSE(controller.currentPath().has_value()) << "an export is not the template's file";
    EXPECT_TRUE(controller.hasUnsavedChanges());

    // A failed write shows its own failure and no snack bar.
    screen->snackBar()->hideMessage();
    // The earlier message is hidden first so that the isShowingMessage check below is about this
    // export only.
    ASSERT_TRUE(test::writeFile(path(QStringLiteral("blocker")), "x"));
    desktop.fileAnswers.append(path(QStringLiteral("blocker/out")));
    clickToolbar(QStringLiteral("Export"));
    EXPECT_EQ(dialogTitle(), QStringLiteral("Could not export template"));
    EXPECT_FALSE(screen->snackBar()->isShowingMessage());

    // A cancelled dialog ends the command silently.
    clickDialogButton(QStringLiteral("Close"));
    // The failure dialog is closed before the next click. No answer is queued, so this Export is
    // cancelled, and every Export click made exactly one file dialog call: 3 in all.
    clickToolbar(QStringLiteral("Export"));
    EXPECT_EQ(dialog(), nullptr);
    EXPECT_EQ(desktop.calls.size(), 3);
}

TEST_F(DesignerScreen, SaveAndExportAskBeforeReplacingAFileTheDialogNeverNamed)
{
    // "plan.txt" typed in the save dialog, which asked nothing: plan.txt.kvf is what is written.
    const QString typed = path(QStringLiteral("plan.txt"));
    // The dialog's own replace check covered only "plan.txt", so the screen must ask before
    // replacing the existing "plan.txt.kvf".
    const QString existing = typed + QStringLiteral(".kvf");
    const QString question = QStringLiteral("\u201cplan.txt.kvf\u201d already exists. Do you want to replace it?");
    struct Case {
        const char* command;
        const char* answer;
    };
    // Every command is paired with both answers. The file is rewritten and a new template made at
    // the start of each case.
    const Case cases[] = {{"Save", "Cancel"}, {"Save", "Replace"}, {"Export", "Cancel"}, {"Export", "Replace"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.command) + " " + c.answer);
        ASSERT_TRUE(test::writeFile(existing, "an older template"));
        makeValidTemplate();
        desktop.fileAnswers.append(typed);
        test::clickOn(toolbarButton(QString::fromLatin1(c.command)));
        // The question may appear after the click returns, so the test polls up to 2000 ms for its
        // text.
        ASSERT_TRUE(test::waitFor([&] { return test::findVisible(screen.get(), question) != nullptr; }, 2000));
        ASSERT_TRUE(test::clickText(screen.get(), QString::fromLatin1(c.answer)));
        // Pending events are settled so that the write or cancel has finished before the file is
        // read.
        test::settleEvents();
        EXPECT_EQ(dialog(), nullptr);
        const QByteArray after = test::readFile(existing);
        if (QLatin1String(c.answer) == QLatin1String("Cancel")) {
            EXPECT_EQ(after, QByteArray("an older template"));
            // Cancel writes nothing and gives the template no current path.
            EXPECT_FALSE(controller.currentPath().has_value());
        } else {
            EXPECT_NE(after, QByteArray("an older template"));
            EXPECT_TRUE(after.startsWith("{")) << after.left(40).toStdString();
        }
        // The name typed in the dialog is never written as a file of its own.
        EXPECT_FALSE(QFileInfo::exists(typed));
    }
}

TEST_F(DesignerScreen, CancellingTheUnsavedChangesQuestionKeepsTheTemplate)
{
    makeValidTemplate();
    // The model pointer is compared by identity to show that the same template object is still
    // loaded.
    const TemplateModelPtr before = controller.templateModel();

    clickToolbar(QStringLiteral("New"));
    ASSERT_EQ(dialogTitle(), QStringLiteral("Unsaved changes"));
    EXPECT_EQ(dialog()->message(),
              QStringLiteral("The current template has unsaved changes. Continue and discard them?"));
    clickDialogButton(QStringLiteral("Cancel"));
    EXPECT_EQ(dialog(), nullptr);
    EXPECT_EQ(controller.templateModel(), before);

    // Dismissing with Escape stops Open before its file dialog.
    clickToolbar(QStringLiteral("Open"));
    ASSERT_EQ(dialogTitle(), QStringLiteral("Unsaved changes"));
    // Escape on the question must stop Open just as Cancel does, before any file dialog is called.
    QTest::keyClick(dialog(), Qt::Key_Escape);
    EXPECT_EQ(dialog(), nullptr);
    EXPECT_TRUE(desktop.calls.isEmpty());
    EXPECT_EQ(controller.templateModel(), before);

    // Going on leads to the next step; cancelling that changes nothing either.
    clickToolbar(QStringLiteral("New"));
    // Discarding leads to the new-template dialog. Cancelling that too leaves the same template,
    // still unsaved.
    clickDialogButton(QStringLiteral("Discard changes"));
    ASSERT_EQ(dialogTitle(), QStringLiteral("Create New Template"));
    clickDialogButton(QStringLiteral("Cancel"));
    EXPECT_EQ(controller.templateModel(), before);
    EXPECT_TRUE(controller.hasUnsavedChanges());
}

TEST_F(DesignerScreen, NewTemplateDialogNeedsAtLeastOneFeatureType)
{
    clickToolbar(QStringLiteral("New"));
    ASSERT_EQ(dialogTitle(), QStringLiteral("Create New Template"));
    auto* name = dialog()->findChild<OutlinedField*>(QStringLiteral("templateName"));
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->label(), QStringLiteral("Template name"));
    // The name field starts filled in and focused.
    EXPECT_EQ(name->lineEditor()->text(), QStringLiteral("New Template"));
    EXPECT_TRUE(name->lineEditor()->hasFocus());
    EXPECT_EQ(name->lineEditor()->placeholderText(), QStringLiteral("Example: RICS"));
    // The QMap orders the boxes by text, so the keys come out alphabetically whatever their order
    // in the dialog.
    QMap<QString, QCheckBox*> boxes;
    for (QCheckBox* box : dialog()->findChildren<QCheckBox*>())
        boxes[box->text()] = box;
    ASSERT_EQ(boxes.keys(), (QStringList{QStringLiteral("Line"), QStringLiteral("Point"), QStringLiteral("Polygon")}));
    auto* error = dialog()->findChild<QLabel*>(QStringLiteral("featureTypeError"));
    AppButton* create = dialogButton(QStringLiteral("Create Template"));
    // Point and Line start checked and Polygon does not.
    EXPECT_TRUE(boxes["Point"]->isChecked());
    EXPECT_TRUE(boxes["Line"]->isChecked());
    EXPECT_FALSE(boxes["Polygon"]->isChecked());
    EXPECT_FALSE(error->isVisible());
    EXPECT_TRUE(create->isEnabled());

    // Unchecking both default types leaves none selected, which shows the error and disables
    // Create Template.
    QTest::mouseClick(boxes["Point"], Qt::LeftButton);
    QTest::mouseClick(boxes["Line"], Qt::LeftButton);
    EXPECT_TRUE(error->isVisible());
    EXPECT_EQ(error->text(), QStringLiteral("Select at least one feature type."));
    saveGrab(QStringLiteral("designer_new_template_dialog.png"));
    // Each visible label must be at least as tall as its text needs at its width, so that the card
    // grows to fit the error text.
    for (QLabel* text : dialog()->findChildren<QLabel*>()) {
        if (!text->isVisible())
            continue;
        const int needed = text->hasHeightForWidth() ? text->heightForWidth(text->width()) : text->sizeHint().height();
        EXPECT_GE(text->height(), needed) << "the card grows to hold " << str(text->text());
    }
    EXPECT_FALSE(create->isEnabled());
    // A click on the disabled button leaves the dialog open.
    QTest::mouseClick(create, Qt::LeftButton);
    EXPECT_EQ(dialogTitle(), QStringLiteral("Create New Template")) << "a disabled button does nothing";

    QTest::mouseClick(boxes["Polygon"], Qt::LeftButton);
    QTest::mouseClick(boxes["Line"], Qt::LeftButton);
    EXPECT_FALSE(error->isVisible());
    EXPECT_TRUE(create->isEnabled());
    // Selecting all first makes the typed text replace the default name. Its leading and trailing
    // spaces are trimmed, leaving "Tree Survey".
    name->lineEditor()->selectAll();
    QTest::keyClicks(name->lineEditor(), QStringLiteral("  Tree Survey "));
    QTest::mouseClick(create, Qt::LeftButton);
    EXPECT_EQ(dialog(), nullptr);
    ASSERT_NE(controller.templateModel(), nullptr);
    EXPECT_EQ(controller.templateModel()->title, QStringLiteral("Tree Survey"));
    EXPECT_EQ(controller.templateModel()->includedGeometryTypes,
              (GeometryTypeSet{TemplateGeometryType::polygon, TemplateGeometryType::line}));

    // Untouched, the types are Line then Point.
    controller.saveTemplateFile(path(QStringLiteral("tree.kvf")));
    // The template was saved just before, so New asks no unsaved-changes question and goes
    // straight to the dialog.
    clickToolbar(QStringLiteral("New"));
    // Accepting the defaults gives the default name and the two types that start checked.
    clickDialogButton(QStringLiteral("Create Template"));
    EXPECT_EQ(controller.templateModel()->title, QStringLiteral("New Template"));
    EXPECT_EQ(controller.templateModel()->includedGeometryTypes,
              (GeometryTypeSet{TemplateGeometryType::line, TemplateGeometryType::point}));
}

TEST_F(DesignerScreen, AddFeatureDialogStartsAtTheGivenGeometryAndAddsWhatWasTyped)
{
    controller.createNewTemplate(QStringLiteral("Plan"));
    clickToolbar(QStringLiteral("Add Feature"));
    ASSERT_EQ(dialogTitle(), QStringLiteral("Add Feature"));
    auto* name = dialog()->findChild<OutlinedField*>(QStringLiteral("featureName"));
    auto* geometry = dialog()->findChild<OutlinedField*>(QStringLiteral("geometryType"));
    ASSERT_NE(name, nullptr);
    ASSERT_NE(geometry, nullptr);
    EXPECT_TRUE(name->lineEditor()->text().isEmpty());
    EXPECT_TRUE(name->lineEditor()->hasFocus());
    EXPECT_EQ(geometry->label(), QStringLiteral("Geometry type"));
    // Without an argument the dialog starts at Point.
    EXPECT_EQ(geometry->comboEditor()->currentText(), QStringLiteral("Point"));
    saveGrab(QStringLiteral("designer_add_feature_dialog.png"));
    // The spaces around " Road " are trimmed. Index 1 in the geometry list is Line, as the
    // feature's type shows.
    QTest::keyClicks(name->lineEditor(), QStringLiteral(" Road "));
    geometry->comboEditor()->setCurrentIndex(1);
    clickDialogButton(QStringLiteral("Add"));
    ASSERT_EQ(controller.templateModel()->features.size(), 1u);
    EXPECT_EQ(controller.templateModel()->features[0]->title, QStringLiteral("Road"));
    EXPECT_EQ(controller.templateModel()->features[0]->geometryType, TemplateGeometryType::line);

    screen->showAddFeatureDialog(TemplateGeometryType::polygon);
    // The new dialog has its own geometry field, so the pointer held from the first dialog cannot
    // be reused.
    geometry = dialog()->findChild<OutlinedField*>(QStringLiteral("geometryType"));
    EXPECT_EQ(geometry->comboEditor()->currentText(), QStringLiteral("Polygon"));
    clickDialogButton(QStringLiteral("Cancel"));
    EXPECT_EQ(controller.templateModel()->features.size(), 1u);

    // An empty name leaves the naming to the controller.
    screen->showAddFeatureDialog();
    // With the name left empty, the controller names the feature after its position: the second
    // feature is "Feature 2".
    clickDialogButton(QStringLiteral("Add"));
    ASSERT_EQ(controller.templateModel()->features.size(), 2u);
    EXPECT_EQ(controller.templateModel()->features[1]->title, QStringLiteral("Feature 2"));
}

TEST_F(DesignerScreen, OpenAsksForAKvfFileAndShowsWhyItCouldNotBeOpened)
{
    ASSERT_TRUE(test::writeFile(path(QStringLiteral("notes.txt")), "{}"));
    // A ".txt" file is refused with a message asking for a .kvf file, and no template is loaded.
    desktop.fileAnswers.append(path(QStringLiteral("notes.txt")));
    clickToolbar(QStringLiteral("Open"));
    ASSERT_EQ(desktop.calls.size(), 1);
    EXPECT_EQ(desktop.calls[0].kind, QStringLiteral("openFile"));
    EXPECT_EQ(desktop.calls[0].title, QStringLiteral("Open Lumecarta One template"));
    EXPECT_EQ(desktop.calls[0].extensions, QStringList{QStringLiteral("kvf")});
    ASSERT_EQ(dialogTitle(), QStringLiteral("Could not open template"));
    EXPECT_EQ(dialog()->message(), QStringLiteral("Select a Orvantis Template (.kvf) file."));
    EXPECT_EQ(controller.templateModel(), nullptr);
    clickDialogButton(QStringLiteral("Close"));

    // No template is loaded now, so the next Open asks no unsaved-changes question and goes
    // straight to the file dialog.
    const QString survey = copyOfSurvey(QStringLiteral("survey.kvf"));
    desktop.fileAnswers.append(survey);
    clickToolbar(QStringLiteral("Open"));
    EXPECT_EQ(dialog(), nullptr);
    ASSERT_NE(controller.templateModel(), nullptr);
    EXPECT_EQ(controller.currentPath(), survey);
    // The freshly opened template has no unsaved mark in the title.
    EXPECT_EQ(screen->menuBar()->title(), QStringLiteral("Lumecarta One - Formloom — Street Trees"));

    // A cancelled file dialog ends the command silently.
    clickToolbar(QStringLiteral("Open"));
    // No answer is queued, so the dialog is cancelled, and the opened file stays current.
    EXPECT_EQ(dialog(), nullptr);
    EXPECT_EQ(controller.currentPath(), survey);
}

TEST_F(DesignerScreen, ToolsMenuOpensOnHoverAndClosesTwoHundredTwentyMillisecondsAfterThePointerLeaves)
{
    TopMenuBar* bar = screen->menuBar();
    MenuPanel* tools = bar->toolsMenu();
    MenuPanel* theme = bar->themeMenu();
    // Tools holds exactly two entries. Map Viewer acts at once, and Theme opens a submenu.
    ASSERT_EQ(tools->entries().size(), 2);
    EXPECT_EQ(tools->entries()[0]->text(), QStringLiteral("Map Viewer"));
    EXPECT_EQ(tools->entries()[1]->text(), QStringLiteral("Theme"));

    // Onto the button: open, no timer.
    hover(bar->toolsButton());
    ASSERT_TRUE(tools->isOpen());
    // Opening on hover schedules no timer.
    EXPECT_EQ(timers.pendingCount(), 0);
    // Off the button: a 220 ms close that the pointer reaching an entry cancels.
    hover(bar->homeButton());
    // Leaving the button schedules a 220 ms close instead of closing at once, so the pointer can
    // cross the gap to the menu.
    ASSERT_NE(timers.pending(), nullptr);
    EXPECT_EQ(timers.pending()->delayMs, 220);
    EXPECT_TRUE(tools->isOpen());
    hover(tools->entry(QStringLiteral("Map Viewer")));
    // Reaching an entry cancels the pending close.
    EXPECT_EQ(timers.pendingCount(), 0);
    EXPECT_TRUE(tools->isOpen());
    // Into the Theme submenu and out of it: closes when the timer fires.
    hover(tools->entry(QStringLiteral("Theme")));
    ASSERT_TRUE(theme->isOpen());
    hover(theme->entry(QStringLiteral("Light")));
    EXPECT_EQ(timers.pendingCount(), 0);
    // Leaving the submenu for the designer pane schedules one close. Firing it shuts both the
    // submenu and its parent.
    hover(screen->designerPanel());
    ASSERT_NE(timers.pending(), nullptr);
    timers.pending()->fire();
    EXPECT_FALSE(tools->isOpen());
    EXPECT_FALSE(theme->isOpen());

    // A click on the button closes the open menu and opens a closed one.
    hover(bar->toolsButton());
    ASSERT_TRUE(tools->isOpen());
    // A click on the button toggles the menu: the first click closes the menu opened by hover, and
    // the second opens it again.
    QTest::mouseClick(bar->toolsButton(), Qt::LeftButton);
    EXPECT_FALSE(tools->isOpen());
    QTest::mouseClick(bar->toolsButton(), Qt::LeftButton);
    EXPECT_TRUE(tools->isOpen());

    // Choosing a theme hands it on and schedules the close; the check mark follows the owner.
    for (MenuEntry* entry : theme->entries())
        EXPECT_EQ(entry->isChecked(), entry->text() == QStringLiteral("Use Windows setting")) << str(entry->text());
    // Until now only "Use Windows setting" was checked, because the screen was built with the
    // system preference. Hovering Theme opens the submenu so Dark can be clicked.
    hover(tools->entry(QStringLiteral("Theme")));
    QTest::mouseClick(theme->entry(QStringLiteral("Dark")), Qt::LeftButton);
    // The click only hands the choice to the callback. The check marks stay as they were until the
    // owner calls setThemePreference.
    EXPECT_EQ(themes, QList<AppThemePreference>{AppThemePreference::dark});
    EXPECT_NE(timers.pending(), nullptr);
    EXPECT_TRUE(tools->isOpen()) << "the menu closes only when the timer fires";
    screen->setThemePreference(AppThemePreference::dark);
    for (MenuEntry* entry : theme->entries())
        EXPECT_EQ(entry->isChecked(), entry->text() == QStringLiteral("Dark")) << str(entry->text());
    // The close scheduled by the theme choice runs only now.
    timers.pending()->fire();
    EXPECT_FALSE(tools->isOpen());

    // "Map Viewer" closes the menu and opens the viewer.
    hover(bar->toolsButton());
    hover(tools->entry(QStringLiteral("Map Viewer")));
    // Map Viewer closes the menu at once, without leaving a timer.
    QTest::mouseClick(tools->entry(QStringLiteral("Map Viewer")), Qt::LeftButton);
    EXPECT_FALSE(tools->isOpen());
    EXPECT_EQ(mapViewerCalls, 1);
    EXPECT_EQ(timers.pendingCount(), 0);

    // A bar that goes away takes its pending timer with it.
    hover(bar->toolsButton());
    // Leaving the button schedules exactly one close.
    hover(bar->homeButton());
    ASSERT_EQ(timers.pendingCount(), 1);
    // Destroying the screen must also remove its pending timer, so that no close can run on a menu
    // that no longer exists.
    screen.reset();
    EXPECT_EQ(timers.pendingCount(), 0);
}

TEST_F(DesignerScreen, HelpOpensTheGuideOrSaysItCouldNotAndAboutDoesNothing)
{
    MenuButton* help = screen->menuBar()->helpButton();
    EXPECT_EQ(help->toolTip(), QStringLiteral("Help"));
    // Help opens on a click and lists User Guide, then About.
    QTest::mouseClick(help, Qt::LeftButton);
    ASSERT_TRUE(help->menu()->isOpen());
    QStringList items;
    for (MenuEntry* entry : help->menu()->entries())
        items << entry->text();
    EXPECT_EQ(items, (QStringList{QStringLiteral("User Guide"), QStringLiteral("About")}));

    // About closes the menu without opening a URL or a dialog.
    QTest::mouseClick(help->menu()->entry(QStringLiteral("About")), Qt::LeftButton);
    EXPECT_FALSE(help->menu()->isOpen());
    EXPECT_TRUE(desktop.openedUrls.isEmpty());
    EXPECT_EQ(dialog(), nullptr);

    QTest::mouseClick(help, Qt::LeftButton);
    QTest::mouseClick(help->menu()->entry(QStringLiteral("User Guide")), Qt::LeftButton);
    EXPECT_FALSE(help->menu()->isOpen());
    // User Guide opens the guide address exactly once. Success shows no snack bar.
    EXPECT_EQ(desktop.openedUrls, QList<QUrl>{web::userGuide()});
    EXPECT_EQ(web::userGuide().scheme(), QStringLiteral("https"));
    EXPECT_EQ(web::userGuide().path(), QStringLiteral("/formloom-guide"));
    EXPECT_FALSE(screen->snackBar()->isShowingMessage());

    // When the scripted desktop reports that opening failed, the screen shows a snack bar message
    // instead.
    desktop.openUrlResult = false;
    QTest::mouseClick(help, Qt::LeftButton);
    QTest::mouseClick(help->menu()->entry(QStringLiteral("User Guide")), Qt::LeftButton);
    EXPECT_EQ(screen->snackBar()->currentMessage(), QStringLiteral("Unable to open the Formloom guide."));
}

TEST_F(DesignerScreen, CommandsActOnTheTextBeingTyped)
{
    // A text field that, like the properties pane's, sends what it holds when it loses focus.
    auto* edit = new QLineEdit();
    // The field commits its text to the controller only when editing finishes, for example when it
    // loses focus.
    QObject::connect(edit, &QLineEdit::editingFinished, [this, edit] {
        TemplateUpdate update;
        update.title = edit->text();
        controller.updateTemplate(update);
    });
    screen->propertiesPanel()->setBody(edit);
    controller.createNewTemplate(QStringLiteral("Plan"));
    edit->setFocus();
    ASSERT_TRUE(edit->hasFocus());
    QTest::keyClicks(edit, QStringLiteral("Typed title"));
    // While the text is still being typed, the controller keeps the old title.
    EXPECT_EQ(controller.templateModel()->title, QStringLiteral("Plan"));

    desktop.fileAnswers.append(path(QStringLiteral("typed")));
    clickToolbar(QStringLiteral("Save"));
    EXPECT_EQ(dialog(), nullptr);
    // The saved file holds the typed title, so Save made the field finish editing before the
    // template was written.
    EXPECT_TRUE(test::readFile(path(QStringLiteral("typed.kvf"))).contains("\"title\": \"Typed title\""));

    edit->setFocus();
    QTest::keyClicks(edit, QStringLiteral(" again"));
    QTest::mouseClick(screen->menuBar()->homeButton(), Qt::LeftButton);
    EXPECT_EQ(homeCalls, 1);
    // The title recorded inside the Home callback already has the typed text, so the commit
    // happened before the callback ran.
    EXPECT_EQ(titleAtHome, QStringLiteral("Typed title again"));
}

TEST_F(DesignerScreen, LooksRightWithATemplateInBothThemes)
{
    QDir().mkpath(QStringLiteral(FORMLOOM_TEST_OUTPUT));
    // The template is loaded once. Each makeScreen call keeps the controller, so both themes show
    // the same template with its unsaved field.
    controller.openTemplateFile(copyOfSurvey(QStringLiteral("survey.kvf")));
    controller.addField();
    for (const QString& preference : {QStringLiteral("light"), QStringLiteral("dark")}) {
        makeScreen(true, preference);
        // The pointer is moved onto the designer pane so that no bar button shows a hover state in
        // the grab.
        hover(screen->designerPanel());
        const QImage image = root->grab().toImage();
        const QString name = QStringLiteral("designer_%1.png").arg(preference);
        ASSERT_TRUE(image.save(QStringLiteral(FORMLOOM_TEST_OUTPUT "/") + name));

        const AppTheme& theme = root->theme();
        // The sample points lie in the menu bar (y 0–41), the toolbar (y 42–105), the 1-pixel
        // divider at x 270 right after the 270-wide explorer, and the status bar (y 770–799).
        EXPECT_EQ(image.pixelColor(640, 10), theme.appBarBackground) << str(name);
        EXPECT_EQ(image.pixelColor(900, 60), theme.cardBackground) << str(name) << " toolbar";
        EXPECT_EQ(image.pixelColor(270, 400), theme.divider) << str(name) << " divider after the explorer";
        EXPECT_EQ(image.pixelColor(600, 785), theme.appBarBackground) << str(name) << " status bar";

        // With the Tools menu and its Theme submenu open.
        hover(screen->menuBar()->toolsButton());
        // Hovering Tools and then its Theme entry leaves both menus open for the second grab.
        hover(screen->menuBar()->toolsMenu()->entry(QStringLiteral("Theme")));
        ASSERT_TRUE(screen->menuBar()->themeMenu()->isOpen());
        ASSERT_TRUE(root->grab().save(QStringLiteral(FORMLOOM_TEST_OUTPUT "/designer_%1_tools.png").arg(preference)));
    }
}
