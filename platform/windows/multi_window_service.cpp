/*
 * Runs extra top-level windows, each with its own engine, and answers the client's channel calls
 * on every engine. The shared State owns the window map and the id counter. The service holds it
 * by shared_ptr while windows and native parts hold weak_ptrs, so once the service is gone a
 * window's destructor skips the map and a native part answers SERVICE_CLOSED to all but
 * currentWindow. create builds the controller, wraps it in a ServiceWindow, maps it, calls the
 * created callback and shows it at the engine's next frame unless hidden.
 */
#include "platform/windows/multi_window_service.h"

#include "platform/engine/engine_view_controller.h"
#include "platform/engine/plugin_registrar.h"
#include "platform/messenger/method_channel.h"

#include <QCloseEvent>
#include <QPointer>
#include <QVBoxLayout>
#include <QWidget>

#include <map>

namespace formloom::platform {

namespace {

const QString kDefaultCaption = QStringLiteral("Lumecarta One");

class ServiceWindow;

} // namespace

struct MultiWindowService::State {
    EngineProject project;
    std::function<void(EngineViewController&)> windowCreated;
    // QPointer turns null once a window is deleted, so lookups treat a stale entry as absent.
    std::map<int64_t, QPointer<ServiceWindow>> windows;
    // Ids start at 1 and are never reused.
    int64_t nextId = 1;

    std::optional<int64_t> create(const std::shared_ptr<State>& self, const QString& argument, bool hidden,
                                  QString* error);
    ServiceWindow* find(int64_t id) const;
    bool show(int64_t id) const;
    std::vector<WindowDefinition> list() const;
};

namespace {

// A top-level window of the service, holding its own engine and view. It deletes itself
// when closed, and its engine with it.
class ServiceWindow final : public QWidget {
public:
    ServiceWindow(int64_t id, QString argument, std::weak_ptr<MultiWindowService::State> state)
        : QWidget(nullptr, Qt::Window), id_(id), argument_(std::move(argument)), state_(std::move(state))
    {
        // Closing deletes the window, and its destructor removes its entry from the map.
        setAttribute(Qt::WA_DeleteOnClose);
        setProperty(MultiWindowService::kWindowClassProperty, MultiWindowService::kWindowClassName);
        setWindowTitle(kDefaultCaption);
        resize(MultiWindowService::kWindowWidth, MultiWindowService::kWindowHeight);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
    }

    ~ServiceWindow() override
    {
        // The controller goes first, while the window and its child widgets still exist; the map
        // entry is erased only while the State is alive.
        controller_.reset();
        if (auto state = state_.lock())
            state->windows.erase(id_);
    }

    int64_t id() const { return id_; }
    const QString& argument() const { return argument_; }
    EngineViewController* controller() const { return controller_.get(); }

    // The title listener captures the window; the destructor releases the controller before the
    // window itself goes.
    void attach(std::unique_ptr<EngineViewController> controller)
    {
        controller_ = std::move(controller);
        layout()->addWidget(controller_->view());
        // The window has no caption of its own: it shows the application's title.
        controller_->engine()->setApplicationTitleListener(
            [this](const QString& title) { setWindowTitle(title.isEmpty() ? kDefaultCaption : title); });
    }

private:
    int64_t id_;
    QString argument_;
    std::weak_ptr<MultiWindowService::State> state_;
    std::unique_ptr<EngineViewController> controller_;
};

EncodableValue definitionValue(int64_t id, const QString& argument)
{
    // The same keys the client's definitionOf reads.
    return EncodableMap{{QStringLiteral("id"), id}, {QStringLiteral("argument"), argument}};
}

// The native part on one engine: it answers that engine's application.
class NativePart final : public Plugin {
public:
    NativePart(BinaryMessenger& messenger, std::weak_ptr<MultiWindowService::State> state, WindowDefinition self)
        : channel_(messenger, MultiWindowClient::kChannel), state_(std::move(state)), self_(std::move(self))
    {
        // handle answers through the result once in each branch; the unique_ptr is released when
        // the handler returns.
        channel_.setMethodCallHandler(
            [this](const MethodCall& call, std::unique_ptr<MethodResult> result) { handle(call, *result); });
    }

private:
    void handle(const MethodCall& call, MethodResult& result)
    {
        if (call.method == QLatin1String("currentWindow")) {
            // Answered from the definition fixed at registration, so it works even after the
            // service has closed.
            result.success(definitionValue(self_.id, self_.argument));
            return;
        }
        const auto state = state_.lock();
        if (!state) {
            result.error(QStringLiteral("SERVICE_CLOSED"), QStringLiteral("The multi-window service has closed."));
            return;
        }
        if (call.method == QLatin1String("listWindows")) {
            EncodableList list;
            for (const WindowDefinition& window : state->list())
                list.push_back(definitionValue(window.id, window.argument));
            result.success(list);
        } else if (call.method == QLatin1String("createWindow")) {
            const auto* map = call.arguments.get<EncodableMap>();
            const EncodableValue* argument = map ? map->find(QStringLiteral("argument")) : nullptr;
            if (!argument || !argument->is<QString>()) {
                result.error(QStringLiteral("INVALID_ARGUMENTS"),
                             QStringLiteral("createWindow expects a map with the text \"argument\"."));
                return;
            }
            const EncodableValue* hidden = map->find(QStringLiteral("hiddenAtLaunch"));
            // Only a bool true hides the window; a missing key or another type leaves it shown at
            // launch.
            const bool hiddenAtLaunch = hidden && hidden->is<bool>() && *hidden->get<bool>();
            QString error;
            // The state is passed in so the new window gets a weak_ptr to it.
            if (const auto id = state->create(state, *argument->get<QString>(), hiddenAtLaunch, &error))
                result.success(*id);
            else
                result.error(QStringLiteral("WINDOW_NOT_CREATED"), error);
        } else if (call.method == QLatin1String("showWindow")) {
            const auto* map = call.arguments.get<EncodableMap>();
            const EncodableValue* idValue = map ? map->find(QStringLiteral("id")) : nullptr;
            const std::optional<int64_t> id = idValue ? idValue->integer() : std::nullopt;
            if (!id) {
                result.error(QStringLiteral("INVALID_ARGUMENTS"),
                             QStringLiteral("showWindow expects a map with the integer \"id\"."));
                return;
            }
            if (state->show(*id))
                result.success();
            else
                result.error(QStringLiteral("WINDOW_NOT_FOUND"), QStringLiteral("No window has the id %1.").arg(*id));
        } else {
            result.notImplemented();
        }
    }

