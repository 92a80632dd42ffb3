#include "screens/data_viewer/map/settled_frame_renderer.h"

#include "core/background_worker.h"
#include "core/parallel_for.h"
#include "screens/data_viewer/map/map_vector_pass.h"
#include "screens/data_viewer/map/painter_map_canvas.h"

#include <QCoreApplication>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <system_error>

namespace formloom {

namespace {

// Strips are at least this many rows high, and there are twice as many as cores, so that
// cores that finish early take over the rest.
constexpr int kLeastStripRows = 32;
constexpr std::size_t kStripsPerCore = 2;

int imageSide(double logical)
{
    return std::isfinite(logical) && logical > 1.0 ? static_cast<int>(std::min(std::ceil(logical), 32768.0)) : 1;
}

} // namespace

SettledFrameRenderer::SettledFrameRenderer(ViewportFrameCache& cache, QObject* parent) : QObject(parent), cache_(cache)
{
    connect(&watcher_, &QFutureWatcher<QImage>::finished, this, &SettledFrameRenderer::finished);
    if (QCoreApplication* application = QCoreApplication::instance())
        connect(application, &QCoreApplication::aboutToQuit, this, &SettledFrameRenderer::shutdown);
}

SettledFrameRenderer::~SettledFrameRenderer()
{
    shutdown();
}

void SettledFrameRenderer::shutdown()
{
    shutDown_ = true;
    cancel();
    // The strips read the content and draw with the application's fonts: none may outlive
    // this object or the application. A cancelled frame starts no further strip, so this
    // waits for the strips already drawing at most.
    if (running_) {
        try {
            watcher_.waitForFinished();
        } catch (...) {
            // Waiting rethrows what the frame threw (its cancellation): nothing to keep.
        }
    }
    running_.reset();
}

FrameIdentity SettledFrameRenderer::identityOf(const MapFrameContent& content)
{
    return FrameIdentity{content.signature, content.extent, content.useWebMercator,
                         content.zoom,      content.pan,    content.size};
}

QImage SettledFrameRenderer::render(const MapFrameContent& content, const MapLabelPassFactory& labels,
                                    std::size_t strips, Feedback* feedback)
{
    const int width = imageSide(content.size.width());
    const int height = imageSide(content.size.height());
    QImage frame(width, height, QImage::Format_ARGB32_Premultiplied);
    if (frame.isNull())
        throw std::bad_alloc();
    frame.fill(Qt::transparent);
    if (strips == 0)
        strips = std::max<std::size_t>(1, std::min<std::size_t>(kStripsPerCore * processorCount(),
                                                                static_cast<std::size_t>(height / kLeastStripRows)));
    strips = std::clamp<std::size_t>(strips, 1, static_cast<std::size_t>(height));
    const int rows = static_cast<int>((static_cast<std::size_t>(height) + strips - 1) / strips);
    uchar* const bits = frame.bits();
    const qsizetype bytesPerLine = frame.bytesPerLine();
    std::atomic<std::size_t> done{0};
    parallelFor(strips, [&](std::size_t s) {
        const int top = static_cast<int>(s) * rows;
        const int bottom = std::min(height, top + rows);
        if (top >= bottom || (feedback && feedback->isCanceled()))
            return;
        // The strip's rows of the frame as an image of their own, drawn in frame coordinates.
        QImage strip(bits + top * bytesPerLine, width, bottom - top, bytesPerLine, QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&strip);
        painter.translate(0.0, -top);
        PainterMapCanvas canvas(painter);
        const QRectF stripRect(0.0, top, width, bottom - top);
        canvas.clipRect(stripRect);
        const std::unique_ptr<MapLabelPass> labelPass = labels ? labels() : nullptr;
        VectorPassOptions options;
        options.labels = true;
        options.labelPass = labelPass.get();
        options.strip = stripRect;
        paintVectorContent(canvas, content, options);
        if (feedback)
            feedback->setProgress(static_cast<double>(++done) / static_cast<double>(strips));
    });
    if (feedback)
        feedback->throwIfCanceled();
    return frame;
}

void SettledFrameRenderer::request(std::shared_ptr<const MapFrameContent> content, MapLabelPassFactory labels)
{
    if (shutDown_)
        return;
    const FrameIdentity wanted = identityOf(*content);
    Job job{std::move(content), std::move(labels), std::make_shared<Feedback>()};
    if (!running_) {
        start(std::move(job));
        return;
    }
    if (sameFrame(identityOf(*running_->content), wanted)) {
        waiting_.reset();
        return;
    }
    if (waiting_ && sameFrame(identityOf(*waiting_->content), wanted))
        return;
    running_->feedback->cancel();
    waiting_ = std::move(job);
}

void SettledFrameRenderer::cancel()
{
    waiting_.reset();
    if (running_)
        running_->feedback->cancel();
}

void SettledFrameRenderer::start(Job job)
{
    running_ = std::move(job);
    auto work = [content = running_->content, labels = running_->labels, feedback = running_->feedback] {
        return render(*content, labels, 0, feedback.get());
    };
    try {
        watcher_.setFuture(runOnWorker(work, QString::fromLatin1(kWorkerName)));
    } catch (const std::system_error&) {
        // No thread to be had: this thread draws the frame, which arrives as usual.
        try {
            watcher_.setFuture(QtFuture::makeReadyFuture(work()));
        } catch (...) {
            watcher_.setFuture(QtFuture::makeExceptionalFuture<QImage>(std::current_exception()));
        }
    }
}

void SettledFrameRenderer::finished()
{
    if (!running_)
        return;
    Job done = std::move(*running_);
    running_.reset();
    QImage image;
    try {
        image = watcher_.future().takeResult();
    } catch (...) {
        // A frame that was cancelled, or could not be drawn (out of memory), leaves the
        // cache as it is; the next paint asks again.
    }
    if (!done.feedback->isCanceled() && !image.isNull()) {
        cache_.replace(identityOf(*done.content), std::move(image));
        Q_EMIT frameReady();
    }
    if (waiting_) {
        Job next = std::move(*waiting_);
        waiting_.reset();
        start(std::move(next));
    }
}

} // namespace formloom
