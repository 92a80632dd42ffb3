#pragma once
// One window's engine: it runs the application code's entry point for its window and owns
// that window's messenger, plugin registrars and texture registry (with the engine's raster
// thread, which draws texture frames off the UI thread). Nothing is shared between engines
// except the loaded code and the process's worker pool.
#include "platform/engine/app_library.h"
#include "platform/engine/engine_project.h"
#include "platform/engine/plugin_registrar.h"
#include "platform/messenger/binary_messenger.h"
#include "platform/textures/texture_registrar.h"
#include "platform/threads/thread_pool.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <vector>

class QWidget;

namespace formloom::platform {

class EngineView;

class Engine {
public:
    explicit Engine(EngineProject project);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // Loads the application code and queues its entry point for the next turn of the event
    // loop, so plugins registered right after this call are in place when it runs. Returns
    // false, with the reason on stderr and in runError(), when the code cannot be loaded.
    bool run();
    // Why run() failed; empty when it did not.
    const QString& runError() const { return runError_; }

    const EngineProject& project() const { return project_; }
    BinaryMessenger& messenger() { return messenger_; }
    TextureRegistrar& textureRegistrar() { return textures_; }
    // The pool background work and parallel loops of this window run on: the process's one
    // pool, the same for every engine.
    ThreadPool& threadPool() const { return ThreadPool::processPool(); }
    // The registrar for the plugin registered under `name`, made on the first request.
    PluginRegistrar& registrarForPlugin(const QString& name);
    // The names registrars were asked for, in the order of each name's first request.
    const std::vector<QString>& pluginNames() const { return pluginNames_; }

    // The engine's view, or nullptr when it has none (yet or any more).
    EngineView* view() const;
    // Shows `root` as the application's view; the view owns it from then on (a root given
    // before this one is deleted; without a view `root` is deleted). A frame follows.
    void setRootWidget(QWidget* root);
    // The application's view, or nullptr before the entry point has set one.
    QWidget* rootWidget() const;

    // The application's title for this window; windows without a caption of their own show it.
    void setApplicationTitle(const QString& title);
    const QString& applicationTitle() const { return applicationTitle_; }
    // Called with every new application title (the window that shows the engine sets it).
    void setApplicationTitleListener(std::function<void(const QString&)> listener);

    // Runs `callback` once, right after the engine's next frame.
    void runOnNextFrame(std::function<void()> callback);
    // Asks for a frame even when nothing has changed.
    void scheduleFrame();
    // True once the application's view has produced a frame.
    bool hasProducedFrame() const { return producedFrame_; }

    // The engine whose view holds `widget`, or nullptr when it is in no engine's view.
    static Engine* of(const QWidget* widget);

private:
    friend class EngineViewController;
    void attachView(EngineView* view);
    void produceFrame();

    EngineProject project_;
    QString runError_;
    QString applicationTitle_;
    std::function<void(const QString&)> titleListener_;
    QPointer<EngineView> view_;
    std::vector<std::function<void()>> nextFrameCallbacks_;
    bool framePending_ = false;
    bool producedFrame_ = false;

    // Destroyed in reverse order: plugins (in their registrars) first, then the texture
    // registry and the messenger, and last the object that queued work is addressed to.
    QObject context_;
    BinaryMessenger messenger_;
    TextureRegistrar textures_;
    std::map<QString, std::unique_ptr<PluginRegistrar>> registrars_;
    std::vector<QString> pluginNames_;
};

} // namespace formloom::platform
