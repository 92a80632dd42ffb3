#include "services/kvx/coordinate_split.h"

#include "core/huge_pages.h"
#include "core/json_reader.h"
#include "core/parallel_for.h"
#include "core/short_decimal.h"
#include "services/display_simplification.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <limits>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

namespace formloom {

namespace {

using Type = MapGeometry::Type;

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

std::size_t skipSpace(std::string_view text, std::size_t i)
{
    while (i < text.size() && isSpace(text[i]))
        ++i;
    return i;
}

// Just past the closing quote of the string that opens at `i`, or npos.
std::size_t stringEnd(std::string_view text, std::size_t i)
{
    for (++i; i < text.size(); ++i) {
        if (text[i] == '\\')
            ++i;
        else if (text[i] == '"')
            return i + 1;
    }
    return std::string_view::npos;
}

// Moves `i` past spaces and then `token`; false when the text does not go on with it.
bool expect(std::string_view text, std::size_t& i, std::string_view token)
{
    i = skipSpace(text, i);
    if (text.substr(i, token.size()) != token)
        return false;
    i += token.size();
    return true;
}

// The geometry's list levels, as the reader nests them.
int levelsOf(Type type)
{
    switch (type) {
    case Type::MultiPoint:
    case Type::LineString:
        return 2;
    case Type::MultiLineString:
    case Type::Polygon:
        return 3;
    case Type::MultiPolygon:
        return 4;
    default:
        return 0;
    }
}

struct Located {
    std::size_t open = 0;
    Type type = Type::Other;
};

// The "coordinates" list of the feature's "geometry" object, when the object starts with
// "type" and its name, then "coordinates".
std::optional<Located> locateCoordinates(std::string_view text)
{
    if (text.empty() || text[0] != '{')
        return std::nullopt;
    int depth = 0;
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (c == '"') {
            const std::size_t end = stringEnd(text, i);
            if (end == std::string_view::npos)
                return std::nullopt;
            if (depth == 1 && text.substr(i, end - i) == "\"geometry\"") {
                std::size_t j = end;
                if (!expect(text, j, ":") || !expect(text, j, "{") || !expect(text, j, "\"type\"") ||
                    !expect(text, j, ":") || !expect(text, j, "\""))
                    return std::nullopt;
                const std::size_t nameEnd = text.find('"', j);
                if (nameEnd == std::string_view::npos)
                    return std::nullopt;
                const std::string_view name = text.substr(j, nameEnd - j);
                Located located;
                for (int t = 0; t < int(Type::Other); ++t) {
                    if (name == MapGeometry::typeName(Type(t)))
                        located.type = Type(t);
                }
                j = nameEnd + 1;
                if (levelsOf(located.type) == 0 || !expect(text, j, ",") || !expect(text, j, "\"coordinates\"") ||
                    !expect(text, j, ":") || !expect(text, j, "["))
                    return std::nullopt;
                located.open = j - 1;
                return located;
            }
            i = end;
            continue;
        }
        if (c == '{' || c == '[') {
            ++depth;
        } else if (c == '}' || c == ']') {
            if (--depth <= 0)
                return std::nullopt;
        }
        ++i;
    }
    return std::nullopt;
}

// The first opening of a position in [from, limit): a bracket directly followed (but for
// spaces) by a number, after a comma or an opening bracket. npos when there is none.
std::size_t findCut(std::string_view text, std::size_t from, std::size_t limit)
{
    while (from < limit) {
        const void* found = std::memchr(text.data() + from, '[', limit - from);
        if (found == nullptr)
            return std::string_view::npos;
        const std::size_t at = std::size_t(static_cast<const char*>(found) - text.data());
        const std::size_t next = skipSpace(text, at + 1);
        if (next < text.size() && (text[next] == '-' || isDigit(text[next]))) {
            std::size_t before = at;
            while (before > 0 && isSpace(text[before - 1]))
                --before;
            if (before > 0 && (text[before - 1] == ',' || text[before - 1] == '['))
                return at;
        }
        from = at + 1;
    }
    return std::string_view::npos;
}

// What one chunk of the list gives.
struct ChunkRead {
    bool ok = false;
    // The list's closing bracket lies in the chunk, at `close`.
    bool closed = false;
    std::size_t close = 0;
    // Where the chunk ends when the list goes on: the nesting depth, and whether a value is due.
    int depth = 0;
    bool valueDue = false;
    // By positions and part ends of the chunk.
    CoordinateScratch arrays;
};

// The end of the JSON number that starts at `i`, or npos when it is not one; `fraction` tells
// whether it has a fraction or an exponent.
std::size_t numberEnd(std::string_view text, std::size_t i, bool& fraction)
{
    const std::size_t n = text.size();
    fraction = false;
    if (text[i] == '-')
        ++i;
    if (i >= n)
        return std::string_view::npos;
    if (text[i] == '0') {
        ++i;
    } else if (isDigit(text[i])) {
        while (i < n && isDigit(text[i]))
            ++i;
    } else {
        return std::string_view::npos;
    }
    if (i < n && text[i] == '.') {
        fraction = true;
        if (++i >= n || !isDigit(text[i]))
            return std::string_view::npos;
        while (i < n && isDigit(text[i]))
            ++i;
    }
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        fraction = true;
        if (++i < n && (text[i] == '+' || text[i] == '-'))
            ++i;
        if (i >= n || !isDigit(text[i]))
            return std::string_view::npos;
        while (i < n && isDigit(text[i]))
            ++i;
    }
    return i;
}

