#include "map_view/line_label_search.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace formloom {

namespace {

// Points closer than this count as one; a stretch shorter than the text by less than this
// still holds it.
constexpr double kTiny = 0.001;
constexpr double kFitSlack = 0.01;
// A stretch whose chord is less than this share of its length is too curved for text.
constexpr double kLeastStraightness = 0.78;
constexpr double kTextGap = 8.0;
constexpr double kBoxMargin = 4.0;
constexpr double kLiftGap = 2.0;
constexpr double kLeastReach = 4.0;
constexpr double kReservedGrowth = 2.0;
constexpr int kFewestCandidates = 6;
constexpr int kMostCandidates = 36;

// Turns an angle into [-pi/2, pi/2], so the text never reads upside down.
double upright(double angle)
{
    if (angle > std::numbers::pi / 2.0)
        return angle - std::numbers::pi;
    if (angle < -std::numbers::pi / 2.0)
        return angle + std::numbers::pi;
    return angle;
}

// The unit normal of direction `d` that points up the screen (for a vertical direction:
// left when it runs down the screen, right when it runs up).
QPointF upwardNormal(QPointF d, double length)
{
    const double ux = d.x() / length;
    const double uy = d.y() / length;
    return ux > 0.0 ? QPointF(uy, -ux) : QPointF(-uy, ux);
}

// The rectangle centred on `centre` holding a box of `w` by `h` turned by `angle`.
MapRect turnedBoxBounds(QPointF centre, double w, double h, double angle)
{
    const double c = std::abs(std::cos(angle));
    const double s = std::abs(std::sin(angle));
    const double halfWidth = (w * c + h * s) / 2.0;
    const double halfHeight = (w * s + h * c) / 2.0;
    return MapRect{centre.x() - halfWidth, centre.y() - halfHeight, centre.x() + halfWidth, centre.y() + halfHeight};
}

// The bounds of turnedBoxBounds(centre, w, h, angle) for the upright angle of direction
// `d` (of length `dLength`), taken from the direction's own components instead of the
// cosine and sine of the angle, and shrunk by far more than the two can differ by (a few
// units in the last place); nothing when the box is too small to shrink.
std::optional<MapRect> innerTurnedBoxBounds(QPointF centre, double w, double h, QPointF d, double dLength)
{
    constexpr double kRoundingRoom = 1e-9;
    const double c = std::abs(d.x()) / dLength;
    const double s = std::abs(d.y()) / dLength;
    const double shrink = kRoundingRoom * (1.0 + w + h + std::abs(centre.x()) + std::abs(centre.y()));
    const double halfWidth = (w * c + h * s) / 2.0 - shrink;
    const double halfHeight = (w * s + h * c) / 2.0 - shrink;
    if (!(halfWidth > 0.0 && halfHeight > 0.0))
        return std::nullopt;
    return MapRect{centre.x() - halfWidth, centre.y() - halfHeight, centre.x() + halfWidth, centre.y() + halfHeight};
}

// The point at distance `s` along the part, the segment found by halving the part's
// cumulative lengths `lengths`.
QPointF pointByHalving(std::span<const QPointF> part, const double* lengths, double s)
{
    const std::size_t last = part.size() - 1;
    if (s <= 0.0)
        return part.front();
    if (s >= lengths[last])
        return part.back();
    std::size_t lo = 0;
    std::size_t hi = last;
    while (lo + 1 < hi) {
        const std::size_t mid = (lo + hi) / 2;
        if (s < lengths[mid])
            hi = mid;
        else
            lo = mid;
    }
    const QPointF a = part[lo];
    const QPointF b = part[hi];
    const double segment = screenDistance(a, b);
    if (segment <= kTiny)
        return a;
    const double f = std::clamp((s - lengths[lo]) / segment, 0.0, 1.0);
    return a + (b - a) * f;
}

} // namespace

