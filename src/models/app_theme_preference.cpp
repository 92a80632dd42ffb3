/*
 * Converts a theme choice to the name kept in settings and to the label shown for it, and reads a
 * stored name back into a choice.
 */
#include "models/app_theme_preference.h"

namespace formloom {

AppThemePreference AppThemePreference::fromStorage(const std::optional<QString>& stored)
{
    if (stored) {
        for (const Value value : values()) {
            // The match is exact and case-sensitive, so "Dark" or an unknown name falls through to
            // system.
            if (AppThemePreference(value).storageName() == *stored)
                return value;
        }
    }
    return system;
}

QString AppThemePreference::storageName() const
{
    switch (value_) {
    case light:
        return QStringLiteral("light");
    case dark:
        return QStringLiteral("dark");
    case system:
        break;
    }
    return QStringLiteral("system");
}

QString AppThemePreference::label() const
{
    switch (value_) {
    case light:
        return QStringLiteral("Light");
    case dark:
        return QStringLiteral("Dark");
    case system:
        break;
    }
    return QStringLiteral("Use Windows setting");
}

} // namespace formloom
