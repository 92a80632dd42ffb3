#pragma once
// A small HTTP/1.1 server on 127.0.0.1 for tests of network clients. It runs on a thread
// of its own, so it answers while the test's thread waits or blocks, and it answers every
// GET with what the test's handler returns for it: a status, headers and a body, at once,
// after a delay, a byte at a time, or never (the connection then stays open until the
// client goes).
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace formloom::test {

class LoopbackHttpServer {
public:
    struct Request {
        QByteArray method;
        QByteArray path;
        // Header names in lower case.
        QHash<QByteArray, QByteArray> headers;
    };
    struct Reply {
        int status = 200;
        QByteArray contentType = "image/png";
        QByteArray body;
        QList<QPair<QByteArray, QByteArray>> headers;
        // Milliseconds to wait before answering.
        int delayMs = 0;
        // Never answer.
        bool hang = false;
        // When above 0: the head at once, then the body one byte every this many
        // milliseconds (the request counts as unanswered until its last byte is out).
        int trickleMs = 0;
    };
    // Called on the server's thread, once per request.
    using Handler = std::function<Reply(const Request&)>;

    // Listens on a free port of 127.0.0.1; throws std::runtime_error when it cannot.
    explicit LoopbackHttpServer(Handler handler);
    // Closes every connection and ends the server's thread.
    ~LoopbackHttpServer();
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    // "http://127.0.0.1:PORT".
    QString baseAddress() const;
    // The requests received so far, in arrival order.
    std::vector<Request> requests() const;
    // The paths of the requests received so far, in arrival order.
    QList<QByteArray> paths() const;
    int requestCount() const;
    // Connections accepted and not yet closed by either side.
    int openConnections() const;
    // Requests read and not answered yet whose connections are still open: the requests a
    // client still waits for. A client may keep idle connections open for later requests.
    int unansweredRequests() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace formloom::test
