/*
 * A window root that hosts either the data viewer screen or the app shell, and owns the window's
 * theme. The constructor reads the stored preference, applies the theme without animation and
 * builds the home screen. Later, setTheme and, under the system preference, desktop changes call
 * applyTheme, which rebuilds the theme and animates from the shown theme and palette to the new
 * ones. The engine is looked up from the window each time a screen needs it, because the window
 * joins its engine only after construction.
 */
#include "app/lumecarta_one_formloom_app.h"

#include "platform/desktop/desktop_color_scheme.h"
#include "platform/engine/engine.h"
#include "platform/settings/settings_store.h"
#include "platform/windows/multi_window_client.h"
#include "screens/app_shell_screen.h"
#include "screens/data_viewer/data_viewer_screen.h"
#include "screens/data_viewer/map/online_basemap_tiles.h"
#include "screens/data_viewer/map/tile_image_loader.h"
#include "services/native_map_renderer_service.h"
#include "widgets/desktop_services.h"
#include "widgets/tool_tip_presenter.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QLocale>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <exception>

namespace formloom {

LumecartaOneFormloomApp::LumecartaOneFormloomApp(bool isDataViewer, std::optional<QString> initialPath,
                                                 std::shared_ptr<platform::SettingsStore> settings,
                                                 std::shared_ptr<platform::DesktopColorScheme> desktop, QWidget* parent,
                                                 std::shared_ptr<DesktopServices> desktopServices)
    : QWidget(parent), isDataViewer_(isDataViewer), initialPath_(std::move(initialPath)),
      settings_(std::move(settings)), desktop_(std::move(desktop)),
      desktopServices_(desktopServices ? std::move(desktopServices) : std::make_shared<SystemDesktopServices>()),
      themePreferences_(*settings_), toolTips_(new ToolTipPresenter(this))
{
    setWindowTitle(title());
    // Set on this window's root only: the locale and the palette reach its widgets and no
    // other window's.
    setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // Created before applyTheme runs, because applyTheme stops the animation on every call.
    themeAnimation_ = new QVariantAnimation(this);
    themeAnimation_->setDuration(kThemeAnimationMs);
    themeAnimation_->setEasingCurve(QEasingCurve::InOutQuad);
    themeAnimation_->setStartValue(0.0);
    themeAnimation_->setEndValue(1.0);
    // The shown theme changes before the palette does: widgets repaint on the palette's change.
    connect(themeAnimation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        shown_ = blendThemes(shownFrom_, theme_, value.toDouble());
        setPalette(blendPalettes(animationFrom_, animationTo_, value.toDouble()));
    });
    connect(themeAnimation_, &QVariantAnimation::finished, this, [this]() {
        shown_ = theme_;
        setPalette(animationTo_);
    });

    loadTheme();
    // The first theme is applied at once, so the window never opens in the middle of an animation.
    applyTheme(false);
    if (desktop_) {
        // The listener captures this, which is why the destructor clears it.
        desktop_->setChangeListener([this]() {
            if (preference_ == AppThemePreference::system)
                applyTheme(true);
        });
    }
    buildHome();
}

LumecartaOneFormloomApp::~LumecartaOneFormloomApp()
{
    // Clears the listener so that the shared desktop object, which may outlive this window, no
    // longer calls into it.
    if (desktop_)
        desktop_->setChangeListener({});
}

std::shared_ptr<NativeMapRendererService> LumecartaOneFormloomApp::nativeMapRenderer()
{
    // Created on the first call that finds an engine. Calls made before that return null, and a
    // later call tries again.
    if (!nativeMapRenderer_) {
        if (platform::Engine* engine = platform::Engine::of(this))
            nativeMapRenderer_ = NativeMapRendererService::create(engine->messenger());
    }
    return nativeMapRenderer_;
}

QString LumecartaOneFormloomApp::title() const
{
    return isDataViewer_ ? kDataViewerTitle : kFormloomTitle;
}

void LumecartaOneFormloomApp::loadTheme()
{
    // Read once, when the window starts: later changes in other windows do not reach it.
    try {
        preference_ = themePreferences_.load();
    } catch (const std::exception&) {
        // An unreadable store leaves the preference at system.
    }
}

void LumecartaOneFormloomApp::setTheme(AppThemePreference preference)
{
    // Choosing the current preference does nothing and writes nothing.
    if (preference == preference_)
        return;
    preference_ = preference;
    // The shell, when it is the home screen, is told the new preference.
    if (auto* shell = dynamic_cast<AppShellScreen*>(home_.data()))
        shell->setThemePreference(preference);
    applyTheme(true);
    try {
        // Saved after the theme is applied, so a failing store does not hold back the change.
        themePreferences_.save(preference);
    } catch (const std::exception&) {
        // Not shown: the choice stays in effect for this window.
    }
}

Brightness LumecartaOneFormloomApp::brightnessInEffect() const
{
    switch (preference_.value()) {
    case AppThemePreference::light:
        return Brightness::light;
    case AppThemePreference::dark:
        return Brightness::dark;
    case AppThemePreference::system:
        break;
    }
    // With no desktop, or when it cannot tell, the system preference resolves to light.
    return desktop_ && desktop_->prefersDark().value_or(false) ? Brightness::dark : Brightness::light;
}

void LumecartaOneFormloomApp::applyTheme(bool animate)
{
    const Brightness brightness = brightnessInEffect();
    // An animated change to the brightness already in effect is skipped, so switching from dark to
    // system on a dark desktop does not restart the animation. An immediate apply always rebuilds.
    if (animate && brightness == theme_.brightness())
        return;
    theme_ = AppTheme::build(brightness);
    // Stopping first, then starting from shown_ and the current palette, lets a change that
    // interrupts an animation continue from the midway colours instead of jumping.
    themeAnimation_->stop();
    shownFrom_ = shown_;
    animationFrom_ = palette();
    animationTo_ = theme_.palette();
    if (animate) {
        themeAnimation_->start();
    } else {
        shown_ = theme_;
        setPalette(animationTo_);
    }
}

void LumecartaOneFormloomApp::buildHome()
{
    if (isDataViewer_) {
        // The engine is known once the window shows this root: the map view asks then.
        home_ = new DataViewerScreen(initialPath_.value_or(QString()), desktopServices_, this, [this] {
            DataMapPreview::Services services;
            services.tiles = onlineBasemapTilesFactory(std::make_shared<TileImageLoader>(),
                                                       OnlineTileServers::fromSettings(*settings_));
            if (platform::Engine* engine = platform::Engine::of(this)) {
                services.renderer = nativeMapRenderer();
                services.textures = &engine->textureRegistrar();
            }
            return services;
        });
    } else {
        auto* shell = new AppShellScreen(
            settings_, preference_, [this](AppThemePreference p) { setTheme(p); }, desktopServices_, this);
        // The engine is looked up per command: the window joins its engine's view only after
        // this root has been built.
        shell->setWindowClientSource([this]() -> std::shared_ptr<platform::MultiWindowClient> {
            platform::Engine* engine = platform::Engine::of(this);
            // Makes a new client on each call, or returns null while the window has no engine.
            return engine ? std::make_shared<platform::MultiWindowClient>(engine->messenger()) : nullptr;
        });
        home_ = shell;
    }
    layout()->addWidget(home_);
}

void LumecartaOneFormloomApp::closeEvent(QCloseEvent* event)
{
    // The home screen decides whether the window closes by accepting or ignoring the same event;
    // without a home screen, the window closes.
    if (home_)
        QCoreApplication::sendEvent(home_, event);
    else
        event->accept();
}

} // namespace formloom
