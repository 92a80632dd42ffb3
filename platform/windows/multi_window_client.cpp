/*
 * Each request goes out through the channel, and its answer is handled in a callback: valueOf
 * splits success from failure, and definitionOf reads a window's id and argument from an answered
 * map. A failed or unreadable answer goes to failed when that is set, and done is then not called.
 */
#include "platform/windows/multi_window_client.h"

#include <optional>

namespace formloom::platform {

namespace {

// Reported when the service answered with success but the value has the wrong shape.
const QString kUnreadable = QStringLiteral("The multi-window service sent an answer that cannot be read.");

// Turns a response into its value or the failure's text.
std::optional<EncodableValue> valueOf(const MethodResponse& response, const WindowFailure& failed)
{
    if (response.isSuccess())
        return response.value;
    // Without a failed callback a failure is dropped silently.
    if (failed) {
        // An error reports its message, or its code when the message is empty; an answer that is
        // neither success nor error gets the fixed text.
        if (response.isError())
            failed(response.errorMessage.isEmpty() ? response.errorCode : response.errorMessage);
        else
            failed(QStringLiteral("The multi-window service is not available in this window."));
    }
    return std::nullopt;
}

std::optional<WindowDefinition> definitionOf(const EncodableValue& value)
{
    const auto* map = value.get<EncodableMap>();
    if (!map)
        return std::nullopt;
    const EncodableValue* idValue = map->find(QStringLiteral("id"));
    const std::optional<int64_t> id = idValue ? idValue->integer() : std::nullopt;
    const EncodableValue* argument = map->find(QStringLiteral("argument"));
    // Example: {"id": 3, "argument": "a"} gives {3, "a"}; a missing id, a non-integer id or a
    // non-text argument gives none.
    if (!id || !argument || !argument->is<QString>())
        return std::nullopt;
    return WindowDefinition{*id, *argument->get<QString>()};
}

} // namespace

void MultiWindowClient::currentWindow(std::function<void(const WindowDefinition&)> done, WindowFailure failed) const
{
    channel_.invokeMethod(QStringLiteral("currentWindow"), {}, [done, failed](const MethodResponse& response) {
        const auto value = valueOf(response, failed);
        if (!value)
            return;
        if (const auto definition = definitionOf(*value))
            done(*definition);
        else if (failed)
            failed(kUnreadable);
    });
}

void MultiWindowClient::windows(std::function<void(const std::vector<WindowDefinition>&)> done,
                                WindowFailure failed) const
{
    channel_.invokeMethod(QStringLiteral("listWindows"), {}, [done, failed](const MethodResponse& response) {
        const auto value = valueOf(response, failed);
        if (!value)
            return;
        const auto* list = value->get<EncodableList>();
        std::vector<WindowDefinition> definitions;
        bool readable = list != nullptr;
        // One unreadable entry fails the whole list, so done never gets a partial list; an empty
        // list gives an empty vector.
        for (std::size_t i = 0; readable && i < list->size(); ++i) {
            const auto definition = definitionOf((*list)[i]);
            readable = definition.has_value();
            if (readable)
                definitions.push_back(*definition);
        }
        if (readable)
            done(definitions);
        else if (failed)
            failed(kUnreadable);
    });
}

void MultiWindowClient::createWindow(const QString& argument, bool hiddenAtLaunch, std::function<void(int64_t id)> done,
                                     WindowFailure failed) const
{
    // The keys are those the native part reads for createWindow.
    const EncodableMap arguments{{QStringLiteral("argument"), argument},
                                 {QStringLiteral("hiddenAtLaunch"), hiddenAtLaunch}};
    channel_.invokeMethod(QStringLiteral("createWindow"), arguments, [done, failed](const MethodResponse& response) {
        const auto value = valueOf(response, failed);
        if (!value)
            return;
        if (const auto id = value->integer())
            done(*id);
        else if (failed)
            failed(kUnreadable);
    });
}

void MultiWindowClient::showWindow(int64_t id, std::function<void()> done, WindowFailure failed) const
{
    const EncodableMap arguments{{QStringLiteral("id"), id}};
    channel_.invokeMethod(QStringLiteral("showWindow"), arguments, [done, failed](const MethodResponse& response) {
        // Nothing is read from the answer; done may be empty, so it is checked before the call.
        if (valueOf(response, failed) && done)
            done();
    });
}

} // namespace formloom::platform
