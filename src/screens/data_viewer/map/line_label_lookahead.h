#pragma once
// The line labels of a layer worked out ahead on the other cores, for a pass told which
// features it will be asked for next. Where a line's label goes hangs on the labels placed
// before it only through collisions, and placing labels only ever adds rectangles: a
// stretch taken once stays taken. So each line's free stretches are found ahead against the
// labels placed by then, and when the line's turn comes the first of them that is still
// free is the one the search in order would choose.
//
// Lines are worked out in runs; while the pass draws the labels of one run, the next few
// are worked out, each against a copy of the labels placed when it was started. Threads are
// only borrowed from the pool while it has idle ones, and the pass works out what nobody
// has taken on, so it never waits for a busy pool.
#include "core/work_ahead.h"
#include "map_view/data_map_transform.h"
#include "map_view/label_collision_grid.h"
#include "map_view/layer_draw_source.h"
#include "map_view/line_label_search.h"
#include "screens/data_viewer/map/map_label_text_cache.h"

#include <QPointF>
#include <QSizeF>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <span>
#include <vector>

namespace formloom {

class MapLabelPlacer;

// The screen parts of line feature `feature`'s own geometry, into `points` and `partEnds`
// (the index past each part's last point); false for a feature that is not a line.
bool lineScreenParts(const LayerDrawSource& layer, std::size_t feature, const DataMapTransform& transform,
                     std::vector<QPointF>& points, std::vector<std::uint32_t>& partEnds);

class LineLabelLookahead {
public:
    struct Outcome {
        enum class Kind : std::uint8_t {
            // No label, whatever labels are placed before it.
            None,
            // The label goes to the first of `free` that is still free, if any.
            FirstFree,
            // The pass works it out itself when its turn comes.
            Own,
        };
        Kind kind = Kind::Own;
        // With FirstFree: the label text and its size.
        QString text;
        QSizeF size;
        std::vector<LineLabelCandidate> free;
    };

    LineLabelLookahead();
    // Waits for the lines being worked out.
    ~LineLabelLookahead();
    LineLabelLookahead(const LineLabelLookahead&) = delete;
    LineLabelLookahead& operator=(const LineLabelLookahead&) = delete;

    // Expects the labels of `layer`'s `features`, in that order, under `transform`; the
    // layer and the list must outlive the expectation.
    void expect(const LayerDrawSource& layer, std::span<const std::uint32_t> features,
                const DataMapTransform& transform);
    // Expects nothing more, once the lines being worked out are done.
    void clear();
    // The outcome for `feature` of `layer` when it is the feature expected next, worked out
    // against the labels `placer` has placed, sizing texts with `texts`; nothing, and
    // nothing more expected, when it is not.
    const Outcome* next(const LayerDrawSource& layer, std::size_t feature, MapLabelPlacer& placer,
                        MapLabelTextCache& texts);

private:
    struct Inputs;
    struct Run;

    // A run of the features from `begin` worked out against the labels placed now, on the
    // pool's idle threads.
    std::shared_ptr<Run> start(std::size_t begin, MapLabelPlacer& placer, MapLabelTextCache& texts);
    // Works out what of `run` no thread has taken on, and waits for the rest; `run` is the
    // oldest run not finished.
    void finish(Run& run);
    // Keeps the buffers of a finished run for the next one.
    void recycle(Run& run);

    std::shared_ptr<const Inputs> inputs_;
    std::size_t cursor_ = 0;
    std::size_t chunk_ = 0;
    // The run whose outcomes are handed out, and those started after it, in order.
    std::shared_ptr<Run> current_;
    std::deque<std::shared_ptr<Run>> ahead_;
    // The pieces of the runs started, worked out ahead by idle threads.
    WorkAhead<bool> work_;
    // Where the outcomes of the current run are read: its piece and the next of that
    // piece's outcomes with free stretches.
    std::size_t readPiece_ = 0;
    std::size_t readFound_ = 0;
    // The outcomes of lines without free stretches.
    const Outcome none_{Outcome::Kind::None, {}, {}, {}};
    const Outcome own_{Outcome::Kind::Own, {}, {}, {}};
    // The buffers of finished runs, taken up by the runs that follow.
    struct SpareBuffers {
        std::vector<Outcome::Kind> kinds;
        std::vector<std::vector<Outcome>> found;
        LabelCollisionGrid placed;
    };
    std::vector<SpareBuffers> spares_;
};

} // namespace formloom
