#include "host/runner/engine_window.h"

#include "host/runner/platform_plugins.h"
#include "platform/widgets/engine/engine_view_controller.h"
#include "platform/widgets/windows/multi_window_service.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace formloom::host {

EngineWindow::EngineWindow(platform::EngineProject project, platform::MultiWindowService& windows)
    : QWidget(nullptr, Qt::Window), project_(std::move(project)), windows_(windows)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

EngineWindow::~EngineWindow()
{
    OnDestroy();
}

bool EngineWindow::Create(const QString& title, const QSize& size)
{
    OnDestroy();
    setWindowTitle(title);
    resize(size);
    return OnCreate();
}

bool EngineWindow::OnCreate()
{
    controller_ = std::make_unique<platform::EngineViewController>(width(), height(), project_);
    if (!controller_->engine() || !controller_->view()) {
        controller_.reset();
        return false;
    }
    RegisterPlatformPlugins(*controller_->engine(), windows_);
    InstallWindowCreatedCallback(windows_);
    layout()->addWidget(controller_->view());
    QPointer<EngineWindow> self(this);
    controller_->engine()->runOnNextFrame([self]() {
        if (self)
            self->show();
    });
    controller_->forceRedraw();
    return true;
}

void EngineWindow::OnDestroy()
{
    controller_.reset();
}

void EngineWindow::closeEvent(QCloseEvent* event)
{
    event->accept();
    // Later, so an application that closes its own window is not torn down while its code
    // is still on the stack.
    QTimer::singleShot(0, this, [this]() {
        OnDestroy();
        if (quitWhenDestroyed_)
            QCoreApplication::exit(0);
    });
}

} // namespace formloom::host
