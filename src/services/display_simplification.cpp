#include "services/display_simplification.h"

#include "models/map_geometry.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <utility>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#endif

namespace formloom {

namespace {

using Type = MapGeometry::Type;

// Scans of the whole line that the algorithm may spend before it keeps the rest whole;
// ordinary shapes need a few dozen at most (one per level of splitting). The base lets
// short lines run to the end whatever their shape.
constexpr std::size_t kScansPerLine = 64;
constexpr std::size_t kBaseWork = 1 << 16;

// Positions stored as x, y pairs; every one is valid.
struct FlatPositions {
    static constexpr bool kAllValid = true;
    std::span<const double> xy;

    std::size_t size() const { return xy.size() / 2; }
    bool valid(std::size_t) const { return true; }
    double x(std::size_t i) const { return xy[2 * i]; }
    double y(std::size_t i) const { return xy[2 * i + 1]; }
};

bool isJsonPosition(const rapidjson::Value& entry)
{
    return entry.IsArray() && entry.Size() >= 2 && entry[0].IsNumber() && entry[1].IsNumber();
}

// The entries of a JSON list, of which only positions take part.
struct JsonPositions {
    static constexpr bool kAllValid = false;
    const rapidjson::Value& list;

    std::size_t size() const { return list.Size(); }
    bool valid(std::size_t i) const { return isJsonPosition(list[static_cast<rapidjson::SizeType>(i)]); }
    double x(std::size_t i) const { return list[static_cast<rapidjson::SizeType>(i)][0].GetDouble(); }
    double y(std::size_t i) const { return list[static_cast<rapidjson::SizeType>(i)][1].GetDouble(); }
};

// The entry of (s, e) farthest from the segment from entry s to entry e, the first of equally
// far ones; index max when none is valid or every distance is NaN.
struct Farthest {
    std::size_t index = std::numeric_limits<std::size_t>::max();
    double distance = -std::numeric_limits<double>::infinity();
};

// The squared distance of (px, py) from the segment from (ax, ay) along (dx, dy) of squared
// length h, the segment being taken as its start when `degenerate`.
double segmentDistance(double px, double py, double ax, double ay, double dx, double dy, double h, bool degenerate)
{
    double qx = ax, qy = ay;
    if (!degenerate) {
        // std::max and std::min keep a NaN t as it is, and compile without branches.
        const double t = std::min(std::max(((px - ax) * dx + (py - ay) * dy) / h, 0.0), 1.0);
        qx = ax + t * dx;
        qy = ay + t * dy;
    }
    return (px - qx) * (px - qx) + (py - qy) * (py - qy);
}

bool isDegenerate(double h)
{
    return !(h > 1e-20);
}

template <typename Positions>
Farthest farthestBetween(const Positions& p, std::size_t s, std::size_t e)
{
    const double ax = p.x(s), ay = p.y(s);
    const double dx = p.x(e) - ax, dy = p.y(e) - ay;
    const double h = dx * dx + dy * dy;
    const bool degenerate = isDegenerate(h);
    Farthest best;
    for (std::size_t j = s + 1; j < e; ++j) {
        if constexpr (!Positions::kAllValid) {
            if (!p.valid(j))
                continue;
        }
        const double distance = segmentDistance(p.x(j), p.y(j), ax, ay, dx, dy, h, degenerate);
        // Written to select without a branch: on a jagged line the comparison flips at
        // random and a branch would be mispredicted half the time.
        const bool farther = distance > best.distance;
        best.index = farther ? j : best.index;
        best.distance = farther ? distance : best.distance;
    }
    return best;
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
// The same for flat positions, four at a time where the processor has AVX2: each of four
// lanes keeps the first farthest of its positions, with the very operations of
// segmentDistance, so that every distance has the same bits (no fused multiply-add: AVX2
// alone does not enable it); of the lanes, the farther wins and equal ones give the lower
// index, which is the first farthest of all. maxpd(a, b) is a > b ? a : b and minpd(a, b) is
// a < b ? a : b, as std::max(b, a) and std::min(b, a) are.
#define FORMLOOM_FOUR_WIDE [[gnu::target("avx2"), gnu::always_inline]] inline
struct FourWideScan {
    __m256d ax, ay, dx, dy, h;
    bool degenerate;
    __m256d bestDistance;
    __m256i bestIndex;
    // Unpacking works within halves: the lanes hold positions j, j + 2, j + 1, j + 3.
    __m256i index;

    // The squared distances of the four positions of `first` and `second`, as segmentDistance.
    FORMLOOM_FOUR_WIDE __m256d measure(__m256d first, __m256d second) const
    {
        const __m256d px = _mm256_unpacklo_pd(first, second);
        const __m256d py = _mm256_unpackhi_pd(first, second);
        __m256d qx = ax, qy = ay;
        if (!degenerate) {
            const __m256d along =
                _mm256_add_pd(_mm256_mul_pd(_mm256_sub_pd(px, ax), dx), _mm256_mul_pd(_mm256_sub_pd(py, ay), dy));
            const __m256d t =
                _mm256_min_pd(_mm256_set1_pd(1.0), _mm256_max_pd(_mm256_setzero_pd(), _mm256_div_pd(along, h)));
            qx = _mm256_add_pd(ax, _mm256_mul_pd(t, dx));
            qy = _mm256_add_pd(ay, _mm256_mul_pd(t, dy));
        }
        const __m256d ex = _mm256_sub_pd(px, qx), ey = _mm256_sub_pd(py, qy);
        return _mm256_add_pd(_mm256_mul_pd(ex, ex), _mm256_mul_pd(ey, ey));
    }

    FORMLOOM_FOUR_WIDE void choose(__m256d distance)
    {
        const __m256d farther = _mm256_cmp_pd(distance, bestDistance, _CMP_GT_OQ);
        bestIndex = _mm256_castpd_si256(
            _mm256_blendv_pd(_mm256_castsi256_pd(bestIndex), _mm256_castsi256_pd(index), farther));
        bestDistance = _mm256_max_pd(distance, bestDistance);
        index = _mm256_add_epi64(index, _mm256_set1_epi64x(4));
    }
};

[[gnu::target("avx2")]] Farthest farthestFourWide(const double* xy, std::size_t s, std::size_t e)
{
    const double ax = xy[2 * s], ay = xy[2 * s + 1];
    const double dx = xy[2 * e] - ax, dy = xy[2 * e + 1] - ay;
    const double h = dx * dx + dy * dy;
    const __m256d none = _mm256_set1_pd(-std::numeric_limits<double>::infinity());
    const auto j0 = std::int64_t(s + 1);
    FourWideScan scan{_mm256_set1_pd(ax), _mm256_set1_pd(ay), _mm256_set1_pd(dx), _mm256_set1_pd(dy),
                      _mm256_set1_pd(h),  isDegenerate(h),   none,               _mm256_set1_epi64x(-1),
                      _mm256_setr_epi64x(j0, j0 + 2, j0 + 1, j0 + 3)};
    std::size_t j = s + 1;
    for (; j + 3 < e; j += 4)
        scan.choose(scan.measure(_mm256_loadu_pd(xy + 2 * j), _mm256_loadu_pd(xy + 2 * j + 4)));
    // The one to three left, read without reaching past them, the lanes beyond them at no distance.
    if (j < e) {
        const __m256i left = _mm256_set1_epi64x(std::int64_t(e - j));
        const __m256i firstMask = _mm256_cmpgt_epi64(left, _mm256_setr_epi64x(0, 0, 1, 1));
        const __m256i secondMask = _mm256_cmpgt_epi64(left, _mm256_setr_epi64x(2, 2, 3, 3));
        const __m256d distance =
            scan.measure(_mm256_maskload_pd(xy + 2 * j, firstMask), _mm256_maskload_pd(xy + 2 * j + 4, secondMask));
        const __m256i valid = _mm256_cmpgt_epi64(left, _mm256_setr_epi64x(0, 2, 1, 3));
        scan.choose(_mm256_blendv_pd(none, distance, _mm256_castsi256_pd(valid)));
    }
    alignas(32) double distances[4];
    alignas(32) std::int64_t indices[4];
    _mm256_store_pd(distances, scan.bestDistance);
    _mm256_store_si256(reinterpret_cast<__m256i*>(indices), scan.bestIndex);
    // Selected without branches: which lane wins is as random as the line.
    Farthest best;
    for (int lane = 0; lane < 4; ++lane) {
        const std::size_t at = std::size_t(indices[lane]);
        const bool wins = distances[lane] > best.distance || (distances[lane] == best.distance && at < best.index);
        best.index = wins ? at : best.index;
        best.distance = wins ? distances[lane] : best.distance;
    }
    return best;
}
#undef FORMLOOM_FOUR_WIDE

// Spans up to this long (the ends apart by this many positions at most) go one at a time.
constexpr std::size_t kFewPositions = 9;

Farthest farthestBetween(const FlatPositions& p, std::size_t s, std::size_t e)
{
    // A span of a few positions is done sooner one at a time: the next span waits on its result.
    if (e - s > kFewPositions && __builtin_cpu_supports("avx2"))
        return farthestFourWide(p.xy.data(), s, e);
    return farthestBetween<FlatPositions>(p, s, e);
}
#endif

// Marks in `keep` the entries that the simplification keeps. Returns false, leaving
// `keep` untouched, when the list is to be copied whole.
template <typename Positions>
bool markKept(const Positions& p, double tolerance, std::vector<std::uint8_t>& keep)
{
    const std::size_t n = p.size();
    if (n <= 2 || !(tolerance > 0.0) || !p.valid(0) || !p.valid(n - 1))
        return false;
    keep.assign(n, 0);
    keep[0] = 1;
    keep[n - 1] = 1;
    const double tolerance2 = tolerance * tolerance;
    std::size_t budget = kScansPerLine * n + kBaseWork;

    // Kept per thread: lines are simplified by the million, and the stack rarely grows.
    thread_local std::vector<std::pair<std::size_t, std::size_t>> stack;
    stack.clear();
    stack.emplace_back(0, n - 1);
    while (!stack.empty()) {
        const auto [s, e] = stack.back();
        stack.pop_back();
        const std::size_t interior = e - s - 1;
        if (interior > budget) {
            budget = 0;
            for (std::size_t j = s + 1; j < e; ++j)
                keep[j] = p.valid(j) ? 1 : 0;
            continue;
        }
        budget -= interior;

        const Farthest best = farthestBetween(p, s, e);
        if (best.index == std::numeric_limits<std::size_t>::max() || !(best.distance > tolerance2))
            continue;
        keep[best.index] = 1;
        // Spans without interior entries have nothing to examine.
        if (best.index - s > 1)
            stack.emplace_back(s, best.index);
        if (e - best.index > 1)
            stack.emplace_back(best.index, e);
    }
    return true;
}

// ---- Typed geometry ----

// Simplifies every part of a line or polygon geometry into new flat arrays.
MapGeometry simplifyTyped(const MapGeometry& geometry, double tolerance)
{
    // Kept per thread, so that a feature costs no allocation but its result's.
    thread_local std::vector<std::uint32_t> partEnds;
    thread_local std::vector<std::uint32_t> polygonEnds;
    partEnds.clear();
    for (std::size_t k = 0; k < geometry.partCount(); ++k)
        partEnds.push_back(static_cast<std::uint32_t>(geometry.partEnd(k)));
    polygonEnds.clear();
    if (geometry.type() == Type::MultiPolygon) {
        for (std::size_t p = 0; p < geometry.polygonCount(); ++p)
            polygonEnds.push_back(static_cast<std::uint32_t>(geometry.polygonPartEnd(p)));
    }
    return simplifyFlatForViewer(geometry.type(), geometry.coordinates(), partEnds, polygonEnds, tolerance);
}

// ---- Kept JSON content ----

class JsonSimplifier {
public:
    JsonSimplifier(double tolerance, rapidjson::Document::AllocatorType& allocator)
        : tolerance_(tolerance), allocator_(allocator)
    {}

    // The coordinates of a geometry of `type` simplified; `coordinates` may be absent.
    rapidjson::Value coordinates(Type type, const rapidjson::Value* coordinates)
    {
        if (coordinates == nullptr || !coordinates->IsArray())
            return rapidjson::Value(rapidjson::kArrayType);
        switch (type) {
        case Type::LineString:
            return line(*coordinates);
        case Type::MultiLineString:
            return eachEntry(*coordinates, [this](const rapidjson::Value& entry) { return line(entry); });
        case Type::Polygon:
            return rings(*coordinates);
        default:
            return eachEntry(*coordinates, [this](const rapidjson::Value& entry) { return rings(entry); });
        }
    }

private:
    template <typename Each>
    rapidjson::Value eachEntry(const rapidjson::Value& list, Each&& each)
    {
        rapidjson::Value out(rapidjson::kArrayType);
        out.Reserve(list.Size(), allocator_);
        for (const auto& entry : list.GetArray())
            out.PushBack(entry.IsArray() ? each(entry) : rapidjson::Value(rapidjson::kArrayType), allocator_);
        return out;
    }

    rapidjson::Value rings(const rapidjson::Value& list)
    {
        return eachEntry(list, [this](const rapidjson::Value& ring) {
            rapidjson::Value simplified = line(ring);
            closeRing(simplified);
            return simplified;
        });
    }

    rapidjson::Value line(const rapidjson::Value& list)
    {
        if (!list.IsArray())
            return rapidjson::Value(rapidjson::kArrayType);
        const bool simplified = markKept(JsonPositions{list}, tolerance_, keep_);
        rapidjson::Value out(rapidjson::kArrayType);
        for (rapidjson::SizeType i = 0; i < list.Size(); ++i) {
            if (!simplified || keep_[i])
                out.PushBack(rapidjson::Value(list[i], allocator_), allocator_);
        }
        return out;
    }

    // Equal as decoded values compare: numbers by value, texts by content, and lists or
    // maps never (they are distinct objects).
    static bool sameEntry(const rapidjson::Value& a, const rapidjson::Value& b)
    {
        if (a.IsArray() || a.IsObject() || b.IsArray() || b.IsObject())
            return false;
        return a == b;
    }

    void closeRing(rapidjson::Value& ring)
    {
        const rapidjson::SizeType n = ring.Size();
        if (n < 3)
            return;
        const rapidjson::Value& first = ring[0];
        const rapidjson::Value& last = ring[n - 1];
        if (first.IsArray() && last.IsArray() && first.Size() >= 2 && last.Size() >= 2 &&
            sameEntry(first[0], last[0]) && sameEntry(first[1], last[1]))
            return;
        rapidjson::Value copy(first, allocator_);
        ring.PushBack(copy, allocator_);
    }

    double tolerance_;
    rapidjson::Document::AllocatorType& allocator_;
    std::vector<std::uint8_t> keep_;
};

MapGeometry simplifyPassThrough(const MapGeometry& geometry, double tolerance)
{
    const rapidjson::Value& input = *geometry.passThroughJson();

    rapidjson::Document output(rapidjson::kObjectType);
    auto& allocator = output.GetAllocator();
    JsonSimplifier simplifier(tolerance, allocator);
    const rapidjson::Value* coordinates = nullptr;
    for (const auto& member : input.GetObject()) {
        if (std::string_view(member.name.GetString(), member.name.GetStringLength()) == "coordinates")
            coordinates = &member.value;
    }
    rapidjson::Value simplified = simplifier.coordinates(geometry.type(), coordinates);
    // The kept value has no repeated keys; the coordinates keep their place, or come last
    // when the geometry had none.
    for (const auto& member : input.GetObject()) {
        rapidjson::Value name(member.name, allocator);
        if (&member.value == coordinates)
            output.AddMember(name, simplified, allocator);
        else
            output.AddMember(name, rapidjson::Value(member.value, allocator), allocator);
    }
    if (coordinates == nullptr)
        output.AddMember("coordinates", simplified, allocator);
    return MapGeometry::fromJson(output);
}

} // namespace

double viewerTolerance(const std::optional<QString>& crsWkt, std::span<const double> extent)
{
    const QString upper = crsWkt ? crsWkt->toUpper() : QString();
    if (upper.contains(QLatin1StringView("PROJCS")) &&
        (upper.contains(QLatin1StringView("UNIT[\"METER\"")) || upper.contains(QLatin1StringView("UNIT['METER'")) ||
         upper.contains(QLatin1StringView("UNIT[\"METRE\"")) || upper.contains(QLatin1StringView("UTM"))))
        return 2.0;
    constexpr double kUnknownUnits = 1e-5;
    if (extent.size() != 4)
        return kUnknownUnits;
    const double width = std::fabs(extent[2] - extent[0]);
    const double height = std::fabs(extent[3] - extent[1]);
    if (std::isnan(width) || std::isnan(height))
        return kUnknownUnits;
    const double span = width > height ? width : height;
    if (!(span > 0.0) || span > 360.0)
        return kUnknownUnits;
    const double tolerance = span / 450000.0;
    return tolerance < 5e-6 ? 5e-6 : tolerance;
}

double* writeSimplifiedPart(std::span<const double> part, double tolerance, bool ring, double* out)
{
    // Kept per thread: parts are simplified by the million.
    thread_local std::vector<std::uint8_t> keep;
    double* const start = out;
    double* end = out;
    if (!markKept(FlatPositions{part}, tolerance, keep)) {
        end = std::copy(part.begin(), part.end(), out);
    } else {
        // Each position written and the end moved past it only when kept: no branch. A position
        // not kept lands where a later kept one will go (the last is always kept), so all stays
        // within the part's own room.
        for (std::size_t i = 0; i < keep.size(); ++i) {
            end[0] = part[2 * i];
            end[1] = part[2 * i + 1];
            end += 2 * keep[i];
        }
    }
    // A ring of three positions or more whose last differs from its first is closed.
    if (ring && end - start >= 6 && (start[0] != end[-2] || start[1] != end[-1])) {
        end[0] = start[0];
        end[1] = start[1];
        end += 2;
    }
    return end;
}

void appendSimplifiedPart(std::span<const double> part, double tolerance, bool ring, PositionBuffer& out)
{
    const std::size_t before = out.size();
    // Room for every position and a closing one; what is not written goes again.
    out.resize(before + part.size() + 2);
    const double* end = writeSimplifiedPart(part, tolerance, ring, out.data() + before);
    out.resize(std::size_t(end - out.data()));
}

MapGeometry simplifyFlatForViewer(MapGeometry::Type type, std::span<const double> xy,
                                  std::span<const std::uint32_t> partEnds, std::span<const std::uint32_t> polygonEnds,
                                  double tolerance)
{
    if (type != Type::LineString && type != Type::MultiLineString && type != Type::Polygon &&
        type != Type::MultiPolygon)
        return MapGeometry::fromFlat(type, xy, partEnds, polygonEnds);
    const bool rings = type == Type::Polygon || type == Type::MultiPolygon;
    thread_local PositionBuffer out;
    thread_local std::vector<std::uint32_t> outEnds;
    out.clear();
    outEnds.clear();
    if (type == Type::LineString) {
        appendSimplifiedPart(xy, tolerance, false, out);
    } else {
        std::size_t begin = 0;
        for (const std::uint32_t end : partEnds) {
            if (end < begin || 2 * std::size_t(end) > xy.size())
                throw std::invalid_argument("the part ranges do not fit the positions");
            appendSimplifiedPart(xy.subspan(2 * begin, 2 * (end - begin)), tolerance, rings, out);
            outEnds.push_back(static_cast<std::uint32_t>(out.size() / 2));
            begin = end;
        }
    }
    return MapGeometry::fromFlat(type, out, outEnds, polygonEnds);
}

void viewerDouglasPeucker(std::span<const double> xy, double tolerance, std::vector<double>& out)
{
    std::vector<std::uint8_t> keep;
    const bool simplified = markKept(FlatPositions{xy}, tolerance, keep);
    for (std::size_t i = 0; 2 * i + 1 < xy.size(); ++i) {
        if (!simplified || keep[i]) {
            out.push_back(xy[2 * i]);
            out.push_back(xy[2 * i + 1]);
        }
    }
}

MapGeometry simplifyGeometryForViewer(MapGeometry geometry, double tolerance)
{
    switch (geometry.type()) {
    case Type::LineString:
    case Type::MultiLineString:
    case Type::Polygon:
    case Type::MultiPolygon:
        return geometry.hasPassThrough() ? simplifyPassThrough(geometry, tolerance)
                                         : simplifyTyped(geometry, tolerance);
    case Type::Point:
    case Type::MultiPoint:
    case Type::Other:
        break;
    }
    return geometry;
}

MapGeometry simplifyGeometryForViewer(MapGeometry geometry, const std::optional<QString>& crsWkt,
                                      std::span<const double> extent)
{
    return simplifyGeometryForViewer(std::move(geometry), viewerTolerance(crsWkt, extent));
}

} // namespace formloom