QPointF pointAlongByWalking(std::span<const QPointF> part, double length, double s)
{
    if (s <= 0.0)
        return part.front();
    if (s >= length)
        return part.back();
    double start = 0.0;
    for (std::size_t i = 1; i < part.size(); ++i) {
        const double segment = screenDistance(part[i - 1], part[i]);
        if (segment <= kTiny)
            continue;
        const double end = start + segment;
        if (end >= s) {
            const double f = std::clamp((s - start) / segment, 0.0, 1.0);
            return part[i - 1] + (part[i] - part[i - 1]) * f;
        }
        start = end;
    }
    return part.back();
}

double LineLabelSearch::quickTestHalfSide(double textHeight, double halo)
{
    return (textHeight + 2.0 * halo + kBoxMargin) / 2.0;
}

template <typename Take>
void LineLabelSearch::weigh(std::span<const QPointF> points, std::span<const std::uint32_t> partEnds, QSizeF text,
                            double halo, const LabelCollisionGrid& placed, Take&& take)
{
    const double w = text.width();
    const double h = text.height();
    const double need = w + 2.0 * halo + kTextGap;
    // A NaN (from a halo width that is not a number) holds no label either.
    if (!(need > 0.0))
        return;
    const double reach = std::max(w / 4.0, kLeastReach);
    const double lift = h / 2.0 + halo + kLiftGap;
    const double boxWidth = w + 2.0 * halo + kBoxMargin;
    const double boxHeight = h + 2.0 * halo + kBoxMargin;
    // Turned any way, the box holds a square of half its shorter side round its centre. The
    // quick test serves boxes at least as wide as high: the boxes of a layer's texts then
    // share that half-side, and the blocked cells are marked for it once.
    const double leastHalfSide = quickTestHalfSide(h, halo);
    const bool screenFirst = boxWidth >= boxHeight && leastHalfSide > 0.0;
    const bool innerBoundsServe = boxWidth > 0.0 && boxHeight > 0.0;

    std::size_t begin = 0;
    for (const std::uint32_t end : partEnds) {
        const std::span<const QPointF> part = points.subspan(begin, end - begin);
        const std::uint32_t partBegin = static_cast<std::uint32_t>(begin);
        begin = end;
        if (part.size() < 2)
            continue;
        lengths_.resize(part.size());
        lengths_[0] = 0.0;
        for (std::size_t j = 1; j < part.size(); ++j)
            lengths_[j] = lengths_[j - 1] + screenDistance(part[j - 1], part[j]);
        const double* lengths = lengths_.data();
        const double length = lengths_.back();
        // Screen points that are not finite give no sensible stretch.
        if (!(length >= need) || !std::isfinite(length))
            continue;
        const int n =
            std::max(std::min(static_cast<int>(std::min(std::floor(length / need), 1e6)) + 2, kMostCandidates),
                     kFewestCandidates);
        for (int j = 0; j <= n; ++j) {
            // The middle first, then n evenly spaced distances.
            const double o = j == 0 ? length / 2.0 : j * length / (n + 1);
            const double t = std::max(o - need / 2.0, 0.0);
            const double u = std::min(o + need / 2.0, length);
            const double span = u - t;
            if (span + kFitSlack < need)
                continue;
            // The box's centre lies `lift` from this point; where every box that close is
            // surely taken, nothing else about this distance needs working out.
            const QPointF at = pointByHalving(part, lengths, o);
            if (screenFirst && placed.surelyCollidesAsMarked(at, lift, leastHalfSide))
                continue;
            const QPointF a = pointByHalving(part, lengths, std::max(o - reach, 0.0));
            const QPointF b = pointByHalving(part, lengths, std::min(o + reach, length));
            const QPointF d = b - a;
            const double dLength = screenDistance(QPointF(), d);
            if (dLength <= kTiny)
                continue;
            const QPointF centre = at + upwardNormal(d, dLength) * lift;
            // Bounds from the direction itself, a hair inside those worked out from the
            // angle: when even they collide, so does the box, and the angle and the
            // straightness are never needed.
            if (innerBoundsServe) {
                const std::optional<MapRect> inner = innerTurnedBoxBounds(centre, boxWidth, boxHeight, d, dLength);
                if (inner && placed.collides(*inner))
                    continue;
            }
            const double angle = upright(std::atan2(d.y(), d.x()));
            const double straightness =
                screenDistance(pointByHalving(part, lengths, t), pointByHalving(part, lengths, u)) /
                std::max(span, kTiny);
            if (straightness < kLeastStraightness)
                continue;
            const MapRect tested = turnedBoxBounds(centre, boxWidth, boxHeight, angle);
            if (placed.collides(tested))
                continue;
            const double score =
                straightness * 1000.0 - std::abs(o - length / 2.0) / std::max(length, 1.0) * 100.0 + length * 0.01;
            take(LineLabelCandidate{score, angle, o, partBegin, end, length, tested});
        }
    }
}

