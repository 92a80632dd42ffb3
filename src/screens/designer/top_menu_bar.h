#pragma once
// The designer's menu bar, 42 high: the window title with the document's title, Home and
// Preview, and at the right the Tools menu (opened by hovering) and the Help menu.
//
// The Tools menu follows one hover rule: the pointer coming onto the Tools button opens it;
// the pointer leaving the button or any entry of the menu or of its Theme submenu, or a
// theme being chosen, starts a 220 ms timer that then closes it; the pointer coming onto any
// of those entries stops the timer. A click on the button closes the open menu or opens it.
#include "core/one_shot_timer.h"
#include "models/app_theme_preference.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

namespace formloom {

class AppButton;
class ElidedLabel;
class FormloomController;
class MenuButton;
class MenuPanel;

class TopMenuBar : public QWidget {
public:
    static constexpr int kHeight = 42;
    static constexpr int kToolsCloseDelayMs = 220;
    static inline const QString kTitlePrefix = QStringLiteral("Lumecarta One - Formloom — ");

    // What the bar's commands do.
    struct Callbacks {
        std::function<void(AppThemePreference)> onThemeChanged;
        std::function<void()> onHome;
        std::function<void()> onPreview; // empty: Preview is disabled
        std::function<void()> onOpenMapViewer;
        std::function<void()> onOpenGuide;
    };

    // A bar for `controller`; its menus float over `screen`. `timers` makes the Tools
    // menu's close timers (QTimer when empty).
    TopMenuBar(FormloomController& controller, AppThemePreference themePreference, Callbacks callbacks, QWidget* screen,
               OneShotTimer::Factory timers = {}, QWidget* parent = nullptr);
    ~TopMenuBar() override;

    // Shows the controller's current document title.
    void refresh();
    // Moves the Theme submenu's check mark to `preference`.
    void setThemePreference(AppThemePreference preference);
    AppThemePreference themePreference() const { return themePreference_; }
    // Sets or (with an empty function) removes the Preview command.
    void setOnPreview(std::function<void()> onPreview);
    // Makes later close timers with `timers` (QTimer when empty).
    void setTimerFactory(OneShotTimer::Factory timers);

    // The shown title.
    QString title() const;
    AppButton* homeButton() const { return home_; }
    AppButton* previewButton() const { return preview_; }
    AppButton* toolsButton() const { return tools_; }
    MenuButton* helpButton() const { return help_; }
    MenuPanel* toolsMenu() const;
    MenuPanel* themeMenu() const;
    // Whether the Tools menu's close timer is running.
    bool isToolsClosePending() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void openTools();
    void keepToolsMenuOpen();
    void scheduleToolsClose();
    void cancelToolsClose();
    void watchHover(MenuPanel* menu);

    FormloomController& controller_;
    AppThemePreference themePreference_;
    Callbacks callbacks_;
    OneShotTimer::Factory timers_;
    std::unique_ptr<OneShotTimer> closeTimer_;
    ElidedLabel* title_;
    AppButton* home_;
    AppButton* preview_;
    AppButton* tools_;
    MenuButton* help_;
    // The menus float over the screen and may go before this bar when the screen closes.
    QPointer<MenuPanel> toolsMenu_;
    QPointer<MenuPanel> themeMenu_;
};

} // namespace formloom
