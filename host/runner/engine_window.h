#pragma once
// The program's main window: it owns the engine and view of the main window's
// application, appears once that engine has produced its first frame, refuses to close
// while a Data Viewer window is open, and stores its bounds when it closes.
#include "host/runner/win32_window.h"
#include "native_map/native_map_renderer_interface.h"
#include "platform/engine/engine_project.h"

#include <QString>

#include <functional>
#include <memory>

namespace formloom::platform {
class EngineViewController;
class MultiWindowService;
} // namespace formloom::platform

namespace formloom::host {

// The main window's caption, also the caption of its messages.
inline const QString kMainWindowTitle = QStringLiteral("Lumecarta One - Formloom");

// Shows an information message with one OK button, owned by `owner`, in front of the
// other windows, and returns once it is dismissed.
using MessageBoxFunction = std::function<void(QWidget* owner, const QString& text, const QString& caption)>;

class EngineWindow : public Win32Window {
public:
    // The project is copied; `windows`, `registry` and `colorScheme` must outlive the window.
    EngineWindow(platform::EngineProject project, platform::MultiWindowService& windows,
                 platform::RegistryStore& registry, platform::DesktopColorScheme* colorScheme = nullptr);
    ~EngineWindow() override;

    // The engine and view, or nullptr before Create and after the window is destroyed.
    platform::EngineViewController* controller() const { return controller_.get(); }
    // Replaces the box that shows the message of a refused close.
    void SetMessageBox(MessageBoxFunction messageBox) { messageBox_ = std::move(messageBox); }
    // Sets what makes the native map renderer of this window's engine and of every window the
    // multi-window service creates from it; without one the native map channel answers that
    // the renderer is unavailable. Takes effect at Create.
    void SetNativeMapRendererFactory(NativeMapRendererFactory makeRenderer) { makeRenderer_ = std::move(makeRenderer); }

protected:
    // Builds the engine and its view, puts the platform plugins and the native map plugin on
    // the engine and the multi-window service's window-created callback in place, and shows the window at the engine's
    // first frame. False when the engine cannot be created.
    bool OnCreate() override;
    // Destroys the engine and its view.
    void OnDestroy() override;
    // A window captioned kMainWindowTitle refuses to close while another window of the
    // multi-window service is open, telling the user so. Any window then closes only when its
    // application's view accepts closing now; the main window stores its bounds (unless
    // minimised or maximised) as it closes.
    void closeEvent(QCloseEvent* event) override;

private:
    void SaveBounds();

    platform::EngineProject project_;
    platform::MultiWindowService& windows_;
    std::unique_ptr<platform::EngineViewController> controller_;
    MessageBoxFunction messageBox_;
    NativeMapRendererFactory makeRenderer_;
};

// The open top-level window other than `closing` that carries the multi-window service's
// window class, or nullptr when there is none.
QWidget* FindDataViewerWindow(const QWidget* closing);

} // namespace formloom::host
