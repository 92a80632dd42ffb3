#pragma once
// What a window's root offers the screens and widgets below it about its theme: the theme
// its preference selects and the theme as it is shown while a change animates.
#include "app/app_theme.h"

namespace formloom {

class AppThemeHost {
public:
    virtual ~AppThemeHost() = default;

    // The theme the window's preference selects now.
    virtual const AppTheme& theme() const = 0;
    // The theme as shown now: the selected one, or a blend towards it while it animates in.
    virtual const AppTheme& shownTheme() const = 0;
};

} // namespace formloom
