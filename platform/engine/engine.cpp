/*
 * Runs one window's application and paces its frames. run() loads the shared entry point and
 * queues it on the event loop; every queued call is tied to context_, so Qt drops it if the engine
 * is gone first. scheduleFrame() keeps at most one produceFrame() pending, which repaints the view
 * and then runs the callbacks collected by runOnNextFrame().
 */
#include "platform/engine/engine.h"

#include "platform/engine/engine_view.h"

#include <QTimer>

#include <cstdio>
#include <exception>

namespace formloom::platform {

Engine::Engine(EngineProject project) : project_(std::move(project)) {}

Engine::~Engine() = default;

bool Engine::run()
{
    QString error;
    const AppEntryPoint entry = AppLibrary::entryPoint(project_.appCodePath, &error);
    if (!entry) {
        runError_ = error;
        std::fprintf(stderr, "%s\n", error.toLocal8Bit().constData());
        return false;
    }
    // Queued, not called now, so registrars added after run() returns exist when the entry point
    // runs; its exceptions are reported instead of reaching the event loop.
    QTimer::singleShot(0, &context_, [this, entry]() {
        try {
            entry(this);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "The application failed to start: %s\n", e.what());
        }
    });
    return true;
}

PluginRegistrar& Engine::registrarForPlugin(const QString& name)
{
    // operator[] inserts an empty pointer for a new name, so only a first request builds a
    // registrar and records the name.
    auto& registrar = registrars_[name];
    if (!registrar) {
        registrar = std::make_unique<PluginRegistrar>(*this, name);
        pluginNames_.push_back(name);
    }
    return *registrar;
}

EngineView* Engine::view() const
{
    return view_;
}

void Engine::attachView(EngineView* view)
{
    view_ = view;
}

void Engine::setRootWidget(QWidget* root)
{
    if (!view_) {
        delete root; // nowhere to show it, and nobody else owns it
        return;
    }
    view_->setRoot(root);
    scheduleFrame();
}

QWidget* Engine::rootWidget() const
{
    return view_ ? view_->root() : nullptr;
}

void Engine::setApplicationTitle(const QString& title)
{
    applicationTitle_ = title;
    if (titleListener_)
        titleListener_(title);
}

void Engine::setApplicationTitleListener(std::function<void(const QString&)> listener)
{
    titleListener_ = std::move(listener);
}

void Engine::runOnNextFrame(std::function<void()> callback)
{
    nextFrameCallbacks_.push_back(std::move(callback));
    scheduleFrame();
}

void Engine::scheduleFrame()
{
    // A frame already queued serves this request too, so repeated calls in one turn yield one
    // frame.
    if (framePending_)
        return;
    framePending_ = true;
    QTimer::singleShot(0, &context_, [this]() { produceFrame(); });
}

void Engine::produceFrame()
{
    framePending_ = false;
    // Until the application has put up its view there is nothing to show; setting the
    // root schedules the frame that callbacks wait for.
    if (!rootWidget())
        return;
    view_->update();
    producedFrame_ = true;
    // Swapped out first, so a callback that calls runOnNextFrame() waits for the following frame.
    std::vector<std::function<void()>> callbacks;
    callbacks.swap(nextFrameCallbacks_);
    for (const auto& callback : callbacks)
        callback();
}

Engine* Engine::of(const QWidget* widget)
{
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (const auto* view = dynamic_cast<const EngineView*>(w))
            return &view->engine();
    }
    return nullptr;
}

} // namespace formloom::platform
