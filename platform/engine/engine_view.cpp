/*
 * Hosts an engine's application view as the single child of a margin-free vertical layout,
 * replaces that child on demand and lets it refuse a window close.
 */
#include "platform/engine/engine_view.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QVBoxLayout>

namespace formloom::platform {

EngineView::EngineView(Engine& engine, QWidget* parent) : QWidget(parent), engine_(engine)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
}

void EngineView::setRoot(QWidget* root)
{
    if (root_ == root)
        return;
    delete root_;
    root_ = root;
    if (root)
        layout()->addWidget(root);
}

bool EngineView::requestClose()
{
    if (!root_)
        return true;
    QCloseEvent event;
    // The event is delivered synchronously, and a new event starts out accepted, so a root that
    // does not handle close events lets the window close.
    QCoreApplication::sendEvent(root_, &event);
    return event.isAccepted();
}

} // namespace formloom::platform
