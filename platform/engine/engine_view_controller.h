#pragma once
// An engine together with its view, as a window embeds them.
#include "platform/engine/engine.h"
#include "platform/engine/engine_view.h"

#include <memory>

namespace formloom::platform {

class EngineViewController {
public:
    // Builds an engine for `project` with a view of `width` by `height` and runs it. When the
    // engine cannot run, engine() and view() are nullptr.
    EngineViewController(int width, int height, EngineProject project);
    // Deletes the view (with the application's widgets in it) before the engine.
    ~EngineViewController();
    EngineViewController(const EngineViewController&) = delete;
    EngineViewController& operator=(const EngineViewController&) = delete;

    Engine* engine() const { return engine_.get(); }
    EngineView* view() const { return view_; }
    // Asks the engine for a new frame, so a callback waiting for the next one runs even when
    // the first frame is already done.
    void forceRedraw();

private:
    std::unique_ptr<Engine> engine_;
    QPointer<EngineView> view_;
};

} // namespace formloom::platform