std::optional<LineLabelPlace> LineLabelSearch::find(std::span<const QPointF> points,
                                                    std::span<const std::uint32_t> partEnds, QSizeF text, double halo,
                                                    LabelCollisionGrid& placed)
{
    placed.markBlockedCells(quickTestHalfSide(text.height(), halo));
    std::optional<LineLabelCandidate> best;
    double bestScore = -std::numeric_limits<double>::infinity();
    weigh(points, partEnds, text, halo, placed, [&](const LineLabelCandidate& candidate) {
        if (candidate.score > bestScore) {
            bestScore = candidate.score;
            best = candidate;
        }
    });
    if (!best)
        return std::nullopt;
    return placeOn(points, *best, text, halo);
}

void LineLabelSearch::freeStretches(std::span<const QPointF> points, std::span<const std::uint32_t> partEnds,
                                    QSizeF text, double halo, const LabelCollisionGrid& placed,
                                    std::vector<LineLabelCandidate>& free)
{
    free.clear();
    // A score that is not a number never wins.
    weigh(points, partEnds, text, halo, placed, [&](const LineLabelCandidate& candidate) {
        if (!std::isnan(candidate.score))
            free.push_back(candidate);
    });
    std::stable_sort(free.begin(), free.end(),
                     [](const LineLabelCandidate& a, const LineLabelCandidate& b) { return a.score > b.score; });
}

std::optional<LineLabelPlace> LineLabelSearch::placeOn(std::span<const QPointF> points,
                                                       const LineLabelCandidate& chosen, QSizeF text, double halo)
{
    const double w = text.width();
    const double h = text.height();
    const double reach = std::max(w / 4.0, kLeastReach);
    const double lift = h / 2.0 + halo + kLiftGap;
    const double boxWidth = w + 2.0 * halo + kBoxMargin;
    const double boxHeight = h + 2.0 * halo + kBoxMargin;
    const std::span<const QPointF> part = points.subspan(chosen.partBegin, chosen.partEnd - chosen.partBegin);
    const double o = chosen.distance;
    const double length = chosen.partLength;
    const QPointF a = pointAlongByWalking(part, length, std::max(o - reach, 0.0));
    const QPointF b = pointAlongByWalking(part, length, std::min(o + reach, length));
    const QPointF d = b - a;
    const double dLength = screenDistance(QPointF(), d);
    if (dLength <= kTiny)
        return std::nullopt;
    const QPointF centre = pointAlongByWalking(part, length, o) + upwardNormal(d, dLength) * lift;
    MapRect reserved = turnedBoxBounds(centre, boxWidth, boxHeight, chosen.angleRadians);
    reserved = MapRect{reserved.left - kReservedGrowth, reserved.top - kReservedGrowth,
                       reserved.right + kReservedGrowth, reserved.bottom + kReservedGrowth};
    return LineLabelPlace{centre, chosen.angleRadians, reserved};
}

} // namespace formloom
