#pragma once
// Shows the tooltips of one window root's widgets in the theme's look and timing: after the
// pointer has rested on a widget with a tooltip for the theme's wait, for the theme's show
// time. A press, a wheel turn or a key hides it; moving on to another widget with a tooltip
// while one shows switches to it at once. The toolkit's own tooltips stay out of this root.
// A tooltip goes away, and none comes up, while the window is not the one in use: when the
// program or the window loses the focus, and when a dialog opens over it (one of our in-window
// dialogs, or a dialog window such as a file dialog or a message box).
#include "core/one_shot_timer.h"

#include <QObject>
#include <QPointer>

#include <memory>

class QWidget;

namespace formloom {

class ToolTipBubble;

class ToolTipPresenter : public QObject {
public:
    // Presents the tooltips of the widgets inside `root`, from now until it is destroyed.
    explicit ToolTipPresenter(QWidget* root, OneShotTimer::Factory timers = {});
    ~ToolTipPresenter() override;

    // Replaces the timers that wait before and during a tooltip (tests run them by hand).
    void setTimerFactory(OneShotTimer::Factory timers);
    // The bubble while a tooltip shows, else nullptr.
    const ToolTipBubble* shownBubble() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The widget at or above `widget`, inside the root, whose tooltip applies there.
    QWidget* tipOwner(QWidget* widget) const;
    // The pointer now rests on `owner` (nullptr: on nothing with a tooltip).
    void hoverOnto(QWidget* owner);
    void showTip();
    void hideTip();
    // Forgets the widget under the pointer and hides what shows or waits to show.
    void dropTip();
    // Whether a dialog now stands between the user and `target`.
    bool coveredByDialog(const QWidget* target) const;
    // Whether showing `widget` opens a dialog over the root.
    bool opensDialog(const QWidget* widget) const;

    QWidget* root_;
    std::unique_ptr<OneShotTimer> wait_;
    std::unique_ptr<OneShotTimer> keep_;
    QPointer<ToolTipBubble> bubble_;
    QPointer<QWidget> target_;
};

} // namespace formloom
