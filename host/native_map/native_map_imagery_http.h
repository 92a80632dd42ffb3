#pragma once
// One imagery worker's HTTP client: synchronous GETs on the worker's own thread through its
// own network access manager, with the name-resolution, connect, send and receive time-outs
// of the imagery basemap, an overall deadline for the whole download and a cap on the body.
// Another thread can abort it at any time: the download in progress ends at once and every
// later one returns nothing.
#include <QByteArray>
#include <QString>

#include <memory>
#include <mutex>

class QEventLoop;
class QNetworkAccessManager;

namespace formloom {

struct NativeMapImageryHttpLimits {
    int resolveTimeoutMs = 2500;
    int connectTimeoutMs = 2500;
    int sendTimeoutMs = 5000;
    int receiveTimeoutMs = 5000;
    // The longest a whole download may take, however slowly its data keeps coming;
    // 0 gives the sum of the four time-outs above.
    int overallTimeoutMs = 0;
    // A larger body gives nothing.
    qint64 maximumBodyBytes = 4 * 1024 * 1024;

    // The overall deadline in milliseconds.
    int deadlineMs() const
    {
        return overallTimeoutMs > 0 ? overallTimeoutMs
                                    : resolveTimeoutMs + connectTimeoutMs + sendTimeoutMs + receiveTimeoutMs;
    }
};

class NativeMapImageryHttp {
public:
    static inline const QByteArray kUserAgent = QByteArrayLiteral("LumecartaOne/NativeBasemap");
    static inline const QByteArray kAccept = QByteArrayLiteral("image/png,image/jpeg,image/webp,*/*");

    // Create and use it on one thread, which needs no event loop of its own.
    explicit NativeMapImageryHttp(NativeMapImageryHttpLimits limits = {});
    ~NativeMapImageryHttp();

    // The body of a GET of `address` answered with status 200, or an empty array after any
    // failure, a time-out, a body above the cap or an abort.
    QByteArray get(const QString& address);
    // Ends the download in progress and refuses every later one; safe from any thread.
    void abort();

private:
    NativeMapImageryHttpLimits limits_;
    std::unique_ptr<QNetworkAccessManager> network_;
    std::mutex abortMutex_;
    QEventLoop* running_ = nullptr; // guarded by abortMutex_
    bool aborted_ = false;          // guarded by abortMutex_
};

} // namespace formloom
