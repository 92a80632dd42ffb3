/*
 * Serves HTTP replies on a thread of its own, where a hidden object owns the listening socket and
 * every connection. The constructor blocks until that thread listens, so the port is known on
 * return. Each connection reads one request head, records it under the mutex and asks the handler
 * for a reply, which is written at once, after a delay, byte by byte, or never; the connection is
 * closed after the reply. Two atomic counters track open connections and requests still waiting
 * for a reply, for the test's thread to read.
 */
#include "support/loopback_http_server.h"

#include <QHostAddress>
#include <QMetaObject>
#include <QMutex>
#include <QMutexLocker>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <optional>
#include <stdexcept>

namespace formloom::test {

namespace {

// Statuses not listed here get the generic phrase; clients read the number, not the phrase.
QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 404:
        return "Not Found";
    case 500:
        return "Internal Server Error";
    default:
        return "Status";
    }
}

// Content-Length is the full body size even when the body is trickled, so the client waits for
// every byte.
QByteArray responseHead(const LoopbackHttpServer::Reply& reply)
{
    QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reasonPhrase(reply.status) + "\r\n";
    head += "Content-Type: " + reply.contentType + "\r\n";
    head += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
    head += "Connection: close\r\n";
    for (const auto& [name, value] : reply.headers)
        head += name + ": " + value + "\r\n";
    return head + "\r\n";
}

// The request head in `buffer` up to its blank line, or nothing while it is incomplete.
std::optional<LoopbackHttpServer::Request> parseHead(const QByteArray& buffer)
{
    // Only the head is parsed; any body after the blank line is ignored.
    const qsizetype end = buffer.indexOf("\r\n\r\n");
    if (end < 0)
        return std::nullopt;
    // Splitting on '\n' leaves a trailing '\r' on each line, which trimmed() removes below.
    const QList<QByteArray> lines = buffer.left(end).split('\n');
    LoopbackHttpServer::Request request;
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    request.method = first.value(0);
    request.path = first.value(1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        // Lines without a name before the colon are skipped, and a repeated header keeps only its
        // last value.
        const qsizetype colon = lines[i].indexOf(':');
        if (colon > 0)
            request.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
    }
    return request;
}

} // namespace

struct LoopbackHttpServer::State {
    Handler handler;
    QThread thread;
    // Lives on `thread`; parent of the listening socket and of every connection.
    QObject* home = nullptr;
    quint16 port = 0;
    mutable QMutex mutex;
    std::vector<Request> requests;
    std::atomic<int> openConnections{0};
    std::atomic<int> unansweredRequests{0};

