/*
 * Tests a method channel over an in-process BinaryMessenger. invokeMethod encodes a call, and the
 * messenger delivers it on a later event-loop turn to the handler installed by
 * setMethodCallHandler. The handler answers through a MethodResult it owns as a unique_ptr, and
 * the encoded reply is decoded into a MethodResponse for the caller's callback. The tests cover
 * ordering, the three kinds of answer, late answers, undecodable traffic, thrown exceptions,
 * messenger destruction, pre-encoded calls, and an optional hook that can take raw messages before
 * decoding.
 */
#include "platform/codec/standard_method_codec.h"
#include "platform/messenger/method_channel.h"

#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <stdexcept>

using namespace formloom::platform;

namespace {

const QString kChannel = QStringLiteral("test/channel");

// Calls `method` and waits (bounded) for the response.
std::optional<MethodResponse> call(const MethodChannel& channel, const QString& method,
                                   const EncodableValue& arguments = {})
{
    // The response is held by a shared_ptr because the callback may fire after a timed-out wait
    // has returned; a capture of a local would then point to dead stack memory.
    auto response = std::make_shared<std::optional<MethodResponse>>();
    channel.invokeMethod(method, arguments, [response](const MethodResponse& r) { *response = r; });
    (void)QTest::qWaitFor([&]() { return response->has_value(); }, 2000);
    return *response;
}

} // namespace

TEST(MethodChannel, CallsAndAnswersArriveOnLaterTurnsOfTheEventLoop)
{
    BinaryMessenger messenger;
    MethodChannel channel(messenger, kChannel);
    std::vector<QString> events;
    channel.setMethodCallHandler([&events](const MethodCall& call, std::unique_ptr<MethodResult> result) {
        events.push_back(QStringLiteral("handled ") + call.method);
        result->success(EncodableMap{{"echo", call.arguments}});
        events.push_back(QStringLiteral("answered"));
    });
    std::optional<MethodResponse> response;
    channel.invokeMethod(QStringLiteral("echo"), int32_t(4), [&](const MethodResponse& r) {
        events.push_back(QStringLiteral("response"));
        response = r;
    });
    // "sent" is recorded after invokeMethod returns, yet it is expected first. So neither the
    // handler nor the response callback may run synchronously inside invokeMethod, and the
    // response arrives only after the handler has finished.
    events.push_back(QStringLiteral("sent"));
    ASSERT_TRUE(QTest::qWaitFor([&]() { return response.has_value(); }, 2000));
    const std::vector<QString> expected{QStringLiteral("sent"), QStringLiteral("handled echo"),
                                        QStringLiteral("answered"), QStringLiteral("response")};
    EXPECT_EQ(events, expected);
    ASSERT_TRUE(response->isSuccess());
    EXPECT_EQ(response->value, EncodableValue(EncodableMap{{"echo", int32_t(4)}}));
}

TEST(MethodChannel, SuccessErrorAndNotImplemented)
{
    BinaryMessenger messenger;
    MethodChannel channel(messenger, kChannel);
    // The first answer counts; later ones are dropped.
    channel.setMethodCallHandler([](const MethodCall& call, std::unique_ptr<MethodResult> result) {
        if (call.method == QLatin1String("fail"))
            result->error(QStringLiteral("INVALID_ARGUMENTS"), QStringLiteral("setViewport expects a map."));
        else if (call.method == QLatin1String("nothing"))
            result->success();
        else
            result->notImplemented();
        // A second answer after the first, whichever kind the first was, must not replace it or
        // produce a second response.
        result->success(QStringLiteral("too late"));
    });
    const auto error = call(channel, QStringLiteral("fail"));
    ASSERT_TRUE(error && error->isError());
    EXPECT_EQ(error->errorCode, QStringLiteral("INVALID_ARGUMENTS"));
    EXPECT_EQ(error->errorMessage, QStringLiteral("setViewport expects a map."));
    const auto nothing = call(channel, QStringLiteral("nothing"));
    ASSERT_TRUE(nothing && nothing->isSuccess());
    EXPECT_TRUE(nothing->value.isNull());
    const auto unknown = call(channel, QStringLiteral("requestFrame"));
    ASSERT_TRUE(unknown);
    EXPECT_TRUE(unknown->isNotImplemented());

    // No handler on the channel at all reads the same as an unknown method.
    const auto nobody = call(MethodChannel(messenger, QStringLiteral("other")), QStringLiteral("initialize"));
    ASSERT_TRUE(nobody);
    EXPECT_TRUE(nobody->isNotImplemented());
}

TEST(MethodChannel, AnswersLaterThanTheCall)
{
    BinaryMessenger messenger;
    MethodChannel channel(messenger, kChannel);
    std::unique_ptr<MethodResult> kept;
    channel.setMethodCallHandler(
        [&kept](const MethodCall&, std::unique_ptr<MethodResult> result) { kept = std::move(result); });
    std::optional<MethodResponse> response;
    channel.invokeMethod(QStringLiteral("slow"), {}, [&](const MethodResponse& r) { response = r; });
    ASSERT_TRUE(QTest::qWaitFor([&]() { return kept != nullptr; }, 2000));
    // The short wait shows that a handler returning without answering produces no implicit
    // response while the result is still alive.
    QTest::qWait(20);
    EXPECT_FALSE(response.has_value());
    kept->success(int64_t(12));
    ASSERT_TRUE(QTest::qWaitFor([&]() { return response.has_value(); }, 2000));
    EXPECT_EQ(response->value, EncodableValue(int64_t(12)));
}

