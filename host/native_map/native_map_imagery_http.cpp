#include "native_map/native_map_imagery_http.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

namespace formloom {

namespace {

// Why the event loop of a download ended.
enum Outcome { kFinished = 0, kAborted = 1, kTimedOut = 2, kTooLarge = 3 };

} // namespace

NativeMapImageryHttp::NativeMapImageryHttp(NativeMapImageryHttpLimits limits)
    : limits_(limits), network_(std::make_unique<QNetworkAccessManager>())
{}

NativeMapImageryHttp::~NativeMapImageryHttp() = default;

QByteArray NativeMapImageryHttp::get(const QString& address)
{
    QNetworkRequest request{QUrl(address)};
    request.setHeader(QNetworkRequest::UserAgentHeader, kUserAgent);
    request.setRawHeader("Accept", kAccept);
    // Send and receive fail when no data has moved for their time-out.
    request.setTransferTimeout(std::max(limits_.sendTimeoutMs, limits_.receiveTimeoutMs));

    QEventLoop loop;
    {
        const std::lock_guard lock(abortMutex_);
        if (aborted_)
            return {};
        running_ = &loop;
    }
    QNetworkReply* reply = network_->get(request);
    QByteArray body;
    // Name resolution, then connecting, each have their own time-out until the request is out.
    QTimer phase;
    phase.setSingleShot(true);
    QObject::connect(&phase, &QTimer::timeout, &loop, [&loop] { loop.exit(kTimedOut); });
    phase.start(limits_.resolveTimeoutMs);
    QObject::connect(reply, &QNetworkReply::socketStartedConnecting, &phase,
                     [&phase, this] { phase.start(limits_.connectTimeoutMs); });
    QObject::connect(reply, &QNetworkReply::requestSent, &phase, &QTimer::stop);
    // A server that keeps sending a byte now and then never lets a read time out; the
    // deadline still ends the download.
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, [&loop] { loop.exit(kTimedOut); });
    deadline.start(limits_.deadlineMs());
    const auto takeBody = [&] {
        if (reply->isOpen())
            body += reply->readAll();
        const qint64 declared = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
        if (body.size() > limits_.maximumBodyBytes || declared > limits_.maximumBodyBytes)
            loop.exit(kTooLarge);
    };
    QObject::connect(reply, &QNetworkReply::metaDataChanged, &loop, takeBody);
    QObject::connect(reply, &QNetworkReply::readyRead, &loop, takeBody);
    QObject::connect(reply, &QNetworkReply::finished, &loop, [&loop] { loop.exit(kFinished); });
    const int outcome = reply->isFinished() ? kFinished : loop.exec();
    {
        const std::lock_guard lock(abortMutex_);
        running_ = nullptr;
    }
    if (outcome != kFinished) {
        // Only this call's own connections go: the reply's wiring to the network thread
        // carries the abort there, which closes the connection the download held.
        QObject::disconnect(reply, nullptr, &loop, nullptr);
        QObject::disconnect(reply, nullptr, &phase, nullptr);
        reply->abort();
        delete reply;
        return {};
    }
    const bool answered = reply->error() == QNetworkReply::NoError &&
                          reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 200;
    if (answered)
        body += reply->readAll();
    const bool ok = answered && body.size() <= limits_.maximumBodyBytes;
    delete reply;
    return ok ? body : QByteArray();
}

void NativeMapImageryHttp::abort()
{
    const std::lock_guard lock(abortMutex_);
    aborted_ = true;
    if (QEventLoop* loop = running_)
        QMetaObject::invokeMethod(
            loop, [loop] { loop->exit(kAborted); }, Qt::QueuedConnection);
}

} // namespace formloom
