/*
 * Creates an engine and its view, attaches the view and starts the engine, and destroys both again
 * if the start fails. The destructor removes the view before the engine it refers to.
 */
#include "platform/engine/engine_view_controller.h"

namespace formloom::platform {

EngineViewController::EngineViewController(int width, int height, EngineProject project)
    : engine_(std::make_unique<Engine>(std::move(project)))
{
    view_ = new EngineView(*engine_);
    view_->resize(width, height);
    engine_->attachView(view_);
    if (!engine_->run()) {
        delete view_;
        engine_.reset();
    }
}

EngineViewController::~EngineViewController()
{
    delete view_;
    engine_.reset();
}

void EngineViewController::forceRedraw()
{
    // Does nothing when the engine failed to start.
    if (engine_)
        engine_->scheduleFrame();
}

} // namespace formloom::platform