TEST(MethodChannel, MalformedMessagesAreAnsweredWithErrors)
{
    BinaryMessenger messenger;
    MethodChannel channel(messenger, kChannel);
    bool reached = false;
    channel.setMethodCallHandler([&reached](const MethodCall&, std::unique_ptr<MethodResult> result) {
        reached = true;
        result->success();
    });
    // A call that does not decode never reaches the handler.
    std::optional<QByteArray> reply;
    // These bytes go straight through the messenger, bypassing the codec, so the reply is a raw
    // envelope that the test decodes itself.
    messenger.send(kChannel, QByteArray::fromHex("07ff"), [&](const QByteArray& bytes) { reply = bytes; });
    ASSERT_TRUE(QTest::qWaitFor([&]() { return reply.has_value(); }, 2000));
    EXPECT_FALSE(reached);
    const MethodResponse refused = StandardMethodCodec::decodeEnvelope(*reply);
    ASSERT_TRUE(refused.isError());
    EXPECT_EQ(refused.errorCode, MethodChannel::kMalformedCall);
    EXPECT_FALSE(refused.errorMessage.isEmpty());

    // A reply that does not decode reaches the caller as an error.
    messenger.setMessageHandler(QStringLiteral("garbled"),
                                [](const QByteArray&, BinaryReply answer) { answer(QByteArray::fromHex("0905")); });
    const auto garbled = call(MethodChannel(messenger, QStringLiteral("garbled")), QStringLiteral("x"));
    ASSERT_TRUE(garbled && garbled->isError());
    EXPECT_EQ(garbled->errorCode, MethodChannel::kMalformedReply);
}

TEST(MethodChannel, HandlerThatThrowsIsAnsweredWithAnError)
{
    BinaryMessenger messenger;
    MethodChannel channel(messenger, kChannel);
    channel.setMethodCallHandler(
        [](const MethodCall&, std::unique_ptr<MethodResult>) { throw std::runtime_error("renderer lost"); });
    const auto response = call(channel, QStringLiteral("loadData"));
    ASSERT_TRUE(response && response->isError());
    EXPECT_EQ(response->errorCode, MethodChannel::kMethodFailed);
    EXPECT_EQ(response->errorMessage, QStringLiteral("renderer lost"));
}

TEST(MethodChannel, NothingArrivesAfterTheMessengerIsGone)
{
    bool handled = false;
    bool answered = false;
    {
        BinaryMessenger messenger;
        MethodChannel channel(messenger, kChannel);
        channel.setMethodCallHandler([&handled](const MethodCall&, std::unique_ptr<MethodResult> result) {
            handled = true;
            result->success();
        });
        // The messenger and channel are destroyed before the event loop runs, so the queued call
        // must be dropped rather than delivered to freed objects.
        channel.invokeMethod(QStringLiteral("x"), {}, [&answered](const MethodResponse&) { answered = true; });
    }
    // The wait gives the event loop turns in which any stray delivery would run.
    QTest::qWait(20);
    EXPECT_FALSE(handled);
    EXPECT_FALSE(answered);
}

TEST(MethodChannel, CallsEncodedElsewhereAndCallsTakenBeforeDecoding)
{
    BinaryMessenger messenger;
    MethodChannel channel(messenger, kChannel);
    std::vector<QString> decoded;
    std::vector<QByteArray> taken;
    channel.setMethodCallHandler(
        [&decoded](const MethodCall& call, std::unique_ptr<MethodResult> result) {
            decoded.push_back(call.method);
            result->success(call.arguments);
        },
        [&taken](const QByteArray& message, std::unique_ptr<MethodResult>& result) {
            if (StandardMethodCodec::decodeMethodName(message) != QStringLiteral("big"))
                return false;
            taken.push_back(message);
            result->success(int32_t(1));
            return true;
        });

    std::optional<MethodResponse> small;
    // invokeEncodedMethod sends bytes that are already encoded, so the channel's own encoder plays
    // no part in these calls.
    channel.invokeEncodedMethod(StandardMethodCodec::encodeMethodCall({QStringLiteral("small"), int32_t(5)}),
                                [&](const MethodResponse& r) { small = r; });
    const QByteArray bigCall = StandardMethodCodec::encodeMethodCall({QStringLiteral("big"), QByteArray(1000, 'b')});
    std::optional<MethodResponse> big;
    channel.invokeEncodedMethod(bigCall, [&](const MethodResponse& r) { big = r; });
    ASSERT_TRUE(QTest::qWaitFor([&]() { return small && big; }, 2000));
    EXPECT_EQ(small->value, EncodableValue(int32_t(5)));
    EXPECT_EQ(big->value, EncodableValue(int32_t(1)));
    EXPECT_EQ(decoded, std::vector<QString>{QStringLiteral("small")});
    EXPECT_EQ(taken, std::vector<QByteArray>{bigCall});

    // A message neither takes nor decodes is still refused as malformed.
    std::optional<QByteArray> reply;
    // decodeMethodName finds no "big" in these bytes, so the hook declines. Decoding then fails,
    // and the sender still gets a kMalformedCall reply rather than silence.
    messenger.send(kChannel, QByteArray::fromHex("07ff"), [&](const QByteArray& bytes) { reply = bytes; });
    ASSERT_TRUE(QTest::qWaitFor([&]() { return reply.has_value(); }, 2000));
    EXPECT_EQ(StandardMethodCodec::decodeEnvelope(*reply).errorCode, MethodChannel::kMalformedCall);
}