// The number as the reader takes an ordinate: exactly held by a double, or nothing. One with
// a fraction or an exponent is a double as convertJsonNumber reads it.
std::optional<double> ordinate(std::string_view text, bool fraction)
{
    if (fraction) {
        double value = 0.0;
        const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
        if (result.ec == std::errc() && result.ptr == text.data() + text.size())
            return value;
    }
    const JsonNumber number = convertJsonNumber(text);
    constexpr std::int64_t kExact = std::int64_t(1) << 53;
    switch (number.kind) {
    case JsonNumber::Kind::Double:
        return number.real;
    case JsonNumber::Kind::Int64:
        if (number.int64 < -kExact || number.int64 > kExact)
            return std::nullopt;
        return static_cast<double>(number.int64);
    case JsonNumber::Kind::Uint64:
        if (number.uint64 > std::uint64_t(kExact))
            return std::nullopt;
        return static_cast<double>(number.uint64);
    default:
        return std::nullopt;
    }
}

// Reads [begin, end) of the list, starting at `depth` with a value due, for a geometry of
// `levels` list levels.
void readChunk(std::string_view text, std::size_t begin, std::size_t end, int depth, int levels, ChunkRead& out)
{
    enum class Due { Value, ValueOrClose, CommaOrClose };
    Due due = Due::Value;
    int numbers = 0;
    std::vector<double>& xy = out.arrays.xy;
    std::vector<std::uint32_t>& partEnds = out.arrays.partEnds;
    std::vector<std::uint32_t>& polygonEnds = out.arrays.polygonEnds;
    xy.clear();
    partEnds.clear();
    polygonEnds.clear();
    xy.reserve((end - begin) / 16);
    for (std::size_t i = begin; i < end;) {
        const char c = text[i];
        if (isSpace(c)) {
            ++i;
        } else if (c == '[') {
            if (due == Due::CommaOrClose || depth >= levels)
                return;
            // A position written tight, "[x,y]", of plain decimals, read at once: it leaves the
            // reading as the steps below would.
            if (depth == levels - 1) {
                const char* const last = text.data() + text.size();
                double x = 0.0, y = 0.0;
                const char* p = readShortDecimal(text.data() + i + 1, last, x);
                if (p != nullptr && p < last && *p == ',')
                    p = readShortDecimal(p + 1, last, y);
                else
                    p = nullptr;
                if (p != nullptr && p < last && *p == ']') {
                    xy.push_back(x);
                    xy.push_back(y);
                    numbers = 2;
                    due = Due::CommaOrClose;
                    i = std::size_t(p + 1 - text.data());
                    continue;
                }
            }
            if (++depth == levels)
                numbers = 0;
            due = Due::ValueOrClose;
            ++i;
        } else if (c == ']') {
            if (due == Due::Value || (depth == levels && numbers != 2))
                return;
            const int level = depth--;
            if (levels >= 3 && level == levels - 1)
                partEnds.push_back(static_cast<std::uint32_t>(xy.size() / 2));
            else if (levels == 4 && level == 2)
                polygonEnds.push_back(static_cast<std::uint32_t>(partEnds.size()));
            due = Due::CommaOrClose;
            if (depth == 0) {
                out.closed = true;
                out.close = i;
                out.ok = true;
                return;
            }
            ++i;
        } else if (c == ',') {
            if (due != Due::CommaOrClose)
                return;
            due = Due::Value;
            ++i;
        } else {
            if (due == Due::CommaOrClose || depth != levels || numbers == 2)
                return;
            // Ordinates come as plain decimals almost always; those read at once, to the same
            // double and the same end as below.
            double decimal = 0.0;
            if (const char* after = readShortDecimal(text.data() + i, text.data() + text.size(), decimal)) {
                xy.push_back(decimal);
                ++numbers;
                due = Due::CommaOrClose;
                i = std::size_t(after - text.data());
                continue;
            }
            bool fraction = false;
            const std::size_t after = numberEnd(text, i, fraction);
            if (after == std::string_view::npos)
                return;
            const std::optional<double> value = ordinate(text.substr(i, after - i), fraction);
            if (!value)
                return;
            xy.push_back(*value);
            ++numbers;
            due = Due::CommaOrClose;
            i = after;
        }
    }
    out.depth = depth;
    out.valueDue = due != Due::CommaOrClose;
    out.ok = true;
}

} // namespace

