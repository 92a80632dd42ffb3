#pragma once
// The widget in which an engine shows its application's view.
#include <QPointer>
#include <QWidget>

namespace formloom::platform {

class Engine;

class EngineView : public QWidget {
public:
    explicit EngineView(Engine& engine, QWidget* parent = nullptr);

    Engine& engine() const { return engine_; }
    // Replaces the shown view by `root` (taking ownership; the one before is deleted).
    void setRoot(QWidget* root);
    QWidget* root() const { return root_; }
    // Whether the window may close now: the root receives a close event and may refuse it,
    // closing the window itself later. True without a root.
    bool requestClose();

private:
    Engine& engine_;
    QPointer<QWidget> root_;
};

} // namespace formloom::platform
