/*
 * Builds the top-level window on the toolkit's widget. Create picks the screen nearest the origin,
 * scales the rectangle by its DPI, creates the native window hidden and styles it, then hands over
 * to the subclass through OnCreate. Destroy runs OnDestroy first, then hides the window and, when
 * asked, ends the event loop. `created_` gates the theme listener and makes Destroy's teardown
 * happen once per Create.
 */
#include "host/runner/win32_window.h"

#include "host/runner/app_icon.h"
#include "host/runner/screen_geometry.h"
#include "platform/desktop/desktop_color_scheme.h"
#include "platform/registry/registry_store.h"
#include "platform/windows/window_attributes.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QResizeEvent>
#include <QScreen>
#include <QTimer>
#include <QWindow>

namespace formloom::host {

using platform::WindowAttribute;

Win32Window::Win32Window(platform::RegistryStore& registry, platform::DesktopColorScheme* colorScheme)
    : QWidget(nullptr, Qt::Window), registry_(registry), colorScheme_(colorScheme)
{
    if (colorScheme_) {
        // The listener reapplies the theme only while the window exists; the destructor clears it
        // so it never runs on a destroyed object.
        colorScheme_->setChangeListener([this]() {
            if (created_)
                ApplySystemTheme();
        });
    }
}

Win32Window::~Win32Window()
{
    if (colorScheme_)
        colorScheme_->setChangeListener({});
    Destroy();
}

bool Win32Window::Create(const QString& title, PixelPoint origin, PixelSize size)
{
    // Destroying first lets Create be called again on the same object.
    Destroy();
    QScreen* screen = ScreenNearest(origin);
    const PixelRect rect = ScaledWindowRect(origin, size, ScreenDpi(screen));
    setWindowTitle(title);
    if (screen)
        setScreen(screen);
    // The toolkit scales logical pixels to the screen's device pixels itself, so the
    // rectangle, already scaled, goes in as the logical pixels it stands for.
    setGeometry(ToLogical(rect, screen));
    create();
    created_ = true;
    setWindowIcon(AppIcon());
    ApplySystemTheme();
    platform::setWindowAttribute(this, WindowAttribute::WindowCornerPreference, platform::kWindowCornerRound);
    UpdateMinimumTrackSize();
    // Connected only once per object, so a second Create adds no second listener; a screen change
    // recomputes the minimum size at the new screen's DPI.
    if (!screenConnection_ && windowHandle()) {
        screenConnection_ =
            connect(windowHandle(), &QWindow::screenChanged, this, [this]() { UpdateMinimumTrackSize(); });
    }
    return OnCreate();
}

void Win32Window::Destroy()
{
    // OnDestroy runs even when the window was never created, so subclasses must allow a call with
    // nothing built.
    OnDestroy();
    if (!created_)
        return;
    created_ = false;
    hide();
    if (quitWhenDestroyed_)
        QCoreApplication::exit(0);
}

void Win32Window::AttachContentWindow(QWidget* content)
{
    content_ = content;
    if (!content)
        return;
    content->setParent(this);
    content->setGeometry(ClientRect());
    content->show();
    content->setFocus();
}

bool Win32Window::Show()
{
    const bool wasVisible = isVisible();
    showNormal();
    return wasVisible;
}

void Win32Window::ApplySystemTheme()
{
    const std::optional<uint32_t> light =
        registry_.readDword(platform::RegistryStore::kPersonalizeKey, platform::RegistryStore::kAppsUseLightTheme);
    if (!light)
        return;
    // A stored 0 means applications use the dark theme, so the dark-mode attribute becomes 1; any
    // other value sets it to 0.
    platform::setWindowAttribute(this, WindowAttribute::UseImmersiveDarkMode, *light == 0 ? 1 : 0);
}

void Win32Window::closeEvent(QCloseEvent* event)
{
    event->accept();
    // Later, so an application that closes its own window is not torn down while its code
    // is still on the stack.
    QTimer::singleShot(0, this, [this]() { Destroy(); });
}

void Win32Window::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (content_)
        content_->setGeometry(ClientRect());
}

void Win32Window::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Activation hands focus back to the content, because the frame itself holds nothing to type
    // into.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && content_)
        content_->setFocus();
}

void Win32Window::UpdateMinimumTrackSize()
{
    const QScreen* current = screen();
    setMinimumSize(ToLogical(MinimumTrackSize(ScreenDpi(current)), current));
}

} // namespace formloom::host
