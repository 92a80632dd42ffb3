#pragma once
// The program's main window: it owns the engine and view of the main window's application
// and appears once that engine has produced its first frame.
#include "platform/engine/engine_project.h"

#include <QSize>
#include <QString>
#include <QWidget>

#include <memory>

namespace formloom::platform {
class EngineViewController;
class MultiWindowService;
} // namespace formloom::platform

namespace formloom::host {

class EngineWindow : public QWidget {
public:
    // The project is copied; `windows` must outlive the window.
    EngineWindow(platform::EngineProject project, platform::MultiWindowService& windows);
    ~EngineWindow() override;

    // Creates the window, titled `title`, of `size`, with its engine and view, the plugins on
    // the engine and the multi-window service's window-created callback; the window stays
    // hidden until the engine's first frame. False when the engine cannot be created.
    bool Create(const QString& title, const QSize& size);
    // Whether destroying the window ends the event loop with exit code 0.
    void SetQuitWhenDestroyed(bool quit) { quitWhenDestroyed_ = quit; }
    // The engine and view, or nullptr before Create and after the window is destroyed.
    platform::EngineViewController* controller() const { return controller_.get(); }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    bool OnCreate();
    void OnDestroy();

    platform::EngineProject project_;
    platform::MultiWindowService& windows_;
    std::unique_ptr<platform::EngineViewController> controller_;
    bool quitWhenDestroyed_ = false;
};

} // namespace formloom::host
