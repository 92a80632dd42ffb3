#pragma once
// The main window's home screen. It owns the window's editing state (one controller, one
// recent-templates list) for the window's whole life and shows one of three views in
// place: the home dashboard, the template designer or the live preview.
#include "controllers/formloom_controller.h"
#include "models/app_theme_preference.h"
#include "screens/shell/app_shell_home_view.h"
#include "screens/shell/app_shell_views.h"
#include "screens/shell/home_commands.h"
#include "services/template_library_service.h"

#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace formloom {

namespace platform {
class MultiWindowClient;
class SettingsStore;
} // namespace platform

class DesktopServices;
class SnackBarHost;

enum class AppMode { home, design, preview };

class AppShellScreen : public QWidget, public HomeCommands {
    Q_OBJECT
public:
    using ThemeCallback = std::function<void(AppThemePreference)>;
    // Gives a client of the multi-window service for one command, or null when the window
    // has none.
    using WindowClientSource = std::function<std::shared_ptr<platform::MultiWindowClient>()>;
    // The failure shown when the window has no multi-window service.
    static inline const QString kNoWindowService =
        QStringLiteral("The multi-window service is not available in this window.");

    // A shell over `settings` (which keeps the recent list), showing `themePreference` and
    // changing it through `onThemeChanged`; files and web pages go through `desktop`, whose
    // file dialogs start in the folders the settings remember for each kind of file.
    // The recent list starts loading at once and is shown once loaded.
    AppShellScreen(std::shared_ptr<platform::SettingsStore> settings, AppThemePreference themePreference,
                   ThemeCallback onThemeChanged, std::shared_ptr<DesktopServices> desktop, QWidget* parent = nullptr);
    ~AppShellScreen() override;

    // ---- State ----

    // The view shown now.
    AppMode mode() const { return mode_; }
    // Shows the view of `mode` in place of the one shown; the designer and the preview are
    // built anew on every change, the home view keeps its state.
    void setMode(AppMode mode);
    // The window's editing controller, for the shell's whole life.
    FormloomController& controller() { return controller_; }
    TemplateLibraryService& library() { return library_; }
    // The recent entries as last loaded, newest first.
    const std::vector<RecentTemplateEntry>& recentEntries() const { return recent_; }
    // True until the first load of the recent list has completed.
    bool isLoadingRecent() const { return loading_; }

    // The preference in effect; the window's root sets it when it changes.
    AppThemePreference themePreference() const { return themePreference_; }
    void setThemePreference(AppThemePreference preference);
    // Asks the window's root to change the theme preference.
    void changeTheme(AppThemePreference preference);

    // Loads the recent list again, on the next turn of the event loop; a list that cannot
    // be read shows as empty.
    void loadRecent();
    // Forgets `path` in the recent list, then reloads it.
    void removeRecent(const QString& path) override;
    // Opens a web page; shows "Unable to open this page." for 4 s when that fails.
    void openWebPage(const QUrl& url) override;

    // The floating notices of the shell.
    SnackBarHost& snackBar() { return *snackBar_; }
    DesktopServices& desktopServices() { return *desktop_; }
    // The home dashboard (kept while another view is shown).
    HomeView* homeView() const { return home_; }
    // The designer or preview view shown now, or null at home.
    QWidget* modeView() const { return modeView_; }

    // Replace how the designer and the preview are built (the defaults are
    // buildDesignerView and buildPreviewView).
    void setDesignerFactory(DesignerViewFactory factory) { designerFactory_ = std::move(factory); }
    void setPreviewFactory(PreviewViewFactory factory) { previewFactory_ = std::move(factory); }
    // Sets where the Data Viewer commands get their multi-window client (none at start).
    void setWindowClientSource(WindowClientSource source) { windowClientSource_ = std::move(source); }

    // ---- Commands of the sidebar, the cards and the recent list ----

    // Before replacing a template that holds unsaved changes, each of the next two asks
    // whether to discard them; "Cancel" keeps everything as it was.
    // Asks for a new template and shows it in the designer.
    void createTemplate() override;
    // Opens a template file (asking for one without `path`) and shows it in the designer.
    void openTemplate(const std::optional<QString>& path = std::nullopt) override;
    // Converts a shapefile into a map package.
    void convertShapefileToKvx() override;
    // Shows the plain Data Viewer window, creating it when there is none.
    void openDataViewerWindow() override;
    // Opens a new Data Viewer window on the package at `packagePath`.
    virtual void openDataViewerWithKvx(const QString& packagePath);
    // Shows the settings dialog.
    void openSettings() override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    // Refused, with the question about discarding them, while unsaved changes are held; the
    // window is closed again once the answer is "Discard changes".
    void closeEvent(QCloseEvent* event) override;

private:
    // Runs `then` when nothing unsaved would be lost or the user agrees to discard it.
    void confirmDiscardChanges(std::function<void()> then);
    // Opens the template at `path` in the designer, or tells why it cannot.
    void openTemplateFile(const QString& path);
    // Converts the shapefile at `shpPath` into a package at `savePath` (".kvx" appended when
    // missing) named `packageName`, with a progress dialog, and offers the Data Viewer.
    void convertInto(const QString& shpPath, const QString& savePath, const QString& packageName);
    void finishLoadingRecent();
    // Whether a command may go on after a wait: false once the shell is hidden or closing.
    bool isStillShown() const;
    std::shared_ptr<platform::MultiWindowClient> windowClient() const;
    QWidget* buildModeView(AppMode mode);

    std::shared_ptr<platform::SettingsStore> settings_;
    std::shared_ptr<DesktopServices> desktop_;
    FormloomController controller_;
    TemplateLibraryService library_;
    AppThemePreference themePreference_;
    ThemeCallback onThemeChanged_;
    AppMode mode_ = AppMode::home;
    std::vector<RecentTemplateEntry> recent_;
    bool loading_ = true;
    bool loadPending_ = false;
    DesignerViewFactory designerFactory_ = &buildDesignerView;
    PreviewViewFactory previewFactory_ = &buildPreviewView;
    WindowClientSource windowClientSource_;
    QPointer<HomeView> home_;
    QPointer<QWidget> modeView_;
    SnackBarHost* snackBar_ = nullptr;
    bool discardConfirmed_ = false; // the user agreed to close with unsaved changes
    bool closeAsked_ = false;       // the question on closing is on show
};

} // namespace formloom
