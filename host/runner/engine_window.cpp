/*
 * Implements the main window on top of Win32Window. OnCreate builds an EngineViewController sized
 * to the client area and registers the platform plugins, the native map plugin and the
 * window-created callback, the last two with the same renderer factory. It then attaches the view
 * and defers Show to the engine's next frame. closeEvent refuses to close the main window while a
 * multi-window service window is open, then defers to the view's requestClose, and saves bounds
 * only for the main window.
 */
#include "host/runner/engine_window.h"

#include "host/runner/platform_plugins.h"
#include "host/runner/screen_geometry.h"
#include "host/runner/window_bounds.h"
#include "native_map/native_map_plugin.h"
#include "platform/engine/engine_view_controller.h"
#include "platform/windows/multi_window_service.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMessageBox>
#include <QPointer>

namespace formloom::host {

namespace {

const QString kDataViewerOpenMessage = QStringLiteral(
    "The Data Viewer is still open.\n\nPlease close the Data Viewer before exiting Lumecarta One - Formloom.");

// When owner is an EngineWindow with a view root, the box takes that root's palette; any other
// owner gets the default palette. exec blocks until the box is dismissed.
void showInformation(QWidget* owner, const QString& text, const QString& caption)
{
    QMessageBox box(QMessageBox::Information, caption, text, QMessageBox::Ok, owner);
    // The frame of the window takes no part in the theme; the application's view carries it.
    const auto* window = dynamic_cast<const EngineWindow*>(owner);
    if (window && window->controller() && window->controller()->view() && window->controller()->view()->root())
        box.setPalette(window->controller()->view()->root()->palette());
    box.show();
    box.raise();
    box.activateWindow();
    box.exec();
}

} // namespace

EngineWindow::EngineWindow(platform::EngineProject project, platform::MultiWindowService& windows,
                           platform::RegistryStore& registry, platform::DesktopColorScheme* colorScheme)
    : Win32Window(registry, colorScheme), project_(std::move(project)), windows_(windows), messageBox_(&showInformation)
{}

EngineWindow::~EngineWindow()
{
    // Called here so the engine is torn down while this class's members still exist; resetting an
    // empty controller does nothing.
    OnDestroy();
}

bool EngineWindow::OnCreate()
{
    if (!Win32Window::OnCreate())
        return false;
    const QRect client = ClientRect();
    controller_ = std::make_unique<platform::EngineViewController>(client.width(), client.height(), project_);
    // A controller lacking an engine or a view is discarded, so controller() stays nullptr and
    // creation fails.
    if (!controller_->engine() || !controller_->view()) {
        controller_.reset();
        return false;
    }
    RegisterPlatformPlugins(*controller_->engine(), windows_);
    NativeMapPlugin::RegisterWithEngine(controller_->engine(), makeRenderer_);
    InstallWindowCreatedCallback(windows_, makeRenderer_);
    AttachContentWindow(controller_->view());
    // The frame callback may run after this window is gone; the QPointer is null then and Show is
    // skipped.
    QPointer<EngineWindow> self(this);
    controller_->engine()->runOnNextFrame([self]() {
        if (self)
            self->Show();
    });
    // A frame is asked for even if the first one came before the callback was in place.
    controller_->forceRedraw();
    return true;
}

void EngineWindow::OnDestroy()
{
    controller_.reset();
    Win32Window::OnDestroy();
}

void EngineWindow::closeEvent(QCloseEvent* event)
{
    // The main window is recognised only by its caption.
    const bool isMainWindow = windowTitle() == kMainWindowTitle;
    if (isMainWindow && FindDataViewerWindow(this)) {
        messageBox_(this, kDataViewerOpenMessage, kMainWindowTitle);
        event->ignore();
        return;
    }
    // The application may hold work it asks about first; it closes the window itself once
    // the user has answered.
    if (controller_ && controller_->view() && !controller_->view()->requestClose()) {
        event->ignore();
        return;
    }
    if (isMainWindow)
        SaveBounds();
    Win32Window::closeEvent(event);
}

void EngineWindow::SaveBounds()
{
    // A minimised or maximised window would replace the size the user chose.
    if (windowState() & (Qt::WindowMinimized | Qt::WindowMaximized))
        return;
    SaveWindowBounds(registry(), DeviceRect(*this));
}

QWidget* FindDataViewerWindow(const QWidget* closing)
{
    // Matches on the window-class property the multi-window service sets; a property of any other
    // type is ignored.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window == closing)
            continue;
        const QVariant windowClass = window->property(platform::MultiWindowService::kWindowClassProperty);
        if (windowClass.typeId() == QMetaType::QString &&
            windowClass.toString() == platform::MultiWindowService::kWindowClassName)
            return window;
    }
    return nullptr;
}

} // namespace formloom::host
