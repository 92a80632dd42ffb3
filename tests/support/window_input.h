#pragma once
// Input for UI tests as the window system delivers it: presses, moves, releases, wheel
// turns, keys and typed text are handed to a top-level window (`QWindow`) at window
// coordinates, so that Qt routes them as it routes a real mouse and keyboard: to the widget
// under the pointer, through open popups and their outside-press rule, mouse grabs, modal
// blocking and the focus widget. Nothing is sent straight to the widget a test expects to
// get it; a widget is only used to say where on screen to press.
//
// Also: finding a visible widget by the text a person reads on it or its tooltip, clicking
// its centre through the window, and waiting for a condition.
#include "widgets/elided_label.h"
#include "widgets/menu_panel.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>

#include <optional>
#include <string>

namespace formloom::test {

// The top-level window that holds `widget` (a popup's own window for a widget inside one).
inline QWindow* windowOf(const QWidget* widget)
{
    QWidget* top = widget->window();
    return top->windowHandle();
}

// Where `local` of `widget` lies in its window.
inline QPoint windowPoint(const QWidget* widget, QPoint local)
{
    return widget->mapTo(widget->window(), local);
}

// The point a test means on `widget`: `local` or the widget's centre.
inline QPoint localOrCentre(const QWidget* widget, std::optional<QPoint> local)
{
    return local.value_or(widget->rect().center());
}

// Lays out and paints what the last change showed, as the event loop does between inputs.
inline void settleEvents()
{
    for (int round = 0; round < 4; ++round)
        QApplication::processEvents();
}

inline void pressOn(const QWidget* widget, std::optional<QPoint> local = std::nullopt,
                    Qt::MouseButton button = Qt::LeftButton, Qt::KeyboardModifiers modifiers = {})
{
    settleEvents();
    QTest::mousePress(windowOf(widget), button, modifiers, windowPoint(widget, localOrCentre(widget, local)));
}

inline void releaseOn(const QWidget* widget, std::optional<QPoint> local = std::nullopt,
                      Qt::MouseButton button = Qt::LeftButton, Qt::KeyboardModifiers modifiers = {})
{
    QTest::mouseRelease(windowOf(widget), button, modifiers, windowPoint(widget, localOrCentre(widget, local)));
    settleEvents();
}

// Moves the pointer over `widget` (buttons held down stay held: a drag).
inline void moveOver(const QWidget* widget, std::optional<QPoint> local = std::nullopt)
{
    QTest::mouseMove(windowOf(widget), windowPoint(widget, localOrCentre(widget, local)));
    QApplication::processEvents();
}

// A press and a release at one point, as a person clicks.
inline void clickOn(const QWidget* widget, std::optional<QPoint> local = std::nullopt,
                    Qt::MouseButton button = Qt::LeftButton, Qt::KeyboardModifiers modifiers = {})
{
    moveOver(widget, local);
    pressOn(widget, local, button, modifiers);
    releaseOn(widget, local, button, modifiers);
}

inline void doubleClickOn(const QWidget* widget, std::optional<QPoint> local = std::nullopt)
{
    clickOn(widget, local);
    QTest::mouseDClick(windowOf(widget), Qt::LeftButton, {}, windowPoint(widget, localOrCentre(widget, local)));
    settleEvents();
}

// Presses at `from` of `widget`, moves in `steps` steps to `to` (also in `widget`'s
// coordinates, which may lie outside it) and releases there.
inline void dragOn(const QWidget* widget, QPoint from, QPoint to, int steps = 8)
{
    QWindow* window = windowOf(widget);
    moveOver(widget, from);
    pressOn(widget, from);
    for (int i = 1; i <= steps; ++i) {
        QTest::mouseMove(window, windowPoint(widget, from + (to - from) * i / steps));
        QApplication::processEvents();
    }
    QTest::mouseRelease(window, Qt::LeftButton, {}, windowPoint(widget, to));
    settleEvents();
}

// One turn of the wheel over `widget` by `angleDelta` (120 per notch; positive y away from
// the user), handed to its window, which gives it to the widget under the pointer.
inline void wheelOn(const QWidget* widget, QPoint angleDelta, std::optional<QPoint> local = std::nullopt,
                    Qt::KeyboardModifiers modifiers = {})
{
    QWindow* window = windowOf(widget);
    const QPointF at = windowPoint(widget, localOrCentre(widget, local));
    QWheelEvent event(at, window->mapToGlobal(at), QPoint(), angleDelta, Qt::NoButton, modifiers, Qt::NoScrollPhase,
                      false);
    QCoreApplication::sendEvent(window, &event);
    settleEvents();
}

// The window a key goes to: the open popup, else the window with the keyboard focus, else
// the window of `context`.
inline QWindow* keyWindow(const QWidget* context)
{
    if (QWidget* popup = QApplication::activePopupWidget())
        return popup->windowHandle();
    if (QWindow* focus = QGuiApplication::focusWindow())
        return focus;
    return windowOf(context);
}

inline void keyClick(const QWidget* context, Qt::Key key, Qt::KeyboardModifiers modifiers = {})
{
    settleEvents();
    QTest::keyClick(keyWindow(context), key, modifiers);
    settleEvents();
}

// Types `text` a character at a time, each a key press and release carrying its text.
inline void typeText(const QWidget* context, const QString& text)
{
    settleEvents();
    for (const QChar c : text) {
        const QString one(c);
        const Qt::Key key = c.isLetterOrNumber() && c.unicode() < 0x80 ? Qt::Key(c.toUpper().unicode())
                            : c == QLatin1Char(' ')                     ? Qt::Key_Space
                                                                        : Qt::Key_unknown;
        QTest::sendKeyEvent(QTest::Press, keyWindow(context), key, one, Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, keyWindow(context), key, one, Qt::NoModifier);
        QApplication::processEvents();
    }
    settleEvents();
}

// Shows `widget` as a window of `size`, active, so that focus and input go to it as they
// do for a person.
inline void showAsWindow(QWidget* widget, QSize size)
{
    widget->resize(size);
    widget->show();
    widget->activateWindow();
    (void)QTest::qWaitForWindowExposed(widget, 2000);
    (void)QTest::qWaitForWindowActive(widget, 1000);
    settleEvents();
}

// The text a person reads on `widget`: a button's or label's text, an entry's or a plain
// cut label's; empty for others.
inline QString visibleTextOf(const QWidget* widget)
{
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
        return button->text();
    if (const auto* label = qobject_cast<const QLabel*>(widget))
        return label->text();
    if (const auto* entry = qobject_cast<const MenuEntry*>(widget))
        return entry->text();
    if (const auto* elided = dynamic_cast<const ElidedLabel*>(widget))
        return elided->text();
    return {};
}

// Whether `widget` can be seen and reached: shown, with every parent shown.
inline bool isReachable(const QWidget* widget)
{
    return widget->isVisible() && !widget->visibleRegion().isEmpty();
}

// Whether a person reads `text` on `widget`: its text, its tooltip or its accessible name.
inline bool reads(const QWidget* widget, const QString& text)
{
    return visibleTextOf(widget) == text || widget->toolTip() == text || widget->accessibleName() == text;
}

// The reachable widget of the window `top` (itself included) that reads `text`; the one
// drawn on top (the last in stacking order) when several do.
inline QWidget* findIn(QWidget* top, const QString& text)
{
    QWidget* found = isReachable(top) && reads(top, text) ? top : nullptr;
    for (QWidget* w : top->findChildren<QWidget*>()) {
        if (isReachable(w) && reads(w, text))
            found = w;
    }
    return found;
}

// The visible widget that reads `text`, looked for where a person looks first: an open
// pop-up, then a modal dialog window, then `root`'s own window, then any other window shown.
inline QWidget* findVisible(const QWidget* root, const QString& text)
{
    QWidgetList tops;
    if (QWidget* popup = QApplication::activePopupWidget())
        tops << popup;
    if (QWidget* modal = QApplication::activeModalWidget())
        tops << modal;
    tops << root->window();
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->isVisible() && !tops.contains(top))
            tops << top;
    }
    for (QWidget* top : tops) {
        if (QWidget* found = findIn(top, text))
            return found;
    }
    return nullptr;
}

// Clicks the centre of the visible widget with `text` through its window; false when no
// such widget can be seen.
inline bool clickText(const QWidget* root, const QString& text)
{
    settleEvents();
    QWidget* target = findVisible(root, text);
    if (target == nullptr)
        return false;
    clickOn(target);
    return true;
}

// Turns the event loop until `done` holds or `timeoutMs` has passed; returns `done`'s value.
template <typename Done>
bool waitFor(Done done, int timeoutMs = 10000)
{
    return QTest::qWaitFor(done, timeoutMs);
}

} // namespace formloom::test
