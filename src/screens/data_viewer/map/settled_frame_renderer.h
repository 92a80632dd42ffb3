#pragma once
// Renders the settled frames of a map view off the UI thread: the frame is drawn on a
// worker, in horizontal strips on all processor cores at once, into an image that then
// replaces the view's cached frame, and frameReady() tells the view to paint again. The
// strips together hold exactly the pixels of the frame drawn in one pass.
//
// One frame is rendered at a time. Asking for another while one runs drops the running one
// unless it is the same frame, and the newest request waits its turn; so a view that keeps
// changing costs one frame in progress, and a view that repaints unchanged costs nothing.
#include "core/feedback.h"
#include "screens/data_viewer/map/frame_identity.h"
#include "screens/data_viewer/map/map_frame_content.h"
#include "screens/data_viewer/map/map_label_pass.h"
#include "screens/data_viewer/map/viewport_frame_cache.h"

#include <QFutureWatcher>
#include <QImage>
#include <QObject>

#include <memory>
#include <optional>

namespace formloom {

class SettledFrameRenderer : public QObject {
    Q_OBJECT

public:
    // Debug name of the worker thread that renders frames.
    static constexpr char kWorkerName[] = "Lumecarta map frame";

    // Renders into `cache`, which must outlive the renderer.
    explicit SettledFrameRenderer(ViewportFrameCache& cache, QObject* parent = nullptr);
    // Cancels the frame in progress and waits for its strips (shutdown()).
    ~SettledFrameRenderer() override;

    // Asks for the frame of `content`; nothing new when that frame is already on its way.
    void request(std::shared_ptr<const MapFrameContent> content, MapLabelPassFactory labels);
    // Whether a frame is being rendered.
    bool busy() const { return running_.has_value(); }
    // Drops the frame in progress and the one waiting; the cache keeps what it holds.
    void cancel();
    // Cancels, then waits until no strip of the frame in progress draws any more; later
    // requests are ignored. Runs when the application is about to quit, so no strip draws
    // once the application object has gone.
    void shutdown();

    // The settled frame of `content` (every feature at the view's own zoom band, with labels
    // through `labels` when given), W' by H' pixels with W' = max(ceil(W), 1) and H' likewise,
    // transparent where nothing is drawn. Drawn in `strips` strips on up to as many threads
    // (0 chooses by the processor count and the height). Reports the share of strips done
    // to `feedback` and, once it is cancelled, stops early with OperationCancelledError.
    static QImage render(const MapFrameContent& content, const MapLabelPassFactory& labels, std::size_t strips = 0,
                         Feedback* feedback = nullptr);
    // What a frame of `content` shows.
    static FrameIdentity identityOf(const MapFrameContent& content);

Q_SIGNALS:
    // A new frame is in the cache.
    void frameReady();

private:
    struct Job {
        std::shared_ptr<const MapFrameContent> content;
        MapLabelPassFactory labels;
        std::shared_ptr<Feedback> feedback;
    };

    void start(Job job);
    void finished();

    ViewportFrameCache& cache_;
    std::optional<Job> running_;
    std::optional<Job> waiting_;
    bool shutDown_ = false;
    QFutureWatcher<QImage> watcher_;
};

} // namespace formloom
