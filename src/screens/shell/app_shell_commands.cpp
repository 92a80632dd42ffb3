// The home shell's commands: new and open template, shapefile conversion, the Data Viewer
// windows and the settings dialog. Each runs on the UI thread; after every wait it goes on
// only while the shell is still shown (the main window may be closing), and a conversion is
// cancelled once the shell is hidden.
#include "screens/app_shell_screen.h"

#include "core/date_time.h"
#include "core/failure_text.h"
#include "core/path_text.h"
#include "models/window_mode.h"
#include "platform/windows/multi_window_client.h"
#include "screens/designer/designer_dialogs.h"
#include "screens/screen_job.h"
#include "screens/shell/app_shell_dialogs.h"
#include "services/kvx_package_service.h"
#include "services/shapefile_conversion.h"
#include "widgets/desktop_services.h"
#include "widgets/modal_dialog.h"
#include "widgets/replace_file_question.h"
#include "widgets/snack_bar.h"

#include <QFileInfo>
#include <QPointer>

#include <exception>

namespace formloom {

namespace {

constexpr int kSnackBarMs = 4000;

} // namespace

// isVisible is true only while the shell and every ancestor are shown. Each callback below checks
// it after a wait.
bool AppShellScreen::isStillShown() const
{
    return isVisible();
}

std::shared_ptr<platform::MultiWindowClient> AppShellScreen::windowClient() const
{
    // Without a source, the client is null, and the Data Viewer commands report kNoWindowService.
    return windowClientSource_ ? windowClientSource_() : nullptr;
}

void AppShellScreen::confirmDiscardChanges(std::function<void()> then)
{
    // The QPointer becomes null if the shell is destroyed while a dialog waits, so callbacks test
    // it before use.
    QPointer<AppShellScreen> self(this);
    // `then` runs only when the user chose to go on and the shell is still alive and shown.
    formloom::confirmDiscardChanges(this, controller_.hasUnsavedChanges(), [self, then = std::move(then)](bool goOn) {
        if (goOn && self && self->isStillShown())
            then();
    });
}

void AppShellScreen::createTemplate()
{
    QPointer<AppShellScreen> self(this);
    confirmDiscardChanges([self] {
        showCreateTemplateDialog(self, [self](const NewTemplateResult& result) {
            if (!self || !self->isStillShown())
                return;
            // The template is created first, then given the dialog's id, name and description
            // through an update.
            self->controller_.createNewTemplate(result.name, result.featureTypes);
            self->controller_.updateTemplate(TemplateUpdate{result.id, result.name, result.description, std::nullopt});
            self->setMode(AppMode::design);
        });
    });
}

void AppShellScreen::openTemplate(const std::optional<QString>& path)
{
    QPointer<AppShellScreen> self(this);
    // A recent entry whose file has gone replaces nothing, so it is not worth a question.
    if (path && !QFileInfo(*path).isFile()) {
        openTemplateFile(*path);
        return;
    }
    confirmDiscardChanges([self, path] {
        std::optional<QString> chosen = path;
        // Without a path, the user picks a .kvf file. Cancelling or losing the shell meanwhile
        // ends the command.
        if (!chosen) {
            chosen =
                self->desktop_->openFile(self, QStringLiteral("Open Lumecarta One template"), {QStringLiteral("kvf")});
            if (!chosen || !self || !self->isStillShown())
                return;
        }
        self->openTemplateFile(*chosen);
    });
}

void AppShellScreen::openTemplateFile(const QString& path)
{
    // A failed removal is swallowed, but the list is still reloaded and the notice still shown.
    if (!QFileInfo(path).isFile()) {
        try {
            library_.remove(path);
        } catch (const std::exception&) {
            // The list keeps the entry; the notice below still tells why nothing opened.
        }
        loadRecent();
        snackBar_->showMessage(QStringLiteral("The template file no longer exists."), kSnackBarMs);
        return;
    }
    try {
        // If opening throws, the file is not remembered and the mode stays unchanged. The user
        // only sees the message.
        controller_.openTemplateFile(path);
        const TemplateModelPtr& opened = controller_.templateModel();
        // The recent entry takes the opened template's title, or "Untitled Template" when no model
        // is loaded.
        library_.remember(path, opened ? opened->title : QStringLiteral("Untitled Template"));
        loadRecent();
        setMode(AppMode::design);
    } catch (const std::exception& failure) {
        ModalDialog::showMessage(this, QStringLiteral("Unable to open template"),
                                 failureText(failure, QStringLiteral("open the template")));
    }
}

void AppShellScreen::convertShapefileToKvx()
{
    const std::optional<QString> shpPath =
        desktop_->openFile(this, QStringLiteral("Select Shapefile to convert"), {QStringLiteral("shp")});
    // Each file dialog is a wait, so the shell is checked again after each one.
    if (!shpPath || !isStillShown())
        return;
    // For example, a selected "roads.shp" suggests "roads.kvx" as the save name.
    const QString baseName = withoutSuffix(fileNameOf(*shpPath), QStringLiteral(".shp"));
    const std::optional<QString> savePath =
        desktop_->saveFile(this, QStringLiteral("Save Lumecarta package"), {QStringLiteral("kvx")},
                           baseName + QStringLiteral(".kvx"), QStringLiteral("kvx"));
    if (!savePath || !isStillShown())
        return;
    const QString packageName = withoutSuffix(fileNameOf(*savePath), QStringLiteral(".kvx"));
    QPointer<AppShellScreen> self(this);
    // Both the chosen path and its package path are checked for replacement. Conversion starts
    // only if the user agrees and the shell is still shown.
    confirmReplacingFile(this, *savePath, KvxPackageService::packagePath(*savePath),
                         [self, shpPath = *shpPath, savePath = *savePath, packageName](bool replace) {
                             if (replace && self && self->isStillShown())
                                 self->convertInto(shpPath, savePath, packageName);
                         });
}

void AppShellScreen::convertInto(const QString& shpPath, const QString& savePath, const QString& packageName)
{
    // The QPointer lets `ended` skip a progress dialog that is already gone.
    QPointer<ModalDialog> progress = showConversionProgressDialog(this);
    QPointer<AppShellScreen> self(this);
    // The progress dialog always closes. succeeded or failed runs only while this check holds, so
    // they may use self directly.
    runScreenJob(
        this, [self] { return self && self->isStillShown(); },
        [shpPath, savePath, packageName](Feedback& feedback) {
            // The feedback lets the conversion see the cancellation raised when the shell is
            // hidden.
            return convertShapefileToPackage(shpPath, savePath, packageName, DateTime::nowUtc(), &feedback);
        },
        {.ended =
             [progress] {
                 if (progress)
                     progress->closeDialog();
             },
         .succeeded =
             [self](const QString& packagePath) {
                 self->snackBar_->showMessage(QStringLiteral("Conversion complete."), kSnackBarMs);
                 showPackageCreatedDialog(self, [self, packagePath](bool openViewer) {
                     if (openViewer && self && self->isStillShown())
                         self->openDataViewerWithKvx(packagePath);
                 });
             },
         .failed =
             [self](const std::exception& failure) {
                 showSelectableMessage(self, QStringLiteral("Conversion failed"),
                                       failureText(failure, QStringLiteral("convert the shapefile")));
             }});
}

void AppShellScreen::openDataViewerWithKvx(const QString& packagePath)
{
    QPointer<AppShellScreen> self(this);
    // The package already exists at this point, so the message names its path even when Data
    // Viewer fails to open.
    auto fail = [self, packagePath](const QString& message) {
        if (self && self->isStillShown())
            showSelectableMessage(
                self, QStringLiteral("Conversion complete"),
                QStringLiteral("The .kvx package was created, but Data Viewer could not be opened automatically.\n\n") +
                    packagePath + QStringLiteral("\n\n") + message);
    };
    const std::shared_ptr<platform::MultiWindowClient> client = windowClient();
    if (!client) {
        fail(kNoWindowService);
        return;
    }
    // A new window is created for the package and then shown by its id; any failure goes to
    // `fail`.
    client->createWindow(
        dataViewerArgument(packagePath), true,
        [self, client, fail](int64_t id) {
            if (self && self->isStillShown())
                client->showWindow(
                    id, [] {}, fail);
        },
        fail);
}

void AppShellScreen::openDataViewerWindow()
{
    QPointer<AppShellScreen> self(this);
    auto fail = [self](const QString& message) {
        if (self && self->isStillShown())
            showSelectableMessage(self, QStringLiteral("Unable to open Data Viewer"), message);
    };
    const std::shared_ptr<platform::MultiWindowClient> client = windowClient();
    if (!client) {
        fail(kNoWindowService);
        return;
    }
    // An existing window whose argument is the Data Viewer argument is reused. Only when none
    // matches is a new one created.
    client->windows(
        [self, client, fail](const std::vector<platform::WindowDefinition>& windows) {
            if (!self || !self->isStillShown())
                return;
            for (const platform::WindowDefinition& window : windows) {
                if (window.argument == WindowMode::kDataViewerArgument) {
                    client->showWindow(
                        window.id, [] {}, fail);
                    return;
                }
            }
            client->createWindow(
                WindowMode::kDataViewerArgument, true,
                [self, client, fail](int64_t id) {
                    if (self && self->isStillShown())
                        client->showWindow(
                            id, [] {}, fail);
                },
                fail);
        },
        fail);
}

void AppShellScreen::openSettings()
{
    QPointer<AppShellScreen> self(this);
    // The theme changes whenever the shell is still alive, even if hidden.
    showSettingsDialog(this, themePreference_, [self](AppThemePreference preference) {
        if (self)
            self->changeTheme(preference);
    });
}

} // namespace formloom
