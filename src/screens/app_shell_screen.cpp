#include "screens/app_shell_screen.h"

#include "platform/settings/settings_store.h"
#include "screens/designer/designer_dialogs.h"
#include "screens/shell/app_shell_home_view.h"
#include "widgets/desktop_services.h"
#include "widgets/remembering_file_dialogs.h"
#include "widgets/snack_bar.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QPointer>
#include <QTimer>

#include <exception>

namespace formloom {

AppShellScreen::AppShellScreen(std::shared_ptr<platform::SettingsStore> settings, AppThemePreference themePreference,
                               ThemeCallback onThemeChanged, std::shared_ptr<DesktopServices> desktop, QWidget* parent)
    : QWidget(parent), settings_(std::move(settings)),
      desktop_(std::make_shared<RememberingFileDialogs>(std::move(desktop),
                                                        FileDialogFolders(settings_, QDir::homePath()),
                                                        [this] { return controller_.currentPath(); })),
      library_(*settings_), themePreference_(themePreference), onThemeChanged_(std::move(onThemeChanged))
{
    setObjectName(QStringLiteral("appShell"));
    home_ = new HomeView(*this, this);
    home_->showRecent(recent_, loading_);
    snackBar_ = new SnackBarHost(this);
    loadRecent();
}

AppShellScreen::~AppShellScreen()
{
    // The views hold the controller; they go before it does.
    delete modeView_.data();
    delete home_.data();
}

void AppShellScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (home_)
        home_->setGeometry(rect());
    if (modeView_)
        modeView_->setGeometry(rect());
}

void AppShellScreen::closeEvent(QCloseEvent* event)
{
    // A text field being edited hands its edit over first, so that it counts as unsaved.
    QWidget* focused = QApplication::focusWidget();
    if (focused != nullptr && isAncestorOf(focused))
        setFocus(Qt::OtherFocusReason);
    if (discardConfirmed_ || !controller_.hasUnsavedChanges()) {
        event->accept();
        return;
    }
    event->ignore();
    if (closeAsked_)
        return;
    closeAsked_ = true;
    QPointer<AppShellScreen> self(this);
    showDiscardChangesDialog(this, [self](bool discard) {
        if (!self)
            return;
        self->closeAsked_ = false;
        if (!discard)
            return;
        self->discardConfirmed_ = true;
        // Later, so the dialog has finished closing before the window goes.
        QTimer::singleShot(0, self, [self] {
            if (!self->window()->close())
                self->discardConfirmed_ = false;
        });
    });
}

void AppShellScreen::setMode(AppMode mode)
{
    if (mode == mode_)
        return;
    mode_ = mode;
    if (modeView_) {
        // The old view may be the one whose callback asked for this change.
        modeView_->hide();
        modeView_->deleteLater();
        modeView_ = nullptr;
    }
    if (mode == AppMode::home) {
        home_->show();
    } else {
        modeView_ = buildModeView(mode);
        modeView_->setGeometry(rect());
        modeView_->show();
        home_->hide();
    }
    snackBar_->raise();
}

QWidget* AppShellScreen::buildModeView(AppMode mode)
{
    auto toHome = [this] { setMode(AppMode::home); };
    if (mode == AppMode::design) {
        DesignerViewInputs inputs{
            controller_,
            [this] { return themePreference_; },
            [this](AppThemePreference preference) { changeTheme(preference); },
            toHome,
            {},
            [this] { openDataViewerWindow(); },
            *desktop_,
        };
        if (controller_.templateModel())
            inputs.onPreview = [this] { setMode(AppMode::preview); };
        return designerFactory_(inputs, this);
    }
    const PreviewViewInputs inputs{controller_, toHome, [this] { setMode(AppMode::design); }};
    return previewFactory_(inputs, this);
}

void AppShellScreen::setThemePreference(AppThemePreference preference)
{
    themePreference_ = preference;
}

void AppShellScreen::changeTheme(AppThemePreference preference)
{
    if (onThemeChanged_)
        onThemeChanged_(preference);
}

void AppShellScreen::loadRecent()
{
    // Reading the store is asynchronous to the screen: the spinner shows until it ends,
    // and loads asked for meanwhile are served by the one pending.
    if (loadPending_)
        return;
    loadPending_ = true;
    QTimer::singleShot(0, this, &AppShellScreen::finishLoadingRecent);
}

void AppShellScreen::finishLoadingRecent()
{
    loadPending_ = false;
    try {
        recent_ = library_.loadRecent();
    } catch (const std::exception&) {
        // A list that cannot be read shows as an empty one rather than a spinner forever.
        recent_.clear();
    }
    loading_ = false;
    if (home_)
        home_->showRecent(recent_, loading_);
}

void AppShellScreen::removeRecent(const QString& path)
{
    try {
        library_.remove(path);
    } catch (const std::exception&) {
        // The entry stays; the reload below shows the list as it is stored.
    }
    loadRecent();
}

void AppShellScreen::openWebPage(const QUrl& url)
{
    if (!desktop_->openUrl(url))
        snackBar_->showMessage(QStringLiteral("Unable to open this page."), SnackBarHost::kDefaultDurationMs);
}

} // namespace formloom
