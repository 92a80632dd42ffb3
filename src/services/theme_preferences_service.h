#pragma once
// Keeps the theme preference in the settings store.
#include "models/app_theme_preference.h"
#include "platform/settings/settings_store.h"

namespace formloom {

class ThemePreferencesService {
public:
    static inline const QString kStorageKey = QStringLiteral("app_theme_preference");

    // Every call goes to `store`, which must outlive the service.
    explicit ThemePreferencesService(platform::SettingsStore& store) : store_(store) {}

    // The stored preference; an absent or unknown entry gives `system`. Passes on what the
    // store throws.
    AppThemePreference load() const;
    // Stores the preference's name; throws platform::SettingsWriteError when it cannot be kept.
    void save(AppThemePreference preference) const;

private:
    platform::SettingsStore& store_;
};

} // namespace formloom
