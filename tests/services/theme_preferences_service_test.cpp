/*
 * Tests the three theme preferences, with their stored names, labels and order, and the service
 * that loads and saves a preference in a settings store. Loading accepts only the exact lowercase
 * stored names and falls back to system otherwise. Saving writes the name under
 * app_theme_preference.
 */
#include "services/theme_preferences_service.h"

#include <gtest/gtest.h>

using formloom::AppThemePreference;
using formloom::ThemePreferencesService;
using formloom::platform::InMemorySettingsStore;
using formloom::platform::SettingsWriteError;

TEST(AppThemePreference, NamesLabelsAndOrder)
{
    const auto values = AppThemePreference::values();
    ASSERT_EQ(values.size(), 3u);
    const QString names[] = {QStringLiteral("system"), QStringLiteral("light"), QStringLiteral("dark")};
    const QString labels[] = {QStringLiteral("Use Windows setting"), QStringLiteral("Light"), QStringLiteral("Dark")};
    for (std::size_t i = 0; i < values.size(); ++i) {
        EXPECT_EQ(AppThemePreference(values[i]).storageName(), names[i]);
        EXPECT_EQ(AppThemePreference(values[i]).label(), labels[i]);
    }
}

TEST(ThemePreferencesService, ReadsStoredNamesExactly)
{
    struct Case {
        std::optional<QVariant> stored;
        AppThemePreference expected;
    };
    // Absent values, a wrong case, a leading space, an empty string, the label text, a number and
    // a list all fall back to system.
    const Case cases[] = {
        {std::nullopt, AppThemePreference::system},
        {QStringLiteral("system"), AppThemePreference::system},
        {QStringLiteral("light"), AppThemePreference::light},
        {QStringLiteral("dark"), AppThemePreference::dark},
        {QStringLiteral("Dark"), AppThemePreference::system},
        {QStringLiteral(" dark"), AppThemePreference::system},
        {QString(), AppThemePreference::system},
        {QStringLiteral("Use Windows setting"), AppThemePreference::system},
        {QVariant(2), AppThemePreference::system},
        {QVariant(QStringList{QStringLiteral("dark")}), AppThemePreference::system},
    };
    for (const Case& c : cases) {
        // A fresh store for each case, so no earlier write can leak into the next load.
        InMemorySettingsStore store;
        if (c.stored)
            store.setRaw(ThemePreferencesService::kStorageKey, *c.stored);
        EXPECT_EQ(ThemePreferencesService(store).load(), c.expected)
            << (c.stored ? c.stored->toString().toStdString() : "absent");
    }
}

TEST(ThemePreferencesService, SavesTheStoredNameUnderItsKey)
{
    InMemorySettingsStore store;
    const ThemePreferencesService service(store);
    // Each value round-trips through the store by its stored name.
    for (const auto value : AppThemePreference::values()) {
        service.save(value);
        EXPECT_EQ(store.string(QStringLiteral("app_theme_preference")), AppThemePreference(value).storageName());
        EXPECT_EQ(service.load(), value);
    }
    // The loop's last save is dark, so the failed write of light must throw SettingsWriteError and
    // leave dark in place.
    store.failWrites = true;
    EXPECT_THROW(service.save(AppThemePreference::light), SettingsWriteError);
    EXPECT_EQ(service.load(), AppThemePreference::dark);
}
