#pragma once
// The user's choice of theme: follow the desktop, always light or always dark.
#include <QString>

#include <array>
#include <optional>

namespace formloom {

class AppThemePreference {
public:
    enum Value { system, light, dark };

    constexpr AppThemePreference(Value value) : value_(value) {}

    // Every value, in the order the choices are listed.
    static constexpr std::array<Value, 3> values() { return {system, light, dark}; }
    // The value whose stored name equals `stored` exactly; `system` for anything else or nothing.
    static AppThemePreference fromStorage(const std::optional<QString>& stored);

    // The name kept in the settings store: "system", "light" or "dark".
    QString storageName() const;
    // The label shown with the choice: "Use Windows setting", "Light" or "Dark".
    QString label() const;

    constexpr Value value() const { return value_; }
    constexpr bool operator==(const AppThemePreference& other) const = default;

private:
    Value value_;
};

} // namespace formloom
