#pragma once
// How scrollable views behave on the desktop: no scroll bar unless a screen adds one, and
// the content follows a drag of the mouse, a touch, a trackpad or a pen.
class QAbstractScrollArea;

namespace formloom {

// Where a press-and-drag may start scrolling.
enum class ScrollDragStart {
    anywhere,     // anywhere but on a row's drag handle
    besideInputs, // also not in a text input, on selectable text or on a control, which keep
                  // their own clicks, drags and text selection
};

// Hides both scroll bars of `area` and lets a press-and-drag on it (mouse, or touch, pen
// and trackpad through the mouse events they produce) scroll the content.
void applyDesktopScrollBehavior(QAbstractScrollArea* area, ScrollDragStart start = ScrollDragStart::anywhere);

} // namespace formloom
