#include "map_view/dash_pieces.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace formloom {

namespace {

constexpr double kDotted[] = {1.5, 4.0};
constexpr double kDashDot[] = {10.0, 4.0, 2.0, 4.0};
constexpr double kDashed[] = {10.0, 6.0};

// The stretch [t0, t1] of the segment a + t (b − a), 0 ≤ t ≤ 1, inside the rectangle
// (Liang–Barsky); nothing when the segment misses it.
std::optional<std::pair<double, double>> clipSegment(QPointF a, QPointF b, const QRectF& clip)
{
    const double dx = b.x() - a.x();
    const double dy = b.y() - a.y();
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {a.x() - clip.left(), clip.right() - a.x(), a.y() - clip.top(), clip.bottom() - a.y()};
    double t0 = 0.0;
    double t1 = 1.0;
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0.0) {
            if (q[i] < 0.0)
                return std::nullopt;
            continue;
        }
        const double r = q[i] / p[i];
        if (p[i] < 0.0)
            t0 = std::max(t0, r);
        else
            t1 = std::min(t1, r);
    }
    if (!(t0 <= t1))
        return std::nullopt;
    return std::make_pair(t0, t1);
}

// Builds the dashes of one contour into `out`, keeping the dash in progress open while it
// runs on through a vertex into the next segment.
class DashBuilder {
public:
    DashBuilder(std::span<const double> pattern, DashPieces& out) : pattern_(pattern), out_(out)
    {
        cumulative_.reserve(pattern.size() + 1);
        cumulative_.push_back(0.0);
        for (const double length : pattern)
            cumulative_.push_back(cumulative_.back() + length);
        cycle_ = cumulative_.back();
    }

    bool usable() const { return !pattern_.empty() && cycle_ > 0.0 && std::isfinite(cycle_); }

    // The segment from a to b, which starts `start` along the contour and is `length` long.
    void segment(QPointF a, QPointF b, double start, double length, const QRectF& clip)
    {
        const std::optional<std::pair<double, double>> inside = clipSegment(a, b, clip);
        if (!inside) {
            finish();
            return;
        }
        const auto [t0, t1] = *inside;
        const double end = start + length;
        const double from = t0 == 0.0 ? start : start + t0 * length;
        const double to = t1 == 1.0 ? end : start + t1 * length;
        // Entering the clip part-way: the dash in progress was cut outside it.
        if (t0 > 0.0)
            finish();
        auto at = [&](double distance) {
            const double t = (distance - start) / length;
            return QPointF(a.x() + (b.x() - a.x()) * t, a.y() + (b.y() - a.y()) * t);
        };
        const std::size_t n = pattern_.size();
        double cycles = std::floor(from / cycle_);
        const double within = from - cycles * cycle_;
        std::size_t j = static_cast<std::size_t>(
            std::upper_bound(cumulative_.begin() + 1, cumulative_.end() - 1, within) - (cumulative_.begin() + 1));
        double intervalStart = cycles * cycle_ + cumulative_[j];
        for (;;) {
            const double intervalEnd = cycles * cycle_ + cumulative_[j + 1];
            // Of a pattern of odd length, every other repetition starts with a gap.
            const bool on = (j + (n % 2 == 1 && std::fmod(cycles, 2.0) != 0.0 ? 1 : 0)) % 2 == 0;
            if (on) {
                const double pieceFrom = std::max(intervalStart, from);
                const double pieceTo = std::min(intervalEnd, to);
                if (pieceTo > pieceFrom)
                    dash(at(pieceFrom), pieceFrom, at(pieceTo), pieceTo, pieceTo == end && t1 == 1.0);
            }
            if (!(intervalEnd < to))
                break;
            if (++j == n) {
                j = 0;
                cycles += 1.0;
            }
            const double next = cycles * cycle_ + cumulative_[j];
            // Past the precision of the distances the pattern cannot advance any more.
            if (!(next > intervalStart))
                break;
            intervalStart = next;
        }
    }

    // Ends the dash in progress.
    void finish()
    {
        if (open_)
            out_.ends.push_back(static_cast<std::uint32_t>(out_.points.size()));
        open_ = false;
    }

private:
    // A stretch of dash from p (at distance `from`) to q (at `to`); `runsOn` when it reaches
    // the segment's end, where the dash may go on into the next segment.
    void dash(QPointF p, double from, QPointF q, double to, bool runsOn)
    {
        if (open_ && from == openEnd_) {
            out_.points.push_back(q);
        } else {
            finish();
            out_.points.push_back(p);
            out_.points.push_back(q);
        }
        open_ = true;
        openEnd_ = to;
        if (!runsOn)
            finish();
    }

    std::span<const double> pattern_;
    DashPieces& out_;
    std::vector<double> cumulative_;
    double cycle_ = 0.0;
    bool open_ = false;
    double openEnd_ = 0.0;
};

} // namespace

std::span<const double> dashPatternFor(QStringView lineStyle)
{
    if (lineStyle == u"solid")
        return {};
    if (lineStyle == u"dotted")
        return kDotted;
    if (lineStyle == u"dashDot")
        return kDashDot;
    return kDashed;
}

void appendDashes(std::span<const QPointF> contour, bool closed, std::span<const double> pattern, const QRectF& clip,
                  DashPieces& out)
{
    DashBuilder builder(pattern, out);
    if (!builder.usable() || contour.size() < 2)
        return;
    const std::size_t segments = closed ? contour.size() : contour.size() - 1;
    double distance = 0.0;
    for (std::size_t s = 0; s < segments; ++s) {
        const QPointF a = contour[s];
        const QPointF b = contour[(s + 1) % contour.size()];
        const double length = std::hypot(b.x() - a.x(), b.y() - a.y());
        // A segment of no length adds nothing; one without a finite length cannot be walked.
        if (!(length > 0.0) || !std::isfinite(length)) {
            if (!std::isfinite(length))
                builder.finish();
            continue;
        }
        builder.segment(a, b, distance, length, clip);
        distance += length;
    }
    builder.finish();
}

} // namespace formloom
