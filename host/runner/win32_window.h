#pragma once
// The program's top-level window: created hidden at a place and size scaled by its
// screen's DPI, with the desktop's light or dark title bar and rounded corners, holding
// one content widget over its whole client area. Subclasses build that content in
// OnCreate and take it down in OnDestroy.
#include "host/runner/window_placement.h"

#include <QMetaObject>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>

namespace formloom::platform {
class DesktopColorScheme;
class RegistryStore;
} // namespace formloom::platform

namespace formloom::host {

class Win32Window : public QWidget {
public:
    // `registry` gives the desktop's light or dark setting and `colorScheme`, when given,
    // tells of its changes; both must outlive the window.
    Win32Window(platform::RegistryStore& registry, platform::DesktopColorScheme* colorScheme);
    ~Win32Window() override;

    // Creates the window, hidden and titled `title`, at `origin` with `size` in device
    // pixels, both scaled by the DPI of the screen nearest to `origin`, and sets its
    // title-bar theme and corners. A window created before is destroyed first. Returns
    // what OnCreate returns.
    bool Create(const QString& title, PixelPoint origin, PixelSize size);
    // Runs OnDestroy and takes the window down; when it existed and SetQuitWhenDestroyed(true)
    // was called, ends the event loop with exit code 0.
    void Destroy();
    // Whether the window exists: from Create until it is destroyed.
    bool IsCreated() const { return created_; }
    // The client area in the window's own coordinates.
    QRect ClientRect() const { return rect(); }
    // Makes `content` a child that covers the client area and follows its size, and gives
    // it the keyboard focus.
    void AttachContentWindow(QWidget* content);
    // Whether destroying the window ends the event loop.
    void SetQuitWhenDestroyed(bool quit) { quitWhenDestroyed_ = quit; }
    // Shows the window in its normal state; returns whether it was visible before.
    bool Show();
    // Records a dark title bar when the desktop uses dark applications, a light one when it
    // uses light ones, and changes nothing when the setting cannot be read.
    void ApplySystemTheme();

protected:
    // Builds the window's content; false makes Create fail.
    virtual bool OnCreate() { return true; }
    // Takes the window's content down.
    virtual void OnDestroy() {}

    platform::RegistryStore& registry() const { return registry_; }

    // A close that gets this far is accepted; the window is destroyed on the next turn of
    // the event loop.
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void UpdateMinimumTrackSize();

    platform::RegistryStore& registry_;
    platform::DesktopColorScheme* colorScheme_;
    bool quitWhenDestroyed_ = false;
    bool created_ = false;
    QPointer<QWidget> content_;
    QMetaObject::Connection screenConnection_;
};

} // namespace formloom::host
