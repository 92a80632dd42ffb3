#pragma once
// The template designer, the main window's view in design mode: the menu bar, the toolbar,
// the work area (Template Explorer 270 wide | Form Designer | Properties 330 wide, split by
// 1-wide dividers) and the status bar, with the designer's file commands and dialogs.
//
// The screen reads the template only through its controller and changes it only through
// controller operations; it shows the controller's state anew on every notification. It
// defines no keyboard shortcuts of its own. Before any command of the toolbar or the menu
// bar runs, the text field being edited in the screen loses the keyboard focus, so that
// the edit it holds is sent first and the command acts on what the user typed.
#include "controllers/change_notifier.h"
#include "core/one_shot_timer.h"
#include "models/app_theme_preference.h"
#include "models/template_field_type.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

namespace formloom {

class BuilderPanel;
class DesignerStatusBar;
class DesktopServices;
class FormloomController;
class MainToolbar;
class PropertiesPanel;
class SnackBarHost;
class TopMenuBar;

// `path` with ".kvf" appended unless it already ends in ".kvf" in any letter case.
QString withKvfExtension(const QString& path);

class FormloomHomeScreen : public QWidget {
public:
    static constexpr int kExplorerWidth = 270;
    static constexpr int kPropertiesWidth = 330;

    // A designer on `controller` (owned by the caller, outliving the screen). The screen
    // shows `themePreference` and hands a chosen one to `onThemeChanged`; `onHome` goes back
    // to the home view; `onPreview` switches to the live preview, and Preview is disabled
    // while it is empty; `onOpenMapViewer` opens or shows the plain Data Viewer window.
    // File dialogs and web pages go through `desktop` (outliving the screen).
    FormloomHomeScreen(FormloomController& controller, AppThemePreference themePreference,
                       std::function<void(AppThemePreference)> onThemeChanged, std::function<void()> onHome,
                       std::function<void()> onPreview, std::function<void()> onOpenMapViewer, DesktopServices& desktop,
                       QWidget* parent = nullptr);
    ~FormloomHomeScreen() override;

    FormloomController& controller() const { return controller_; }

    // Shows `preference` as the current theme (the owner calls this after onThemeChanged).
    void setThemePreference(AppThemePreference preference);
    AppThemePreference themePreference() const;
    // Sets or (with an empty function) removes the Preview command.
    void setOnPreview(std::function<void()> onPreview);
    // Makes the Tools menu's close timers with `timers` (QTimer when empty); for tests.
    void setTimerFactory(OneShotTimer::Factory timers);

    // ---- Commands; each returns at once and goes on as its dialogs are answered ----

    // Asks about unsaved changes, then for the new template's name and types, and creates it.
    void createNewTemplate();
    // Asks about unsaved changes, then for a ".kvf" file, and opens it.
    void openTemplate();
    // Saves to the current file, or to a file asked for, with ".kvf" appended when missing.
    void saveTemplate();
    // Validates, showing the issues when there are any; otherwise asks for a file and
    // exports to it, confirming with a snack bar.
    void exportTemplate();
    // Asks for a new feature's name and geometry type (starting at `initialGeometryType`,
    // else point) and adds it.
    void showAddFeatureDialog(std::optional<TemplateGeometryType> initialGeometryType = std::nullopt);
    // Validates and shows the issues found.
    void showValidationDialog();
    // Calls `then` with true at once when nothing is unsaved; otherwise asks and calls it
    // with the answer (not at all when the screen has gone meanwhile).
    void confirmDiscardChanges(std::function<void(bool goOn)> then);
    // Shows a failure titled `title` with `message`.
    void showFileError(const QString& title, const QString& message);
    // Opens the user guide page; a failure shows a snack bar.
    void openFormloomGuide();
    // Takes the keyboard focus from the text field being edited in this screen, if any, so
    // it sends what it holds.
    void commitPendingEdits();

    // ---- Parts ----
    TopMenuBar* menuBar() const { return menuBar_; }
    MainToolbar* toolbar() const { return toolbar_; }
    DesignerStatusBar* statusBar() const { return statusBar_; }
    BuilderPanel* explorerPanel() const { return explorer_; }
    BuilderPanel* designerPanel() const { return designer_; }
    BuilderPanel* propertiesPanel() const { return properties_; }
    // The body of the Properties pane.
    PropertiesPanel* propertiesPane() const;
    SnackBarHost* snackBar() const { return snackBar_; }

private:
    // Shows the controller's current state in the bars.
    void refresh();
    // Whether the screen is still on show, checked after every wait of a command.
    bool isShown() const;
    // `command` preceded by commitPendingEdits().
    std::function<void()> command(std::function<void()> run);
    // Asks for the file Save or Export writes (titled `title`, suggesting `suggested`); `then`
    // gets it, with the template extension, once replacing a file of that name is agreed to.
    void chooseTemplatePath(const QString& title, const QString& suggested, std::function<void(const QString&)> then);
    // Save and Export writing the template to `path`, a failure shown in a dialog.
    void saveTemplateTo(const QString& path);
    void exportTemplateTo(const QString& path);
    // Runs `write`, showing its failure in a dialog titled `failureTitle`; true when it
    // succeeded and the screen is still shown.
    bool writeTemplate(const std::function<void()>& write, const QString& failureTitle);

    FormloomController& controller_;
    DesktopServices& desktop_;
    TopMenuBar* menuBar_;
    MainToolbar* toolbar_;
    BuilderPanel* explorer_;
    BuilderPanel* designer_;
    BuilderPanel* properties_;
    QPointer<PropertiesPanel> propertiesPane_; // gone when a test sets another body
    DesignerStatusBar* statusBar_;
    SnackBarHost* snackBar_;
    ChangeNotifier::Subscription subscription_;
};

} // namespace formloom