std::optional<SplitCoordinates> readCoordinates(std::string_view feature, std::optional<double> tolerance,
                                                CoordinateScratch& scratch)
{
    const std::optional<Located> located = locateCoordinates(feature);
    if (!located)
        return std::nullopt;
    ChunkRead chunk;
    std::swap(chunk.arrays, scratch);
    readChunk(feature, located->open, feature.size(), 0, levelsOf(located->type), chunk);
    std::swap(chunk.arrays, scratch);
    if (!chunk.ok || !chunk.closed)
        return std::nullopt;
    SplitCoordinates result;
    result.open = located->open;
    result.close = chunk.close;
    result.type = located->type;
    result.geometry = tolerance ? simplifyFlatForViewer(located->type, scratch.xy, scratch.partEnds,
                                                        scratch.polygonEnds, *tolerance)
                                : MapGeometry::fromFlat(located->type, scratch.xy, scratch.partEnds,
                                                        scratch.polygonEnds);
    return result;
}

// A chunk cut from a feature's text as it arrived: its text, where it arrived, until it is read.
struct ArrivingCoordinates::Chunk {
    std::size_t begin = 0;
    int depth = 0;
    int levels = 0;
    std::string_view text;
    std::mutex mutex;
    bool read = false;
    ChunkRead result;

    // Reads the chunk, unless a thread has already; one that is reading it is waited for.
    void readOnce()
    {
        const std::lock_guard lock(mutex);
        if (read)
            return;
        readChunk(text, 0, text.size(), depth, levels, result);
        result.close += begin;
        text = {};
        read = true;
    }
};

ArrivingCoordinates::ArrivingCoordinates(std::size_t chunkText) : chunkText_(std::max<std::size_t>(chunkText, 1)) {}

ArrivingCoordinates::~ArrivingCoordinates()
{
    // The chunks not read yet are read by no one from here on, and those being read are
    // waited for: the text arrived may go once this returns.
    for (const std::shared_ptr<Chunk>& chunk : chunks_) {
        const std::lock_guard lock(chunk->mutex);
        chunk->read = true;
        chunk->text = {};
        chunk->result = ChunkRead();
    }
}

std::vector<std::function<void()>> ArrivingCoordinates::arrive(std::string_view arrived)
{
    std::vector<std::function<void()>> reads;
    if (stopped_)
        return reads;
    if (!located_) {
        // The start of the text may end inside what locating reads: it is tried again once
        // the text has doubled, which bounds the scans by twice the text.
        if (arrived.size() < locateAt_)
            return reads;
        const std::optional<Located> located = locateCoordinates(arrived);
        if (!located) {
            locateAt_ = 2 * arrived.size() + 1;
            return reads;
        }
        located_ = true;
        open_ = located->open;
        type_ = located->type;
        next_ = open_;
    }
    // A chunk is cut once a chunk's text has arrived past its least size, where positions open
    // every few bytes; a cut not found in a few pages of text means no list of positions to
    // read ahead (at the end of what arrived, an opening may still lack its number).
    constexpr std::size_t kTextWithoutCut = 4096;
    while (arrived.size() >= next_ + 2 * chunkText_) {
        const std::size_t cut = findCut(arrived, next_ + chunkText_, arrived.size());
        if (cut == std::string_view::npos) {
            stopped_ = arrived.size() - (next_ + chunkText_) >= kTextWithoutCut;
            break;
        }
        auto chunk = std::make_shared<Chunk>();
        chunk->begin = next_;
        chunk->levels = levelsOf(type_);
        chunk->depth = chunks_.empty() ? 0 : chunk->levels - 1;
        chunk->text = arrived.substr(next_, cut - next_);
        chunks_.push_back(chunk);
        reads.emplace_back([chunk] { chunk->readOnce(); });
        next_ = cut;
    }
    return reads;
}

