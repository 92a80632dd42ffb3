#pragma once
// The child widgets of a view that rebuilds itself from a model, kept across rebuilds by the
// identity of the model object each one shows. A rebuild takes the widgets it needs again
// by key (making the missing ones), and the widgets no longer taken go. So a row that is
// being pressed or has the keyboard focus survives a rebuild that some other change caused,
// and a click that began on it is not lost.
#include <QApplication>
#include <QPointer>
#include <QWidget>

#include <utility>
#include <vector>

namespace formloom {

template <typename W>
class KeyedWidgets {
public:
    // Starts a rebuild: every widget is up for removal until taken again.
    void begin()
    {
        previous_ = std::move(current_);
        current_.clear();
    }

    // The widget kept for `key` from the last build, or a new one from `make()`. A key is
    // the address of a model object that the widget holds on to, so it cannot be reused by
    // another object while the widget lives.
    template <typename Make>
    W* take(const void* key, Make&& make)
    {
        for (auto it = previous_.begin(); it != previous_.end(); ++it) {
            if (it->first == key && it->second) {
                W* widget = it->second;
                previous_.erase(it);
                current_.emplace_back(key, widget);
                return widget;
            }
        }
        W* widget = make();
        current_.emplace_back(key, widget);
        return widget;
    }

    // Ends a rebuild: the widgets not taken again are hidden and deleted once the event in
    // progress is done. Keyboard focus inside one of them moves to `focusHeir` first, so it
    // does not jump to the next widget in the tab chain.
    void end(QWidget* focusHeir)
    {
        for (auto& [key, widget] : previous_) {
            if (!widget)
                continue;
            QWidget* focus = QApplication::focusWidget();
            if (focus != nullptr && (focus == widget || widget->isAncestorOf(focus))) {
                if (focusHeir != nullptr)
                    focusHeir->setFocus(Qt::OtherFocusReason);
                else
                    focus->clearFocus();
            }
            widget->hide();
            widget->deleteLater();
        }
        previous_.clear();
    }

    // The widgets of the current build, in the order they were taken.
    std::vector<W*> widgets() const
    {
        std::vector<W*> out;
        for (const auto& entry : current_)
            if (entry.second)
                out.push_back(entry.second);
        return out;
    }

private:
    std::vector<std::pair<const void*, QPointer<W>>> current_;
    std::vector<std::pair<const void*, QPointer<W>>> previous_;
};

} // namespace formloom
