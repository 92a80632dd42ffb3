#pragma once
// The application's side of the multi-window service: it asks, over its window's
// messenger, for the window's own definition, the list of windows, new windows and
// showing them. Every answer comes later on the UI thread; a failure arrives as a text.
#include "platform/messenger/method_channel.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

namespace formloom::platform {

// A window as the service knows it: its id and the argument text it was created with.
struct WindowDefinition {
    int64_t id = 0;
    QString argument;

    bool operator==(const WindowDefinition&) const = default;
};

using WindowFailure = std::function<void(const QString& message)>;

class MultiWindowClient {
public:
    // The channel between the client and the service's native part on each engine.
    static inline const QString kChannel = QStringLiteral("formloom/multi_window");

    // The messenger must outlive the client; answers still arrive after the client is gone.
    explicit MultiWindowClient(BinaryMessenger& messenger) : channel_(messenger, kChannel) {}

    // The definition of the window whose messenger this is.
    void currentWindow(std::function<void(const WindowDefinition&)> done, WindowFailure failed) const;
    // The windows the service has created and that are still open, oldest first.
    void windows(std::function<void(const std::vector<WindowDefinition>&)> done, WindowFailure failed) const;
    // Creates a window running the application with `argument`; hidden until showWindow when
    // `hiddenAtLaunch`, else shown at its first frame. Gives the new window's id.
    void createWindow(const QString& argument, bool hiddenAtLaunch, std::function<void(int64_t id)> done,
                      WindowFailure failed) const;
    // Shows the window with `id` and brings it to the front.
    void showWindow(int64_t id, std::function<void()> done, WindowFailure failed) const;

private:
    MethodChannel channel_;
};

} // namespace formloom::platform
