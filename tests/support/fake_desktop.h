#pragma once
// A desktop whose light or dark setting a test sets and changes at will.
#include "platform/desktop/desktop_color_scheme.h"

#include <functional>
#include <optional>

namespace formloom::test {

class FakeDesktop final : public platform::DesktopColorScheme {
public:
    std::optional<bool> prefersDark() const override { return dark; }
    void setChangeListener(std::function<void()> l) override { listener = std::move(l); }
    // Sets the setting and tells the listener, as the desktop does on a change.
    void change(std::optional<bool> now)
    {
        dark = now;
        if (listener)
            listener();
    }

    std::optional<bool> dark;
    std::function<void()> listener;
};

} // namespace formloom::test
