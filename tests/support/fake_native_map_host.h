#pragma once
// The host's end of the "lumecarta/native_map" channel as a test plays it: every call is
// recorded, and each method is answered as the test says (by default initialize with
// textureId, everything else with success) or held for the test to answer later.
#include "platform/messenger/method_channel.h"

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace formloom::test {

class FakeNativeMapHost {
public:
    using Answer = std::function<void(const platform::MethodCall& call, platform::MethodResult& result)>;

    explicit FakeNativeMapHost(platform::BinaryMessenger& messenger)
        : channel_(messenger, QStringLiteral("lumecarta/native_map"))
    {
        channel_.setMethodCallHandler(
            [this](const platform::MethodCall& call, std::unique_ptr<platform::MethodResult> result) {
                calls.push_back(call);
                if (holding.count(call.method)) {
                    held[call.method].push_back(std::move(result));
                    return;
                }
                if (const auto found = answers.find(call.method); found != answers.end()) {
                    found->second(call, *result);
                    return;
                }
                if (call.method == QLatin1String("initialize"))
                    result->success(textureId);
                else if (call.method == QLatin1String("loadData"))
                    result->success(true);
                else
                    result->success();
            });
    }

    // Calls still queued on the messenger find no handler rather than a host that has gone.
    ~FakeNativeMapHost() { channel_.setMethodCallHandler({}); }
    FakeNativeMapHost(const FakeNativeMapHost&) = delete;
    FakeNativeMapHost& operator=(const FakeNativeMapHost&) = delete;

    // The recorded calls of one method, oldest first.
    std::vector<platform::MethodCall> callsOf(const QString& method) const
    {
        std::vector<platform::MethodCall> found;
        for (const platform::MethodCall& call : calls)
            if (call.method == method)
                found.push_back(call);
        return found;
    }
    // The method names of every recorded call, oldest first.
    std::vector<QString> methods() const
    {
        std::vector<QString> names;
        for (const platform::MethodCall& call : calls)
            names.push_back(call.method);
        return names;
    }
    // Answers the oldest held call of `method` with success; false when none is held.
    bool releaseOldest(const QString& method, const platform::EncodableValue& value = {})
    {
        auto& queue = held[method];
        if (queue.empty())
            return false;
        std::unique_ptr<platform::MethodResult> result = std::move(queue.front());
        queue.pop_front();
        result->success(value);
        return true;
    }
    std::size_t heldCount(const QString& method) const
    {
        const auto found = held.find(method);
        return found == held.end() ? 0 : found->second.size();
    }

    std::vector<platform::MethodCall> calls;
    std::map<QString, Answer> answers;
    std::set<QString> holding;
    std::map<QString, std::deque<std::unique_ptr<platform::MethodResult>>> held;
    std::int64_t textureId = 7;

private:
    platform::MethodChannel channel_;
};

} // namespace formloom::test
