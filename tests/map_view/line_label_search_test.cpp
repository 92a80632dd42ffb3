// The search along lines against a plain reference: the search as first written, every
// candidate worked out in full and tested against a scan of every placed rectangle. The
// quick tests of the real search (blocked cells, bounds from the direction) must never
// change a result, so whole passes over random crowded layouts must agree to the last bit.
#include "map_view/map_label_placer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <optional>
#include <random>
#include <span>
#include <vector>

using namespace formloom;

namespace {

double distance(QPointF a, QPointF b)
{
    // Plain Euclidean distance between two screen points.
    const double dx = b.x() - a.x();
    const double dy = b.y() - a.y();
    return std::sqrt(dx * dx + dy * dy);
}

bool collidesWithAny(const std::vector<MapRect>& placed, const MapRect& r)
{
    // Linear scan over every placed rectangle, with no grid and no shortcuts.
    for (const MapRect& p : placed) {
        if (labelRectsCollide(r, p))
            return true;
    }
    return false;
}

double upright(double angle)
{
    // Folds an angle into [-π/2, π/2] so text never reads upside down. For example, a leftward
    // direction at π becomes 0.
    if (angle > std::numbers::pi / 2.0)
        return angle - std::numbers::pi;
    if (angle < -std::numbers::pi / 2.0)
        return angle + std::numbers::pi;
    return angle;
}

QPointF upwardNormal(QPointF d, double length)
{
    const double ux = d.x() / length;
    const double uy = d.y() / length;
    // Unit perpendicular pointing up the screen (y grows downward). For d = (1, 0) or (-1, 0) it
    // gives (0, -1). For d = (0, 1), ux is 0 and it gives (-1, 0), which places a label on a line
    // running down the screen to its left.
    return ux > 0.0 ? QPointF(uy, -ux) : QPointF(-uy, ux);
}

MapRect turnedBounds(QPointF centre, double w, double h, double angle)
{
    // Axis-aligned bounds of a w × h box turned by angle. A 68 by 24 box turned a quarter becomes
    // 24 wide and 68 high.
    const double c = std::abs(std::cos(angle));
    const double s = std::abs(std::sin(angle));
    const double halfWidth = (w * c + h * s) / 2.0;
    const double halfHeight = (w * s + h * c) / 2.0;
    return MapRect{centre.x() - halfWidth, centre.y() - halfHeight, centre.x() + halfWidth, centre.y() + halfHeight};
}

QPointF byHalving(std::span<const QPointF> part, const std::vector<double>& c, double s)
{
    // Finds the point at arc length s by binary search over the cumulative lengths c. Distances
    // outside [0, c[last]] clamp to the ends.
    const std::size_t last = part.size() - 1;
    if (s <= 0.0)
        return part.front();
    if (s >= c[last])
        return part.back();
    std::size_t lo = 0;
    std::size_t hi = last;
    // Keeps c[lo] <= s < c[hi] until lo and hi are adjacent, so they bound the segment that holds
    // s.
    while (lo + 1 < hi) {
        const std::size_t mid = (lo + hi) / 2;
        if (s < c[mid])
            hi = mid;
        else
            lo = mid;
    }
    const double segment = distance(part[lo], part[hi]);
    // A segment of a thousandth of a pixel or less returns its start, which avoids dividing by
    // near zero.
    if (segment <= 0.001)
        return part[lo];
    return part[lo] + (part[hi] - part[lo]) * std::clamp((s - c[lo]) / segment, 0.0, 1.0);
}

QPointF byWalking(std::span<const QPointF> part, double length, double s)
{
    // Finds the same kind of point by walking the segments in order, skipping near-zero ones. The
    // final placement uses this walk.
    if (s <= 0.0)
        return part.front();
    if (s >= length)
        return part.back();
    double start = 0.0;
    for (std::size_t i = 1; i < part.size(); ++i) {
        const double segment = distance(part[i - 1], part[i]);
        if (segment <= 0.001)
            continue;
        if (start + segment >= s)
            return part[i - 1] + (part[i] - part[i - 1]) * std::clamp((s - start) / segment, 0.0, 1.0);
        start += segment;
    }
    return part.back();
}

// The line label as the rules give it, step by step.
std::optional<LineLabelPlace> referencePlace(std::span<const QPointF> points, std::span<const std::uint32_t> ends,
                                             QSizeF text, double halo, const std::vector<MapRect>& placed)
{
    const double w = text.width();
    const double h = text.height();
    // With a 60-wide text and halo 2: need 72, reach 15, lift 12, and a box of 68 by 24.
    const double need = w + 2 * halo + 8;
    // The negated test also refuses a NaN need.
    if (!(need > 0))
        return std::nullopt;
    const double reach = std::max(w / 4, 4.0);
    const double lift = h / 2 + halo + 2;
    const double boxW = w + 2 * halo + 4;
    const double boxH = h + 2 * halo + 4;
    struct Best {
        double angle, o;
        std::size_t begin, end;
        double length;
    };
    std::optional<Best> best;
    double bestScore = -std::numeric_limits<double>::infinity();
    std::size_t begin = 0;
    for (const std::uint32_t end : ends) {
        const std::span<const QPointF> part = points.subspan(begin, end - begin);
        const std::size_t partBegin = begin;
        // Ends are cumulative point counts, so begin advances before the skip and a skipped part
        // still moves the window on.
        begin = end;
        if (part.size() < 2)
            continue;
        std::vector<double> c(part.size(), 0.0);
        for (std::size_t j = 1; j < part.size(); ++j)
            c[j] = c[j - 1] + distance(part[j - 1], part[j]);
        const double L = c.back();
        // Written negated so that a NaN length is skipped too; infinite lengths are skipped as
        // well.
        if (!(L >= need) || !std::isfinite(L))
            continue;
        // n is floor(L / need) + 2, held between 6 and 36. The 1e6 cap keeps the int conversion in
        // range. For L = 100 and need = 72, floor gives 1 and n = 6.
        const int n = std::max(std::min(int(std::min(std::floor(L / need), 1e6)) + 2, 36), 6);
        for (int j = 0; j <= n; ++j) {
            // Candidate 0 is the middle; the rest are spaced L / (n + 1) apart. For L = 100 that
            // is 14.29, 28.57 and so on up to 85.71.
            const double o = j == 0 ? L / 2 : j * L / (n + 1);
            const double t = std::max(o - need / 2, 0.0);
            const double u = std::min(o + need / 2, L);
            const double span = u - t;
            // The window of length need around o, clipped to the line, must still hold need. For o
            // = 28.57, the window 0 to 64.57 is too short; for o = 42.86, the window 6.86 to 78.86
            // just fits. The 0.01 absorbs rounding.
            if (span + 0.01 < need)
                continue;
            // The direction runs from reach before o to reach after it, so a small kink at o
            // barely turns the text.
            const QPointF a = byHalving(part, c, std::max(o - reach, 0.0));
            const QPointF b = byHalving(part, c, std::min(o + reach, L));
            const QPointF d = b - a;
            const double dLength = distance(QPointF(), d);
            if (dLength <= 0.001)
                continue;
            const double angle = upright(std::atan2(d.y(), d.x()));
            // Chord over arc across the window: 1 for a straight stretch, lower as it bends. A
            // hairpin falls below 0.78.
            const double straightness = distance(byHalving(part, c, t), byHalving(part, c, u)) / std::max(span, 0.001);
            if (straightness < 0.78)
                continue;
            const QPointF centre = byHalving(part, c, o) + upwardNormal(d, dLength) * lift;
            if (collidesWithAny(placed, turnedBounds(centre, boxW, boxH, angle)))
                continue;
            // For a straight line of 100, the middle scores 1000 - 0 + 1 = 1001, and 42.86 scores
            // 1000 - 7.14 + 1 = 993.86.
            const double score = straightness * 1000 - std::abs(o - L / 2) / std::max(L, 1.0) * 100 + L * 0.01;
            // The strict comparison keeps the first candidate met on a tie. Parts are taken in
            // order, and within a part the middle comes first, then the others from the start of
            // the line.
            if (score > bestScore) {
                bestScore = score;
                best = Best{angle, o, partBegin, end, L};
            }
        }
    }
    if (!best)
        return std::nullopt;
    const std::span<const QPointF> part = points.subspan(best->begin, best->end - best->begin);
    // The winner is worked out again by walking the segments, which is the step the real search
    // must reproduce bit for bit.
    const QPointF a = byWalking(part, best->length, std::max(best->o - reach, 0.0));
    const QPointF b = byWalking(part, best->length, std::min(best->o + reach, best->length));
    const QPointF d = b - a;
    const double dLength = distance(QPointF(), d);
    if (dLength <= 0.001)
        return std::nullopt;
    const QPointF centre = byWalking(part, best->length, best->o) + upwardNormal(d, dLength) * lift;
    const MapRect r = turnedBounds(centre, boxW, boxH, best->angle);
    // The reserved rectangle is the turned box grown by 2 on every side.
    return LineLabelPlace{centre, best->angle, MapRect{r.left - 2, r.top - 2, r.right + 2, r.bottom + 2}};
}

struct RandomLine {
    std::vector<QPointF> points;
    // Cumulative point counts, one per part, as placeAlongLine takes them.
    std::vector<std::uint32_t> ends;
};

// A line of one to three parts of 1 to 12 points, mostly gently bent stretches of 20 to
// 300 pixels anywhere in and round the view; now and then with repeated points, sharp
// turns or one far off.
RandomLine randomLine(std::mt19937& random, QSizeF view)
{
    // Start points may lie up to 100 px outside the view.
    std::uniform_real_distribution<double> x(-100.0, view.width() + 100.0);
    std::uniform_real_distribution<double> y(-100.0, view.height() + 100.0);
    std::uniform_real_distribution<double> length(20.0, 300.0);
    std::uniform_real_distribution<double> turn(-std::numbers::pi, std::numbers::pi);
    std::uniform_real_distribution<double> bend(-0.2, 0.2);
    std::uniform_int_distribution<int> pointCount(1, 12);
    std::uniform_int_distribution<int> partCount(1, 3);
    std::uniform_int_distribution<int> oddity(0, 40);
    RandomLine line;
    // 36 of the 41 oddity values give a single part.
    const int parts = oddity(random) < 36 ? 1 : partCount(random);
    for (int p = 0; p < parts; ++p) {
        const int count = pointCount(random);
        // A one-point part divides by 1 rather than 0.
        const double step = length(random) / std::max(count - 1, 1);
        double px = x(random);
        double py = y(random);
        double angle = turn(random);
        for (int i = 0; i < count; ++i) {
            line.points.emplace_back(px, py);
            // Cases 0 to 2 each occur with chance 1 in 41 per point. A far point sits 1e7 to the
            // right, and the line continues from where it was.
            switch (oddity(random)) {
            case 0: // the same point again
                line.points.emplace_back(px, py);
                break;
            case 1:
                angle += std::numbers::pi * 0.9;
                break;
            case 2:
                line.points.emplace_back(px + 1e7, py);
                break;
            default:
                break;
            }
            px += step * std::cos(angle);
            py += step * std::sin(angle);
            angle += bend(random);
        }
        // The end is counted after any extra points were added.
        line.ends.push_back(static_cast<std::uint32_t>(line.points.size()));
    }
    return line;
}

} // namespace

