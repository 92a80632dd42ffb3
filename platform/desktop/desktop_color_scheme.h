#pragma once
// The desktop's light or dark setting.
#include <functional>
#include <memory>
#include <optional>

namespace formloom::platform {

class DesktopColorScheme {
public:
    virtual ~DesktopColorScheme() = default;

    // True when the desktop asks for dark, false when it asks for light or states no
    // preference; nullopt when the setting cannot be read.
    virtual std::optional<bool> prefersDark() const = 0;
    // Calls `listener` on the UI thread whenever the setting changes, for this object's life.
    virtual void setChangeListener(std::function<void()> listener) = 0;
};

// The setting as the desktop portal (org.freedesktop.portal.Settings, namespace
// org.freedesktop.appearance, key color-scheme) gives it on the session bus.
class PortalColorScheme final : public DesktopColorScheme {
public:
    // Reads the setting once (a short, bounded wait) and follows its changes.
    PortalColorScheme();
    ~PortalColorScheme() override;

    std::optional<bool> prefersDark() const override;
    void setChangeListener(std::function<void()> listener) override;

    // One read of the portal's setting, for callers that do not follow changes.
    static std::optional<bool> readOnce();

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

} // namespace formloom::platform
