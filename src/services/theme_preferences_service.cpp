/*
 * Keeps the theme preference as one string entry in the settings store, under its storage name.
 */
#include "services/theme_preferences_service.h"

namespace formloom {

AppThemePreference ThemePreferencesService::load() const
{
    return AppThemePreference::fromStorage(store_.string(kStorageKey));
}

void ThemePreferencesService::save(AppThemePreference preference) const
{
    store_.setString(kStorageKey, preference.storageName());
}

} // namespace formloom