TEST(LineLabelSearch, PlacesWhatTheReferenceSearchPlacesOverWholeCrowdedPasses)
{
    // Views of several sizes; texts from empty to wide, of one height per layer and of
    // several, with halos of 0 to 3 (and a negative one); centred labels among the lines.
    const struct {
        QSizeF view;
        int lines;
        bool oneHeight;
    } passes[] = {
        {{1600, 1200}, 6000, true}, {{1600, 1200}, 3000, false}, {{640, 480}, 2500, true},
        {{300, 2000}, 1500, false}, {{5000, 40}, 800, true},
    };
    // A fixed seed makes every run draw the same layouts.
    std::mt19937 random(24);
    std::uniform_real_distribution<double> width(0.0, 160.0);
    std::uniform_real_distribution<double> height(8.0, 30.0);
    // The -1.5 halo can make the margins round an empty text negative.
    const double halos[] = {0.0, 1.0, 2.0, 3.0, 1.25, -1.5};
    std::uniform_int_distribution<int> haloIndex(0, 5);
    // One draw in ten places a centred label instead of a line label.
    std::uniform_int_distribution<int> kind(0, 9);
    for (const auto& pass : passes) {
        SCOPED_TRACE(pass.view.width());
        MapLabelPlacer placer;
        placer.beginPass(pass.view);
        std::vector<MapRect> placed;
        const double layerHeight = height(random);
        const double layerHalo = halos[haloIndex(random)];
        int found = 0;
        int refused = 0;
        for (int i = 0; i < pass.lines; ++i) {
            // The text is drawn before the kind, so both branches use up the same random values.
            const QSizeF text(width(random), pass.oneHeight ? layerHeight : height(random));
            const double halo = pass.oneHeight ? layerHalo : halos[haloIndex(random)];
            if (kind(random) == 0) {
                // Another label kind reserves its own rectangle, as a polygon's would.
                const QPointF p(width(random) * 10, height(random) * 40);
                if (const std::optional<QPointF> origin = placer.placeCentred(p, text, halo)) {
                    // Reproduces the centred label's reservation: the tested margin 2·halo + 3,
                    // grown by 2 more.
                    const double m = 2 * halo + 3;
                    placed.push_back(MapRect{origin->x() - m - 2, origin->y() - m - 2,
                                             origin->x() + text.width() + m + 2, origin->y() + text.height() + m + 2});
                }
                continue;
            }
            const RandomLine line = randomLine(random, pass.view);
            // Both searches see the same rectangles; the placer keeps its own copy internally.
            const std::optional<LineLabelPlace> expected = referencePlace(line.points, line.ends, text, halo, placed);
            const std::optional<LineLabelPlace> place = placer.placeAlongLine(line.points, line.ends, text, halo);
            // Whether a place is found must agree before any coordinates are compared.
            ASSERT_EQ(place.has_value(), expected.has_value()) << "line " << i;
            if (!expected) {
                ++refused;
                continue;
            }
            ++found;
            // Exactly (QPointF's own comparison is fuzzy).
            ASSERT_EQ(place->centre.x(), expected->centre.x()) << "line " << i;
            ASSERT_EQ(place->centre.y(), expected->centre.y()) << "line " << i;
            ASSERT_EQ(place->angleRadians, expected->angleRadians) << "line " << i;
            ASSERT_EQ(place->reserved, expected->reserved) << "line " << i;
            // The reference list grows only by what was placed, which keeps it in step with the
            // placer's.
            placed.push_back(expected->reserved);
        }
        // The passes get crowded: most lines end up with no place left.
        EXPECT_GT(found, 20);
        EXPECT_GT(refused, found);
    }
}

