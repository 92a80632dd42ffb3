#include "screens/data_viewer/map/line_label_lookahead.h"

#include "map_view/label_field_lookup.h"
#include "map_view/map_label_placer.h"

#include <algorithm>
#include <deque>
#include <limits>
#include <optional>

namespace formloom {

namespace {

using Type = MapGeometry::Type;
using Kind = LineLabelLookahead::Outcome::Kind;

// The first run is short, as labels are placed often at the start of a pass; later runs
// grow, since the more labels are placed the fewer stretches stay free.
constexpr std::size_t kFirstRun = 512;
constexpr std::size_t kLongestRun = 16384;
// Lines worked out by one thread at a time.
constexpr std::size_t kLinesPerPiece = 128;
// Runs started ahead of the one whose labels are drawn: the later runs, where few labels
// are placed, are drawn faster than they are worked out.
constexpr std::size_t kRunsAhead = 3;
// Pieces of the run whose labels are drawn and of those ahead of it.
constexpr std::size_t kPiecesAhead = (kRunsAhead + 1) * ((kLongestRun + kLinesPerPiece - 1) / kLinesPerPiece);

bool isLine(Type type)
{
    return type == Type::LineString || type == Type::MultiLineString;
}

double haloMarginOf(const MapLayerLabels& labels)
{
    return labels.haloEnabled ? labels.haloWidth : 0.0;
}

} // namespace

struct LineLabelLookahead::Inputs {
    const LayerDrawSource& layer;
    DataMapTransform transform;
    std::span<const std::uint32_t> features;
};

struct LineLabelLookahead::Run {
    std::shared_ptr<const Inputs> inputs;
    std::size_t begin = 0;
    std::size_t end = 0;
    // The labels placed when the run began, and the label font's advances then.
    LabelCollisionGrid placed;
    MapLabelTextCache::SimpleAdvances advances;
    // What each line's outcome is, and those with free stretches, piece by piece in order.
    std::vector<Kind> kinds;
    std::vector<std::vector<Outcome>> found;

    std::size_t pieces = 0;

