/*
 * Routes binary messages between named channels through the UI thread's event queue. send queues a
 * delivery on an internal context object, and deliver then looks up the channel's handler. replyTo
 * wraps the caller's callback so that only the first answer is queued back. Because every queued
 * call is addressed to the context object, it lives no longer than the messenger.
 */
#include "platform/messenger/binary_messenger.h"

#include <QPointer>

#include <memory>

namespace formloom::platform {

BinaryMessenger::BinaryMessenger() = default;
BinaryMessenger::~BinaryMessenger() = default;

void BinaryMessenger::send(const QString& channel, const QByteArray& message, BinaryReply onReply)
{
    QMetaObject::invokeMethod(
        &context_,
        [this, channel, message, onReply = std::move(onReply)]() mutable {
            deliver(channel, message, std::move(onReply));
        },
        Qt::QueuedConnection);
}

void BinaryMessenger::setMessageHandler(const QString& channel, BinaryMessageHandler handler)
{
    if (handler)
        handlers_.insert(channel, std::move(handler));
    else
        handlers_.remove(channel);
}

void BinaryMessenger::deliver(const QString& channel, const QByteArray& message, BinaryReply onReply)
{
    // The reply is wrapped before the lookup, so the missing-handler answer and a handler's answer
    // both pass through the same once-only guard.
    BinaryReply reply = replyTo(std::move(onReply));
    const auto found = handlers_.constFind(channel);
    if (found == handlers_.constEnd()) {
        reply(QByteArray());
        return;
    }
    // A copy, so a handler that replaces itself keeps running.
    const BinaryMessageHandler handler = *found;
    handler(message, std::move(reply));
}

BinaryReply BinaryMessenger::replyTo(BinaryReply onReply)
{
    // Every copy of the returned callable shares this flag, so copies made by higher layers still
    // count as one reply.
    auto answered = std::make_shared<bool>(false);
    QPointer<QObject> context(&context_);
    return [context, answered, onReply = std::move(onReply)](const QByteArray& reply) {
        if (*answered)
            return;
        *answered = true;
        if (!onReply || !context)
            return;
        QMetaObject::invokeMethod(
            context.data(), [onReply, reply]() { onReply(reply); }, Qt::QueuedConnection);
    };
}

} // namespace formloom::platform
