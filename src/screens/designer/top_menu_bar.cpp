/*
 * Lays out the designer's top bar and drives its hover-opened Tools menu. The Tools and Theme
 * menus are built once in the constructor over the screen widget rather than as children of the
 * bar, and are held by QPointer because the screen may delete them first. Every close request goes
 * through a single timer made by the factory: scheduling cancels any pending timer and starts a
 * new one, entering the button or an entry cancels it, and the destructor cancels it before
 * deleting the Tools menu.
 */
#include "screens/designer/top_menu_bar.h"

#include "app/app_theme.h"
#include "controllers/formloom_controller.h"
#include "widgets/app_button.h"
#include "widgets/elided_label.h"
#include "widgets/menu_button.h"
#include "widgets/menu_panel.h"

#include <QHBoxLayout>
#include <QPainter>

namespace formloom {

TopMenuBar::TopMenuBar(FormloomController& controller, AppThemePreference themePreference, Callbacks callbacks,
                       QWidget* screen, OneShotTimer::Factory timers, QWidget* parent)
    : QWidget(parent), controller_(controller), themePreference_(themePreference), callbacks_(std::move(callbacks)),
      timers_(OneShotTimer::orDefault(std::move(timers)))
{
    setFixedHeight(kHeight);
    auto* layout = new QHBoxLayout(this);
    // The bottom margin of 1 keeps the widgets off the divider line that paintEvent draws along
    // the bottom.
    layout->setContentsMargins(16, 0, 10, 1);
    layout->setSpacing(4);

    title_ = new ElidedLabel(QString(), this);
    title_->setObjectName(QStringLiteral("documentTitle"));
    title_->setFontStyle(14, QFont::DemiBold);
    layout->addWidget(title_);
    layout->addSpacing(12);

    home_ = new AppButton(QStringLiteral("Home"), Icon::home, AppButton::Style::text, this);
    connect(home_, &QAbstractButton::clicked, this, [this] {
        if (callbacks_.onHome)
            callbacks_.onHome();
    });
    layout->addWidget(home_);
    preview_ = new AppButton(QStringLiteral("Preview"), Icon::phone, AppButton::Style::text, this);
    connect(preview_, &QAbstractButton::clicked, this, [this] {
        if (callbacks_.onPreview)
            callbacks_.onPreview();
    });
    layout->addWidget(preview_);
    layout->addStretch(1);

    tools_ = new AppButton(QStringLiteral("Tools"), std::nullopt, AppButton::Style::text, this);
    layout->addWidget(tools_);
    help_ = new MenuButton(
        QStringLiteral("Help"), {QStringLiteral("User Guide"), QStringLiteral("About")},
        [this](const QString& item) {
            if (item == QLatin1String("User Guide") && callbacks_.onOpenGuide)
                callbacks_.onOpenGuide();
        },
        screen, this);
    help_->setToolTip(QStringLiteral("Help"));
    layout->addWidget(help_);

    // The Tools menu: its handle is known from here on.
    toolsMenu_ = new MenuPanel(screen);
    // Choosing an entry does not close the menu by itself; a theme choice closes it through the
    // timer, and Map Viewer closes it directly.
    toolsMenu_->setClosesOnChoice(false);
    toolsMenu_->setAnchor(tools_);
    MenuEntry* mapViewer = toolsMenu_->addEntry(QStringLiteral("Map Viewer"), Icon::map);
    toolsMenu_->addDivider(1);
    themeMenu_ = toolsMenu_->addSubmenu(QStringLiteral("Theme"));
    for (const AppThemePreference::Value value : AppThemePreference::values()) {
        const AppThemePreference preference(value);
        MenuEntry* entry = themeMenu_->addEntry(preference.label());
        entry->setCheckable(true);
        // Checks the entry matching the preference the bar was built with.
        entry->setChecked(preference == themePreference_);
        connect(entry, &MenuEntry::chosen, this, [this, preference] {
            if (callbacks_.onThemeChanged)
                callbacks_.onThemeChanged(preference);
            scheduleToolsClose();
        });
    }
    connect(mapViewer, &MenuEntry::chosen, this, [this] {
        // The pending close is cancelled before the direct close, so the timer does not fire on a
        // menu that is already closed.
        cancelToolsClose();
        if (toolsMenu_ && toolsMenu_->isOpen())
            toolsMenu_->close();
        if (callbacks_.onOpenMapViewer)
            callbacks_.onOpenMapViewer();
    });
    // Hover watching is wired only for the entries present now, so entries added later would not
    // keep the menu open.
    watchHover(toolsMenu_);
    watchHover(themeMenu_);

    connect(tools_, &AppButton::entered, this, [this] { openTools(); });
    connect(tools_, &AppButton::left, this, [this] { scheduleToolsClose(); });
    connect(tools_, &QAbstractButton::clicked, this, [this] {
        if (toolsMenu_ && toolsMenu_->isOpen())
            toolsMenu_->close();
        else
            openTools();
    });

    // Passes the stored Preview callback through setOnPreview so that the button's enabled state
    // is set from it.
    setOnPreview(std::move(callbacks_.onPreview));
    refresh();
}

TopMenuBar::~TopMenuBar()
{
    // Cancelled first, so the timer's callback, which captures this, cannot run after the bar is
    // gone.
    cancelToolsClose();
    // The menus float over the screen, outside this bar, so they go with it by hand.
    delete toolsMenu_;
}

void TopMenuBar::refresh()
{
    title_->setText(kTitlePrefix + controller_.documentTitle());
}

void TopMenuBar::setThemePreference(AppThemePreference preference)
{
    themePreference_ = preference;
    // The menus may already be gone with the screen; the preference is still stored.
    if (!themeMenu_)
        return;
    for (MenuEntry* entry : themeMenu_->entries())
        entry->setChecked(entry->text() == preference.label());
}

void TopMenuBar::setOnPreview(std::function<void()> onPreview)
{
    callbacks_.onPreview = std::move(onPreview);
    preview_->setEnabled(static_cast<bool>(callbacks_.onPreview));
}

void TopMenuBar::setTimerFactory(OneShotTimer::Factory timers)
{
    timers_ = OneShotTimer::orDefault(std::move(timers));
}

QString TopMenuBar::title() const
{
    return title_->text();
}

MenuPanel* TopMenuBar::toolsMenu() const
{
    return toolsMenu_;
}

MenuPanel* TopMenuBar::themeMenu() const
{
    return themeMenu_;
}

bool TopMenuBar::isToolsClosePending() const
{
    // A timer that has fired stays held until the next cancel, so isPending tells a running timer
    // from a finished one.
    return closeTimer_ && closeTimer_->isPending();
}

void TopMenuBar::openTools()
{
    cancelToolsClose();
    // Opening a menu that is already open is skipped.
    if (toolsMenu_ && !toolsMenu_->isOpen())
        toolsMenu_->openBelow(tools_);
}

void TopMenuBar::keepToolsMenuOpen()
{
    cancelToolsClose();
}

void TopMenuBar::scheduleToolsClose()
{
    cancelToolsClose();
    // A fresh timer is made for each request, and the one before it was cancelled and dropped just
    // above, so at most one runs. For example, leaving the button and entering an entry within 220
    // ms cancels the close.
    closeTimer_ = timers_();
    closeTimer_->start(kToolsCloseDelayMs, [this] {
        if (toolsMenu_ && toolsMenu_->isOpen())
            toolsMenu_->close();
    });
}

void TopMenuBar::cancelToolsClose()
{
    if (closeTimer_) {
        closeTimer_->cancel();
        closeTimer_.reset();
    }
}

void TopMenuBar::watchHover(MenuPanel* menu)
{
    for (MenuEntry* entry : menu->entries()) {
        connect(entry, &MenuEntry::entered, this, [this] { keepToolsMenuOpen(); });
        connect(entry, &MenuEntry::left, this, [this] { scheduleToolsClose(); });
    }
}

void TopMenuBar::paintEvent(QPaintEvent*)
{
    const AppTheme& theme = AppTheme::of(this);
    QPainter painter(this);
    painter.fillRect(rect(), theme.appBarBackground);
    // A 1-pixel divider along the bottom row.
    painter.fillRect(QRect(0, height() - 1, width(), 1), theme.divider);
}

} // namespace formloom
