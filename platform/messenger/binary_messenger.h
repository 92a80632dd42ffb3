#pragma once
// One window's messenger: named channels carrying binary messages between the
// application and the plugins on its engine.
#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>

#include <functional>

namespace formloom::platform {

// Receives the reply to a message: empty when no handler took it (or it answered "not
// implemented"). Replies must be given on the UI thread.
using BinaryReply = std::function<void(const QByteArray& reply)>;
// Handles one message; it answers through `reply` at most once, now or later.
using BinaryMessageHandler = std::function<void(const QByteArray& message, BinaryReply reply)>;

class BinaryMessenger {
public:
    BinaryMessenger();
    ~BinaryMessenger();
    BinaryMessenger(const BinaryMessenger&) = delete;
    BinaryMessenger& operator=(const BinaryMessenger&) = delete;

    // Sends `message` on `channel`. The handler runs on a later turn of the UI thread's event
    // loop and `onReply` on a later one still, never inside this call; both are dropped when
    // the messenger goes first.
    void send(const QString& channel, const QByteArray& message, BinaryReply onReply = {});
    // Sets the handler of `channel`, replacing the one before; an empty handler removes it.
    void setMessageHandler(const QString& channel, BinaryMessageHandler handler);
    // True when a handler is set for `channel`.
    bool hasHandler(const QString& channel) const { return handlers_.contains(channel); }

private:
    void deliver(const QString& channel, const QByteArray& message, BinaryReply onReply);
    BinaryReply replyTo(BinaryReply onReply);

    // Queued deliveries are addressed to this object, so they die with the messenger.
    QObject context_;
    QHash<QString, BinaryMessageHandler> handlers_;
};

} // namespace formloom::platform
