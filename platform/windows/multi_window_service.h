#pragma once
// The multi-window service: it creates windows, each with its own engine running the same
// application code, keeps their ids and argument texts, and serves every engine it is
// registered on through its native part (the channel MultiWindowClient speaks).
#include "platform/engine/engine_project.h"
#include "platform/windows/multi_window_client.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QWidget;

namespace formloom::platform {

class EngineViewController;
class PluginRegistrar;

class MultiWindowService {
public:
    // The registration name of the native part.
    static inline const QString kPluginName = QStringLiteral("MultiWindowService");
    // Every window of the service carries this window class under kWindowClassProperty.
    static inline const QString kWindowClassName = QStringLiteral("FORMLOOM_MULTI_WINDOW");
    static constexpr const char kWindowClassProperty[] = "formloomWindowClass";
    // The size of a new window in logical pixels.
    static constexpr int kWindowWidth = 1280;
    static constexpr int kWindowHeight = 800;

    // Windows that the service creates run `project`'s application code.
    explicit MultiWindowService(EngineProject project);
    // Closes the windows still open.
    ~MultiWindowService();
    MultiWindowService(const MultiWindowService&) = delete;
    MultiWindowService& operator=(const MultiWindowService&) = delete;

    // Installs the native part on the registrar's engine. An engine of one of the service's
    // windows learns that window's definition; any other engine is the main window's, with
    // id 0 and the empty argument.
    void registerNativePart(PluginRegistrar& registrar);
    // Sets the callback run with the view controller of every window the service creates,
    // before the window's application starts (the host registers its plugins there).
    void setWindowCreatedCallback(std::function<void(EngineViewController&)> callback);

    // Creates a window with its own engine running `argument`: hidden until showWindow when
    // `hiddenAtLaunch`, else shown at its engine's first frame. Returns its id, or nullopt
    // with `error` set when its engine cannot be started.
    std::optional<int64_t> createWindow(const QString& argument, bool hiddenAtLaunch, QString* error = nullptr);
    // Shows the window and brings it to the front; false when no open window has the id.
    bool showWindow(int64_t id);
    // The open windows, oldest first.
    std::vector<WindowDefinition> windows() const;
    // The top-level widget of an open window, or nullptr.
    QWidget* window(int64_t id) const;
    // The view controller of an open window, or nullptr.
    EngineViewController* controller(int64_t id) const;

    struct State;

private:
    std::shared_ptr<State> state_;
};

} // namespace formloom::platform