    // Drains every pending connection, since one newConnection signal can stand for several.
    void accept(QTcpServer* server)
    {
        while (QTcpSocket* socket = server->nextPendingConnection()) {
            ++openConnections;
            // Each connection serves one request; the reply closes it, and bytes read after the
            // request are discarded.
            auto answered = std::make_shared<bool>(false);
            // A request read whose reply has not been written yet.
            auto waiting = std::make_shared<bool>(false);
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            // When a socket that still had a request waiting is destroyed, it stops counting as
            // unanswered, so a hung reply is cleared once the client goes.
            QObject::connect(socket, &QObject::destroyed, [this, waiting] {
                --openConnections;
                if (*waiting)
                    --unansweredRequests;
            });
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, answered, waiting] {
                if (*answered)
                    return (void)socket->readAll();
                // The head can arrive in several pieces, so the bytes gather in a property on the
                // socket until the blank line appears.
                socket->setProperty("head", socket->property("head").toByteArray() + socket->readAll());
                const std::optional<Request> request = parseHead(socket->property("head").toByteArray());
                if (!request)
                    return;
                *answered = true;
                *waiting = true;
                // The request counts as unanswered before the handler runs, so a slow handler
                // shows up in the count.
                ++unansweredRequests;
                {
                    QMutexLocker lock(&mutex);
                    requests.push_back(*request);
                }
                const Reply reply = handler(*request);
                // A hung reply leaves `waiting` set; the count only drops when the socket is
                // destroyed.
                if (reply.hang)
                    return;
                const auto finish = [this, socket, waiting] {
                    *waiting = false;
                    --unansweredRequests;
                    socket->disconnectFromHost();
                };
                if (reply.trickleMs > 0) {
                    QTimer::singleShot(reply.delayMs, socket, [socket, reply, finish] {
                        socket->write(responseHead(reply));
                        auto* trickle = new QTimer(socket);
                        auto sent = std::make_shared<qsizetype>(0);
                        QObject::connect(trickle, &QTimer::timeout, socket, [socket, trickle, sent, reply, finish] {
                            // The last byte and finish take separate ticks: a 3-byte body goes out
                            // on ticks 1 to 3 and finish runs on tick 4.
                            if (*sent >= reply.body.size()) {
                                trickle->stop();
                                return finish();
                            }
                            socket->write(reply.body.mid((*sent)++, 1));
                            socket->flush();
                        });
                        trickle->start(reply.trickleMs);
                    });
                    return;
                }
                const QByteArray bytes = responseHead(reply) + reply.body;
                // With the socket as context, the callback is dropped if the socket is gone before
                // the delay ends.
                QTimer::singleShot(reply.delayMs, socket, [socket, bytes, finish] {
                    socket->write(bytes);
                    finish();
                });
            });
        }
    }
};

LoopbackHttpServer::LoopbackHttpServer(Handler handler) : state_(std::make_unique<State>())
{
    state_->handler = std::move(handler);
    state_->thread.setObjectName(QStringLiteral("loopback http"));
    state_->thread.start();
    state_->home = new QObject;
    state_->home->moveToThread(&state_->thread);
    State* state = state_.get();
    // Blocking until the listener is set up on the server thread means `port` is written before it
    // is read below.
    QMetaObject::invokeMethod(
        state->home,
        [state] {
            auto* server = new QTcpServer(state->home);
            QObject::connect(server, &QTcpServer::newConnection, server, [state, server] { state->accept(server); });
            if (server->listen(QHostAddress::LocalHost, 0))
                state->port = server->serverPort();
        },
        Qt::BlockingQueuedConnection);
    // Port 0 means listening failed; the thread is shut down before throwing, because the
    // destructor does not run after a constructor throws.
    if (state_->port == 0) {
        QMetaObject::invokeMethod(
            state->home, [state] { delete state->home; }, Qt::BlockingQueuedConnection);
        state_->thread.quit();
        state_->thread.wait();
        throw std::runtime_error("the loopback server cannot listen");
    }
}

LoopbackHttpServer::~LoopbackHttpServer()
{
    State* state = state_.get();
    // Deleting `home` on its own thread deletes the listener and every socket it owns, and each
    // socket's destroyed handler updates the counters.
    QMetaObject::invokeMethod(
        state->home, [state] { delete state->home; }, Qt::BlockingQueuedConnection);
    state_->thread.quit();
    state_->thread.wait();
}

QString LoopbackHttpServer::baseAddress() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(state_->port);
}

std::vector<LoopbackHttpServer::Request> LoopbackHttpServer::requests() const
{
    QMutexLocker lock(&state_->mutex);
    return state_->requests;
}

QList<QByteArray> LoopbackHttpServer::paths() const
{
    QList<QByteArray> paths;
    for (const Request& request : requests())
        paths.append(request.path);
    return paths;
}

int LoopbackHttpServer::requestCount() const
{
    QMutexLocker lock(&state_->mutex);
    return static_cast<int>(state_->requests.size());
}

int LoopbackHttpServer::openConnections() const
{
    return state_->openConnections.load();
}

int LoopbackHttpServer::unansweredRequests() const
{
    return state_->unansweredRequests.load();
}

} // namespace formloom::test