TEST(LineLabelSearch, FreeStretchesComeBestFirstAndTiesInTheOrderTheSearchMeetsThem)
{
    // A straight line 100 px long, a text 60 wide with a halo margin of 2: of the candidate
    // distances only 50, 42.86 and 57.14 fit, scoring 1001 and twice 993.86.
    const std::vector<QPointF> points{{100, 100}, {200, 100}};
    const std::vector<std::uint32_t> ends{2};
    const QSizeF text(60, 16);
    LabelCollisionGrid placed;
    // An empty grid over 400 by 300, so nothing blocks any candidate yet.
    placed.reset(QSizeF(400, 300));
    LineLabelSearch search;
    std::vector<LineLabelCandidate> free;
    // free comes back sorted by score, with ties left in the order the search met them: 42.86 (met
    // before 57.14) comes second.
    search.freeStretches(points, ends, text, 2.0, placed, free);
    ASSERT_EQ(free.size(), 3u);
    EXPECT_DOUBLE_EQ(free[0].distance, 50.0);
    EXPECT_DOUBLE_EQ(free[0].score, 1001.0);
    EXPECT_NEAR(free[1].distance, 300.0 / 7.0, 1e-9);
    EXPECT_NEAR(free[2].distance, 400.0 / 7.0, 1e-9);
    EXPECT_EQ(free[1].score, free[2].score);
    // The first of them still free is where find() goes, here and once the middle is taken.
    EXPECT_EQ(LineLabelSearch::placeOn(points, free[0], text, 2.0)->centre,
              search.find(points, ends, text, 2.0, placed)->centre);
    // Taking the right end of the middle's box (116 to 184 across) leaves only 42.86's.
    placed.add(MapRect{178, 80, 180, 90});
    // 57.14's box spans 123.14 to 191.14 across and also meets the new rectangle. 42.86's box ends
    // at 176.86, so it stays free.
    search.freeStretches(points, ends, text, 2.0, placed, free);
    ASSERT_EQ(free.size(), 1u);
    EXPECT_NEAR(free[0].distance, 300.0 / 7.0, 1e-9);
    const std::optional<LineLabelPlace> found = search.find(points, ends, text, 2.0, placed);
    ASSERT_TRUE(found);
    // Compared only across, because the line is horizontal and every candidate has the same
    // height.
    EXPECT_EQ(LineLabelSearch::placeOn(points, free[0], text, 2.0)->centre.x(), found->centre.x());
}