    MethodChannel channel_;
    std::weak_ptr<MultiWindowService::State> state_;
    WindowDefinition self_;
};

} // namespace

std::optional<int64_t> MultiWindowService::State::create(const std::shared_ptr<State>& self, const QString& argument,
                                                         bool hidden, QString* error)
{
    auto controller = std::make_unique<EngineViewController>(kWindowWidth, kWindowHeight, project);
    // On failure no id is taken and no window is made.
    if (!controller->engine()) {
        if (error)
            *error = QStringLiteral("The new window's engine could not be started.");
        return std::nullopt;
    }
    const int64_t id = nextId++;
    auto* window = new ServiceWindow(id, argument, self);
    EngineViewController& attached = *controller;
    window->attach(std::move(controller));
    windows.emplace(id, window);
    // The callback runs once the window is in the map, so a native part registered from it finds
    // its window.
    if (windowCreated)
        windowCreated(attached);
    if (!hidden) {
        // Showing waits for the engine's next frame; the guard skips it if the window has been
        // deleted by then, and forceRedraw below asks for that frame.
        QPointer<ServiceWindow> guard(window);
        attached.engine()->runOnNextFrame([guard]() {
            if (guard)
                guard->show();
        });
    }
    attached.forceRedraw();
    return id;
}

ServiceWindow* MultiWindowService::State::find(int64_t id) const
{
    const auto found = windows.find(id);
    return found == windows.end() ? nullptr : found->second.data();
}

bool MultiWindowService::State::show(int64_t id) const
{
    ServiceWindow* window = find(id);
    if (!window)
        return false;
    // Shows a hidden window, then raises and activates it so it comes to the front.
    window->show();
    window->raise();
    window->activateWindow();
    return true;
}

std::vector<WindowDefinition> MultiWindowService::State::list() const
{
    std::vector<WindowDefinition> result;
    // The map is ordered by id, so the list runs from oldest to newest window.
    for (const auto& [id, window] : windows) {
        if (window)
            result.push_back({id, window->argument()});
    }
    return result;
}

MultiWindowService::MultiWindowService(EngineProject project) : state_(std::make_shared<State>())
{
    state_->project = std::move(project);
}

MultiWindowService::~MultiWindowService()
{
    // Each window removes itself from the map as it goes.
    while (!state_->windows.empty()) {
        // Deleting a window erases its own entry through its destructor, because the State is
        // still alive here; a null entry is erased directly, so every pass shrinks the map.
        QPointer<ServiceWindow> window = state_->windows.begin()->second;
        if (window)
            delete window.data();
        else
            state_->windows.erase(state_->windows.begin());
    }
}

void MultiWindowService::registerNativePart(PluginRegistrar& registrar)
{
    WindowDefinition self{0, QString()};
    for (const auto& [id, window] : state_->windows) {
        // A registrar whose engine belongs to no window in the map, such as one registered before
        // create has added the window, gives id 0 and an empty argument.
        if (window && window->controller() && window->controller()->engine() == &registrar.engine())
            self = {id, window->argument()};
    }
    // The shared state converts to the weak_ptr the native part keeps.
    registrar.addPlugin(std::make_unique<NativePart>(registrar.messenger(), state_, self));
}

void MultiWindowService::setWindowCreatedCallback(std::function<void(EngineViewController&)> callback)
{
    // Applies to windows created from now on.
    state_->windowCreated = std::move(callback);
}

std::optional<int64_t> MultiWindowService::createWindow(const QString& argument, bool hiddenAtLaunch, QString* error)
{
    return state_->create(state_, argument, hiddenAtLaunch, error);
}

bool MultiWindowService::showWindow(int64_t id)
{
    return state_->show(id);
}

std::vector<WindowDefinition> MultiWindowService::windows() const
{
    return state_->list();
}

QWidget* MultiWindowService::window(int64_t id) const
{
    // Null for an unknown id or a window already deleted.
    return state_->find(id);
}

EngineViewController* MultiWindowService::controller(int64_t id) const
{
    ServiceWindow* window = state_->find(id);
    return window ? window->controller() : nullptr;
}

} // namespace formloom::platform