    void workOut(std::size_t piece);
};

bool lineScreenParts(const LayerDrawSource& layer, std::size_t feature, const DataMapTransform& transform,
                     std::vector<QPointF>& points, std::vector<std::uint32_t>& partEnds)
{
    const MapGeometry& geometry = layer.layer.features[feature]->geometry();
    if (!isLine(geometry.type()))
        return false;
    const std::span<const double> display = layer.display(feature);
    points.clear();
    partEnds.clear();
    for (std::size_t part = 0; part < geometry.partCount(); ++part) {
        const std::size_t end = geometry.partEnd(part);
        for (std::size_t i = geometry.partBegin(part); i < end; ++i)
            points.push_back(transform.projectedPoint(display[2 * i], display[2 * i + 1]));
        partEnds.push_back(static_cast<std::uint32_t>(points.size()));
    }
    return true;
}

void LineLabelLookahead::Run::workOut(std::size_t piece)
{
    const std::size_t first = piece * kLinesPerPiece;
    const std::size_t last = std::min(end - begin, first + kLinesPerPiece);
    // The outcomes of a run gone before are filled again, so their texts and stretches keep
    // their room; those left over at the end go.
    std::vector<Outcome>& withStretches = found[piece];
    std::size_t used = 0;
    try {
        const LayerDrawSource& layer = inputs->layer;
        const MapLayerLabels& labels = layer.layer.labels;
        const double halo = haloMarginOf(labels);
        LineLabelSearch search;
        LabelFieldLookup fieldLookup;
        std::vector<QPointF> points;
        std::vector<std::uint32_t> partEnds;
        for (std::size_t i = first; i < last; ++i) {
            Kind& kind = kinds[i];
            kind = Kind::Own;
            const std::size_t feature = inputs->features[begin + i];
            if (!isLine(layer.layer.features[feature]->geometry().type()))
                continue;
            // In the order the pass tests a line itself: the cheap tests first, then the text.
            if (!lineScreenParts(layer, feature, inputs->transform, points, partEnds) ||
                !MapLabelPlacer::lineMayHold(points, partEnds, 0.0, halo) || !labels.field) {
                kind = Kind::None;
                continue;
            }
            std::optional<QString> text =
                fieldLookup.textOf(layer.layer.features[feature]->attributes(), *labels.field);
            if (!text) {
                kind = Kind::None;
                continue;
            }
            // A text the advances do not size is left to the pass.
            const std::optional<QSizeF> size = advances.sizeOf(*text);
            if (!size)
                continue;
            Outcome& outcome = used < withStretches.size() ? withStretches[used] : withStretches.emplace_back();
            search.freeStretches(points, partEnds, *size, halo, placed, outcome.free);
            if (outcome.free.empty()) {
                kind = Kind::None;
                continue;
            }
            kind = Kind::FirstFree;
            outcome.kind = Kind::FirstFree;
            outcome.text = std::move(*text);
            outcome.size = *size;
            ++used;
        }
        withStretches.resize(used);
    } catch (...) {
        // Out of memory, say: the pass works these lines out itself.
        std::fill(kinds.begin() + std::ptrdiff_t(first), kinds.begin() + std::ptrdiff_t(last), Kind::Own);
        withStretches.clear();
    }
}

LineLabelLookahead::LineLabelLookahead() : work_(kPiecesAhead) {}

LineLabelLookahead::~LineLabelLookahead()
{
    clear();
}

void LineLabelLookahead::expect(const LayerDrawSource& layer, std::span<const std::uint32_t> features,
                                const DataMapTransform& transform)
{
    clear();
    inputs_ = std::make_shared<const Inputs>(Inputs{layer, transform, features});
    chunk_ = kFirstRun;
}

void LineLabelLookahead::clear()
{
    // The runs' threads read the layer: none may be left at them.
    work_.cancel();
    ahead_.clear();
    current_.reset();
    inputs_.reset();
    cursor_ = 0;
}

std::shared_ptr<LineLabelLookahead::Run> LineLabelLookahead::start(std::size_t begin, MapLabelPlacer& placer,
                                                                   MapLabelTextCache& texts)
{
    const MapLayerLabels& labels = inputs_->layer.layer.labels;
    // What the threads only read is made ready first: the cells the quick test of the search
    // reads, marked for the height of the layer's simply set texts.
    placer.prepareLineSearch(texts.leastHeight(labels.fontSize), haloMarginOf(labels));
    auto run = std::make_shared<Run>();
    run->inputs = inputs_;
    run->begin = begin;
    run->end = std::min(inputs_->features.size(), begin + chunk_);
    chunk_ = std::min(chunk_ * 2, kLongestRun);
    // Buffers of runs gone before keep their room (and that of their outcomes' texts and
    // stretches), so a run allocates little.
    if (!spares_.empty()) {
        SpareBuffers& spare = spares_.back();
        run->kinds = std::move(spare.kinds);
        run->found = std::move(spare.found);
        run->placed = std::move(spare.placed);
        spares_.pop_back();
    }
    run->placed = placer.placed();
    run->advances = texts.simpleAdvances(labels.fontSize);
    run->kinds.resize(run->end - run->begin);
    run->pieces = (run->kinds.size() + kLinesPerPiece - 1) / kLinesPerPiece;
    run->found.resize(run->pieces);
    // Its pieces go to the threads after those of the runs started before.
    for (std::size_t piece = 0; piece < run->pieces; ++piece) {
        work_.push([run, piece] {
            run->workOut(piece);
            return true;
        });
    }
    return run;
}

void LineLabelLookahead::finish(Run& run)
{
    // The pieces are queued run by run: those of the oldest run not finished come first.
    for (std::size_t piece = 0; piece < run.pieces; ++piece)
        work_.takeNext();
}

void LineLabelLookahead::recycle(Run& run)
{
    // Once a run is finished no thread touches its buffers: one that starts late finds no
    // piece left to take.
    spares_.push_back({std::move(run.kinds), std::move(run.found), std::move(run.placed)});
}

const LineLabelLookahead::Outcome* LineLabelLookahead::next(const LayerDrawSource& layer, std::size_t feature,
                                                           MapLabelPlacer& placer, MapLabelTextCache& texts)
{
    if (!inputs_ || &inputs_->layer != &layer || cursor_ >= inputs_->features.size() ||
        inputs_->features[cursor_] != feature) {
        if (inputs_)
            clear();
        return nullptr;
    }
    if (!current_ || cursor_ >= current_->end) {
        if (current_)
            recycle(*current_);
        if (!ahead_.empty()) {
            current_ = std::move(ahead_.front());
            ahead_.pop_front();
        } else {
            current_ = start(cursor_, placer, texts);
        }
        finish(*current_);
        readPiece_ = std::numeric_limits<std::size_t>::max();
        // The next runs are worked out while this one's labels are drawn.
        std::size_t begin = ahead_.empty() ? current_->end : ahead_.back()->end;
        while (ahead_.size() < kRunsAhead && begin < inputs_->features.size()) {
            ahead_.push_back(start(begin, placer, texts));
            begin = ahead_.back()->end;
        }
    }
    const std::size_t line = cursor_++ - current_->begin;
    const Kind kind = current_->kinds[line];
    if (kind != Kind::FirstFree)
        return kind == Kind::None ? &none_ : &own_;
    // Lines are asked for in order, so those with free stretches come in the order found.
    const std::size_t piece = line / kLinesPerPiece;
    if (piece != readPiece_) {
        readPiece_ = piece;
        readFound_ = 0;
    }
    return &current_->found[piece][readFound_++];
}

} // namespace formloom