void ArrivingCoordinates::readAll()
{
    for (const std::shared_ptr<Chunk>& chunk : chunks_)
        chunk->readOnce();
}

std::optional<SplitCoordinates> readCoordinatesInParallel(std::string_view feature, std::optional<double> tolerance,
                                                          const LoopRunner& loop, std::size_t chunkText,
                                                          ArrivingCoordinates* arriving)
{
    const std::optional<Located> located = locateCoordinates(feature);
    if (!located)
        return std::nullopt;
    const int levels = levelsOf(located->type);

    // The chunks read as the text arrived, then chunks of about `chunkText` bytes of the rest,
    // each from the opening of a position on.
    std::vector<std::shared_ptr<ArrivingCoordinates::Chunk>> early;
    std::size_t rest = located->open;
    if (arriving != nullptr && arriving->located_ && arriving->open_ == located->open &&
        arriving->type_ == located->type && !arriving->chunks_.empty()) {
        // Shared, not taken: the arriving text's end still stops every chunk not yet read.
        early = arriving->chunks_;
        rest = arriving->next_;
    }
    std::vector<std::size_t> starts{rest};
    const std::size_t span = feature.size() - rest;
    const std::size_t wanted = std::clamp<std::size_t>(span / std::max<std::size_t>(chunkText, 1), 1, 4096);
    for (std::size_t k = 1; k < wanted; ++k) {
        const std::size_t from = std::max(starts.back() + 1, rest + span * k / wanted);
        const std::size_t limit = rest + span * (k + 1) / wanted;
        if (from >= limit)
            continue;
        const std::size_t cut = findCut(feature, from, limit);
        if (cut != std::string_view::npos)
            starts.push_back(cut);
    }
    std::vector<ChunkRead> chunks(early.size() + starts.size());
    loop(chunks.size(), [&](std::size_t k) {
        if (k < early.size()) {
            early[k]->readOnce();
            chunks[k] = std::move(early[k]->result);
            return;
        }
        const std::size_t j = k - early.size();
        const std::size_t end = j + 1 < starts.size() ? starts[j + 1] : feature.size();
        readChunk(feature, starts[j], end, k == 0 ? 0 : levels - 1, levels, chunks[k]);
    });
    early = {};

    // Joined in order: every chunk before the one that closes the list ends where the next
    // one was read from, at a position's opening with a value due; chunks after it lie beyond
    // the list and are dropped.
    std::size_t used = 0;
    for (;; ++used) {
        if (used == chunks.size() || !chunks[used].ok)
            return std::nullopt;
        if (chunks[used].closed)
            break;
        if (chunks[used].depth != levels - 1 || !chunks[used].valueDue)
            return std::nullopt;
    }
    chunks.resize(used + 1);

    std::vector<std::size_t> positionsBefore(chunks.size() + 1, 0);
    std::vector<std::uint32_t> partEnds;
    std::vector<std::uint32_t> polygonEnds;
    for (std::size_t k = 0; k < chunks.size(); ++k) {
        const ChunkRead& chunk = chunks[k];
        const std::size_t partsBefore = partEnds.size();
        for (const std::uint32_t end : chunk.arrays.partEnds)
            partEnds.push_back(static_cast<std::uint32_t>(positionsBefore[k] + end));
        for (const std::uint32_t end : chunk.arrays.polygonEnds)
            polygonEnds.push_back(static_cast<std::uint32_t>(partsBefore + end));
        positionsBefore[k + 1] = positionsBefore[k] + chunk.arrays.xy.size() / 2;
    }
    const std::size_t positions = positionsBefore.back();
    if (positions > std::size_t(std::numeric_limits<std::uint32_t>::max()))
        return std::nullopt;

    SplitCoordinates result;
    result.open = located->open;
    result.close = chunks.back().close;
    result.type = located->type;
    const Type type = located->type;
    const bool simplified = tolerance && type != Type::MultiPoint;
    if (!simplified) {
        std::vector<std::span<const double>> pieces;
        for (const ChunkRead& chunk : chunks)
            pieces.emplace_back(chunk.arrays.xy);
        result.geometry = MapGeometry::fromFlatPieces(type, pieces, partEnds, polygonEnds);
        return result;
    }
    // The positions of [begin, end), straight from their chunk when one holds them all, else
    // joined into `scratch`.
    const auto positionsOf = [&](std::size_t begin, std::size_t end, std::vector<double>& scratch) {
        if (begin == end)
            return std::span<const double>();
        const std::size_t k =
            std::size_t(std::upper_bound(positionsBefore.begin(), positionsBefore.end(), begin) -
                        positionsBefore.begin()) - 1;
        if (end <= positionsBefore[k + 1]) {
            return std::span<const double>(chunks[k].arrays.xy).subspan(2 * (begin - positionsBefore[k]),
                                                                  2 * (end - begin));
        }
        scratch.clear();
        for (std::size_t c = k; c < chunks.size() && positionsBefore[c] < end; ++c) {
            const std::size_t from = std::max(begin, positionsBefore[c]) - positionsBefore[c];
            const std::size_t to = std::min(end, positionsBefore[c + 1]) - positionsBefore[c];
            scratch.insert(scratch.end(), chunks[c].arrays.xy.begin() + std::ptrdiff_t(2 * from),
                           chunks[c].arrays.xy.begin() + std::ptrdiff_t(2 * to));
        }
        return std::span<const double>(scratch);
    };
    if (type == Type::LineString) {
        std::vector<double> joined;
        result.geometry = simplifyFlatForViewer(type, positionsOf(0, positions, joined), {}, {}, *tolerance);
        return result;
    }

    // Groups of consecutive parts of about equal positions, simplified side by side.
    const bool rings = type == Type::Polygon || type == Type::MultiPolygon;
    const std::size_t groupPositions = std::max<std::size_t>(positions / 64, 4096);
    const std::vector<std::size_t> partGroups = groupStarts(
        0, partEnds.size(), [&](std::size_t p) { return std::size_t(p == 0 ? 0 : partEnds[p - 1]); }, groupPositions);
    // The kept positions of all groups in one room, in huge pages: each group writes from where
    // its parts would start with all their positions and a closing one each, so no group's
    // writes reach the next one's.
    PositionBuffer kept(2 * (positions + partEnds.size()));
    adviseHugePages(kept.data(), kept.size() * sizeof(double));
    struct Group {
        double* begin = nullptr;
        double* end = nullptr;
        std::vector<std::uint32_t> ends;
    };
    std::vector<Group> groups(partGroups.size() - 1);
    loop(groups.size(), [&](std::size_t g) {
        std::vector<double> scratch;
        const std::size_t firstPart = partGroups[g];
        const std::size_t firstPosition = firstPart == 0 ? 0 : partEnds[firstPart - 1];
        Group& group = groups[g];
        group.begin = group.end = kept.data() + 2 * (firstPosition + firstPart);
        for (std::size_t p = firstPart; p < partGroups[g + 1]; ++p) {
            const std::size_t begin = p == 0 ? 0 : partEnds[p - 1];
            group.end = writeSimplifiedPart(positionsOf(begin, partEnds[p], scratch), *tolerance, rings, group.end);
            group.ends.push_back(static_cast<std::uint32_t>((group.end - group.begin) / 2));
        }
    });
    chunks = {};
    std::vector<std::span<const double>> pieces;
    std::vector<std::uint32_t> keptEnds;
    keptEnds.reserve(partEnds.size());
    std::size_t keptPositions = 0;
    for (const Group& group : groups) {
        pieces.emplace_back(group.begin, group.end);
        for (const std::uint32_t end : group.ends)
            keptEnds.push_back(static_cast<std::uint32_t>(keptPositions + end));
        keptPositions += std::size_t(group.end - group.begin) / 2;
    }
    result.geometry = MapGeometry::fromFlatPieces(type, pieces, keptEnds, polygonEnds);
    return result;
}

} // namespace formloom
