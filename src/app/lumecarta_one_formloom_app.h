#pragma once
// The root view of one window: the application title of its mode, its light and dark
// themes and the theme preference it owns, and its home screen. It is the theme host of
// every widget in the window.
#include "app/app_theme.h"
#include "app/app_theme_host.h"
#include "models/app_theme_preference.h"
#include "services/theme_preferences_service.h"

#include <QPalette>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

class QVariantAnimation;

namespace formloom {

namespace platform {
class DesktopColorScheme;
class SettingsStore;
} // namespace platform

class DesktopServices;
class NativeMapRendererService;
class ToolTipPresenter;

class LumecartaOneFormloomApp : public QWidget, public AppThemeHost {
public:
    static inline const QString kFormloomTitle = QStringLiteral("Lumecarta One - Formloom");
    static inline const QString kDataViewerTitle = QStringLiteral("Lumecarta One - Data Viewer");
    // A change between the light and the dark theme is animated over this time.
    static constexpr int kThemeAnimationMs = 200;

    // The root of a window whose mode is fixed by `isDataViewer` and `initialPath`. It reads
    // the stored theme preference once, now, from `settings`; `desktop` tells the desktop's
    // light or dark setting, which the "system" preference follows. The main window's home
    // shell opens files and web pages through `desktopServices` (the real dialogs and
    // browser when none is given).
    LumecartaOneFormloomApp(bool isDataViewer, std::optional<QString> initialPath,
                            std::shared_ptr<platform::SettingsStore> settings,
                            std::shared_ptr<platform::DesktopColorScheme> desktop, QWidget* parent = nullptr,
                            std::shared_ptr<DesktopServices> desktopServices = nullptr);
    ~LumecartaOneFormloomApp() override;

    bool isDataViewer() const { return isDataViewer_; }
    const std::optional<QString>& initialPath() const { return initialPath_; }
    // "Lumecarta One - Data Viewer" in a Data Viewer window, else "Lumecarta One - Formloom".
    QString title() const;

    // The preference in effect in this window.
    AppThemePreference themePreference() const { return preference_; }
    // The theme the preference selects now.
    const AppTheme& theme() const override { return theme_; }
    // The theme as shown now, blended from the one before while a change animates.
    const AppTheme& shownTheme() const override { return shown_; }
    // The home screen of the window's mode.
    QWidget* home() const { return home_; }
    // Shows the tooltips of this window's widgets.
    ToolTipPresenter& toolTips() const { return *toolTips_; }
    // The window's settings store.
    const std::shared_ptr<platform::SettingsStore>& settingsStore() const { return settings_; }
    // The window's one client of the host's native map renderer, made on first use over the
    // messenger of the engine that shows this root; nullptr while no engine shows it.
    std::shared_ptr<NativeMapRendererService> nativeMapRenderer();

    // Changes the preference (the home shell's onThemeChanged): the same preference does
    // nothing and writes nothing; another one takes effect at once and is then stored. A
    // failed write is not shown; the preference stays in effect for this window.
    void setTheme(AppThemePreference preference);

protected:
    // The window may close when its home screen accepts closing now.
    void closeEvent(QCloseEvent* event) override;

private:
    void loadTheme();
    Brightness brightnessInEffect() const;
    void applyTheme(bool animate);
    void buildHome();

    const bool isDataViewer_;
    const std::optional<QString> initialPath_;
    std::shared_ptr<platform::SettingsStore> settings_;
    std::shared_ptr<platform::DesktopColorScheme> desktop_;
    std::shared_ptr<DesktopServices> desktopServices_;
    ThemePreferencesService themePreferences_;
    AppThemePreference preference_ = AppThemePreference::system;
    AppTheme theme_;
    AppTheme shown_;
    AppTheme shownFrom_;
    QPalette animationFrom_;
    QPalette animationTo_;
    QVariantAnimation* themeAnimation_ = nullptr;
    QPointer<QWidget> home_;
    ToolTipPresenter* toolTips_;
    std::shared_ptr<NativeMapRendererService> nativeMapRenderer_;
};

} // namespace formloom
