/*
 * Reads a geometry's JSON into a typed flat form and builds the 16-byte handle that holds it,
 * either a lone point inline or a reference-counted block. fromJson runs typeFromText and
 * MapGeometryReader to fill a TypedShape, checks whether the value is plain, and keeps a decoded
 * copy (PassThrough) when it is not plain or the typed form is inexact. The other factories and
 * fromJson all end in make or fromFilledFlat, which call validate before newBlock places the
 * counts, coordinates and ends in one block, carved from a Pool chunk when one is given. Copies
 * share the block through its atomic count, and the last release frees the kept copy and returns
 * the block's memory to its chunk or the heap. toJson writes the kept value as it is, or else the
 * type and coordinates, spreading large lists of parts across threads.
 */
#include "models/map_geometry.h"

#include "core/decoded_json.h"
#include "core/huge_pages.h"
#include "core/json_reader.h"
#include "core/parallel_for.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>

namespace formloom {

namespace {

// The order matches Type, so index i is the enumerator of value i: typeFromText casts the index
// and typeName indexes back, with Other past the end.
constexpr std::string_view kTypeNames[] = {"Point",           "MultiPoint", "LineString",
                                           "MultiLineString", "Polygon",    "MultiPolygon"};

MapGeometry::Type typeFromText(const rapidjson::Value* value)
{
    // A missing or non-string type is Other, as is any text not matched exactly, such as "point".
    if (value == nullptr || !value->IsString())
        return MapGeometry::Type::Other;
    const std::string_view text(value->GetString(), value->GetStringLength());
    for (std::size_t i = 0; i < std::size(kTypeNames); ++i) {
        if (text == kTypeNames[i])
            return static_cast<MapGeometry::Type>(i);
    }
    return MapGeometry::Type::Other;
}

// A number that the typed form stores without changing its value. An integer beyond the
// 64-bit range decodes to a double, as it is written back, so it is that double.
bool fitsDoubleExactly(const rapidjson::Value& number)
{
    // A value already decoded as a double is the stored value itself.
    if (number.IsDouble())
        return true;
    if (!number.IsInt64())
        return number.IsUint64();
    // Every integer within ±2^53 is exactly a double; 2^53 + 1 would round to 2^53 and so counts
    // as inexact.
    constexpr std::int64_t kLimit = std::int64_t(1) << 53;
    const std::int64_t value = number.GetInt64();
    return value >= -kLimit && value <= kLimit;
}

// About the pool bytes a copy of the value takes.
std::size_t treeBytes(const rapidjson::Value& value)
{
    // Counts one node per value plus string bytes with their terminator, counting object names as
    // values; the total only sizes the kept copy's first pool block.
    std::size_t bytes = sizeof(rapidjson::Value);
    if (value.IsString()) {
        bytes += value.GetStringLength() + 1;
    } else if (value.IsArray()) {
        for (const auto& element : value.GetArray())
            bytes += treeBytes(element);
    } else if (value.IsObject()) {
        for (const auto& member : value.GetObject())
            bytes += treeBytes(member.name) + treeBytes(member.value);
    }
    return bytes;
}

} // namespace

// The typed form of a geometry read from its JSON value, and whether that form reproduces
// the value exactly.
struct TypedShape {
    // Cleared at any content the typed form drops or changes, after which fromJson keeps a copy of
    // the value.
    bool exact = true;
    // Set only for a Point with a valid position, or a MultiPoint or LineString whose coordinates
    // are a list; otherwise the shape has no part ends and partCount is zero.
    bool singlePart = false;
    std::vector<double> xy;
    std::vector<std::uint32_t> partEnds;
    std::vector<std::uint32_t> polygonEnds;
};

// Walks the coordinates the way the type dictates, appending positions and ends to the shape, and
// clears exact rather than failing on any entry of the wrong shape.
class MapGeometryReader {
public:
    explicit MapGeometryReader(TypedShape& shape) : g_(shape) {}

    void read(MapGeometry::Type type, const rapidjson::Value* coordinates)
    {
        switch (type) {
        case MapGeometry::Type::Point:
            // A Point whose position is invalid leaves no positions and singlePart false, so it is
            // stored boxed rather than inline.
            if (coordinates != nullptr && addPosition(*coordinates))
                g_.singlePart = true;
            else
                g_.exact = false;
            return;
        case MapGeometry::Type::MultiPoint:
        case MapGeometry::Type::LineString:
            if (!isList(coordinates))
                return;
            // The list size is an upper bound, since invalid entries are skipped.
            reserve(coordinates->Size());
            addPositions(*coordinates);
            g_.singlePart = true;
            return;
        case MapGeometry::Type::MultiLineString:
        case MapGeometry::Type::Polygon:
            if (!isList(coordinates))
                return;
            reserve(countNested(*coordinates, 1));
            g_.partEnds.reserve(coordinates->Size());
            addParts(*coordinates);
            return;
        case MapGeometry::Type::MultiPolygon: {
            if (!isList(coordinates))
                return;
            reserve(countNested(*coordinates, 2));
            g_.polygonEnds.reserve(coordinates->Size());
            for (const auto& polygon : coordinates->GetArray()) {
                if (polygon.IsArray())
                    addParts(polygon);
                else
                    g_.exact = false;
                // A polygon's end is the ring count so far, so a non-list polygon is an empty one:
                // [[ring], 5] gives polygonEnds [1, 1].
                g_.polygonEnds.push_back(static_cast<std::uint32_t>(g_.partEnds.size()));
            }
            return;
        }
        // The coordinates of an unknown type are not read at all, leaving no positions.
        case MapGeometry::Type::Other:
            g_.exact = false;
            return;
        }
    }

private:
    bool isList(const rapidjson::Value* value)
    {
        // On failure it clears exact itself, so callers simply return.
        if (value != nullptr && value->IsArray())
            return true;
        g_.exact = false;
        return false;
    }

    // Number of entries `depth` list levels below `list`, counting only lists.
    static std::size_t countNested(const rapidjson::Value& list, int depth)
    {
        std::size_t total = 0;
        for (const auto& entry : list.GetArray()) {
            if (!entry.IsArray())
                continue;
            // For example, [[a, b], [c], 7] at depth 1 counts 3; entries that are not lists count
            // nothing.
            total += depth == 1 ? entry.Size() : countNested(entry, depth - 1);
        }
        return total;
    }

    void reserve(std::size_t positions)
    {
        // Part ends are 32-bit; no text that fits in memory holds more positions.
        if (positions > std::numeric_limits<std::uint32_t>::max())
            throw std::length_error("geometry holds too many positions");
        // Two doubles per position; the check above keeps the later uint32 ends and counts in
        // range.
        g_.xy.reserve(2 * positions);
    }

    bool addPosition(const rapidjson::Value& entry)
    {
        // Skips anything that is not a list starting with two numbers; no position is added.
        if (!entry.IsArray() || entry.Size() < 2 || !entry[0].IsNumber() || !entry[1].IsNumber()) {
            g_.exact = false;
            return false;
        }
        // [1, 2, 3] stores (1, 2) but marks the shape inexact, so the third ordinate survives in
        // the kept value.
        if (entry.Size() != 2 || !fitsDoubleExactly(entry[0]) || !fitsDoubleExactly(entry[1]))
            g_.exact = false;
        g_.xy.push_back(entry[0].GetDouble());
        g_.xy.push_back(entry[1].GetDouble());
        return true;
    }

    void addPositions(const rapidjson::Value& list)
    {
        for (const auto& entry : list.GetArray())
            addPosition(entry);
    }

    void addParts(const rapidjson::Value& list)
    {
        for (const auto& part : list.GetArray()) {
            if (part.IsArray())
                addPositions(part);
            else
                g_.exact = false;
            // An end is pushed for every entry, even a non-list one, so parts stay one per JSON
            // entry: [[p, p], "x", [p]] gives ends [2, 2, 3].
            g_.partEnds.push_back(static_cast<std::uint32_t>(g_.xy.size() / 2));
        }
    }

    TypedShape& g_;
};

// A decoded copy of the value read, in a memory pool of its own sized to it.
struct MapGeometry::PassThrough {
    // The first block is clamped to between 256 bytes and 64 KiB. The allocator is declared before
    // value, and members initialize in declaration order, so it exists when decodedCopy allocates
    // from it.
    explicit PassThrough(const rapidjson::Value& source)
        : allocator(std::clamp<std::size_t>(treeBytes(source), 256, 64 * 1024)), value(decodedCopy(source, allocator))
    {}

    rapidjson::MemoryPoolAllocator<> allocator;
    rapidjson::Value value;
};

// An inline point is just its bits; a boxed one gains a holder, and a relaxed increment is enough
// because the source already holds a reference.
MapGeometry::MapGeometry(const MapGeometry& other) noexcept : storage_(other.storage_)
{
    if (!isInline() && storage_.boxed.block != nullptr)
        storage_.boxed.block->refs.fetch_add(1, std::memory_order_relaxed);
}

MapGeometry& MapGeometry::operator=(const MapGeometry& other) noexcept
{
    if (this != &other) {
        // Copying first raises the count, so releasing the old content afterwards cannot free a
        // block that other shares.
        MapGeometry copy(other);
        *this = std::move(copy);
    }
    return *this;
}

MapGeometry::MapGeometry(MapGeometry&& other) noexcept : storage_(other.storage_)
{
    // The moved-from geometry becomes an empty Other with no block, so its destructor releases
    // nothing.
    other.box(nullptr, Type::Other, false);
}

MapGeometry& MapGeometry::operator=(MapGeometry&& other) noexcept
{
    if (this != &other) {
        // The self check keeps this from releasing the very block it is about to take.
        release();
        storage_ = other.storage_;
        other.box(nullptr, Type::Other, false);
    }
    return *this;
}

MapGeometry::~MapGeometry()
{
    release();
}

bool MapGeometry::looksLikeTag(double y)
{
    std::uint64_t word;
    // memcpy reads the bits of the double without type punning.
    std::memcpy(&word, &y, sizeof word);
    // A y whose upper 32 bits equal the mark would read as a boxed tag, so such a point must take
    // a block.
    return (word & kMarkBits) == kBoxMark;
}

void MapGeometry::box(Block* block, Type type, bool singlePart)
{
    storage_.boxed.block = block;
    // The upper 32 bits are the mark, the low byte the type and bit 8 the single-part flag: a
    // multi-part Polygon (4) is 0x7FF1B0C5'00000004.
    storage_.boxed.tag = kBoxMark | std::uint64_t(type) | (singlePart ? kSinglePartBit : 0);
}

void MapGeometry::release() noexcept
{
    // Inline and empty geometries own nothing.
    if (isInline() || storage_.boxed.block == nullptr)
        return;
    Block* b = storage_.boxed.block;
    storage_.boxed.block = nullptr;
    // Only the holder that drops the count to zero frees; acq_rel makes the other holders' earlier
    // accesses happen before the free.
    if (b->refs.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    delete b->passThrough;
    // Read before the Block is destroyed, since the pooled choice decides where its memory goes.
    void* const pooled = b->pooled;
    b->~Block();
    if (pooled != nullptr)
        Pool::release(pooled);
    else
        ::operator delete(static_cast<void*>(b));
}

struct MapGeometry::Pool::Chunk {
    // Starts at one for the pool itself; each block carved from the chunk adds one.
    std::atomic<std::size_t> refs{1};
    // The chunk header sits at the start of its own mapping, so the mapping is copied out before
    // unmapping.
    PageMapping mapping;
};

namespace {

// The pool's blocks, and the largest room it gives: a larger geometry is fresh memory of the
// system's on its own, advised for huge pages.
constexpr std::size_t kPoolChunk = std::size_t(16) << 20;
constexpr std::size_t kLargestPooled = std::size_t(1) << 20;
constexpr std::size_t kPoolAlignment = 16;

} // namespace

MapGeometry::Pool::~Pool()
{
    if (chunk_ == nullptr)
        return;
    // The room past the last block is never used now: the memory of the huge page it ends in
    // is given back, rather than held as long as the geometries.
    releasePages(reinterpret_cast<char*>(chunk_) + used_, chunk_->mapping.size - used_);
    release(chunk_);
}

void* MapGeometry::Pool::allocate(std::size_t bytes, void*& chunk)
{
    // Rounds up to 16 bytes, so a request of 40 becomes 48.
    bytes = (bytes + kPoolAlignment - 1) & ~(kPoolAlignment - 1);
    if (bytes > kLargestPooled)
        return nullptr;
    // When the request does not fit, the current chunk is left to its blocks (the pool's reference
    // is dropped) and a fresh 16 MiB one is mapped.
    if (chunk_ == nullptr || bytes > chunk_->mapping.size - used_) {
        if (chunk_ != nullptr)
            release(chunk_);
        chunk_ = nullptr;
        const PageMapping mapping = mapHugePageAligned(kPoolChunk);
        // With no memory, chunk_ stays null, so the next call tries again, and newBlock falls back
        // to the heap.
        if (mapping.data == nullptr)
            return nullptr;
        chunk_ = new (mapping.data) Chunk{{1}, mapping};
        // The first block starts just past the header, rounded up to 16 bytes.
        used_ = (sizeof(Chunk) + kPoolAlignment - 1) & ~(kPoolAlignment - 1);
    }
    // Each block holds its chunk, and the block's release gives that reference back.
    chunk_->refs.fetch_add(1, std::memory_order_relaxed);
    chunk = chunk_;
    void* const room = reinterpret_cast<char*>(chunk_) + used_;
    used_ += bytes;
    return room;
}

void MapGeometry::Pool::release(void* chunk) noexcept
{
    auto* const c = static_cast<Chunk*>(chunk);
    // The last reference unmaps the whole chunk, header included.
    if (c->refs.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    const PageMapping mapping = c->mapping;
    c->~Chunk();
    unmapPages(mapping);
}

void MapGeometry::validate(Type type, bool singlePart, std::size_t values, std::span<const std::uint32_t> partEnds,
                           std::span<const std::uint32_t> polygonEnds)
{
    if (values % 2 != 0)
        throw std::invalid_argument("geometry coordinates must come in x, y pairs");
    if (values / 2 > std::numeric_limits<std::uint32_t>::max())
        throw std::invalid_argument("geometry holds too many positions");
    if (singlePart)
        return;
    if (partEnds.size() + polygonEnds.size() > std::numeric_limits<std::uint32_t>::max())
        throw std::invalid_argument("geometry holds too many parts");
    // Ends must not decrease and the last must equal the total; an empty list needs a total of
    // zero. For 5 positions, [2, 2, 5] passes while [3, 2, 5] and [2, 4] throw.
    auto checkEnds = [](std::span<const std::uint32_t> ends, std::size_t total, const char* what) {
        std::uint32_t previous = 0;
        for (std::uint32_t end : ends) {
            if (end < previous)
                throw std::invalid_argument(what);
            previous = end;
        }
        if (previous != total)
            throw std::invalid_argument(what);
    };
    checkEnds(partEnds, values / 2, "geometry part ends must ascend to the position count");
    // Polygon ends are checked for MultiPolygon alone, since make and fromFilledFlat clear them
    // for the other types.
    if (type == Type::MultiPolygon)
        checkEnds(polygonEnds, partEnds.size(), "geometry polygon ends must ascend to the ring count");
}

MapGeometry MapGeometry::make(Type type, bool singlePart, std::span<const double> xy,
                              std::span<const std::uint32_t> partEnds, std::span<const std::uint32_t> polygonEnds,
                              PassThrough* passThrough)
{
    const std::span<const double> pieces[1] = {xy};
    return make(type, singlePart, pieces, partEnds, polygonEnds, passThrough);
}

MapGeometry MapGeometry::make(Type type, bool singlePart, std::span<const std::span<const double>> xyPieces,
                              std::span<const std::uint32_t> partEnds, std::span<const std::uint32_t> polygonEnds,
                              PassThrough* passThrough)
{
    // Taking ownership at once frees the kept value if validate throws.
    std::unique_ptr<PassThrough> kept(passThrough);
    if (type != Type::MultiPolygon)
        polygonEnds = {};
    if (singlePart) {
        partEnds = {};
        polygonEnds = {};
    }
    std::size_t values = 0;
    for (const std::span<const double> piece : xyPieces)
        values += piece.size();
    validate(type, singlePart, values, partEnds, polygonEnds);
    MapGeometry g;
    // Only a valid lone point with no kept value and a y that cannot pass for a tag is stored
    // inline.
    if (type == Type::Point && singlePart && values == 2 && kept == nullptr) {
        double xy[2];
        double* to = xy;
        for (const std::span<const double> piece : xyPieces)
            to = std::copy(piece.begin(), piece.end(), to);
        if (!looksLikeTag(xy[1])) {
            g.storage_.point[0] = xy[0];
            g.storage_.point[1] = xy[1];
            return g;
        }
    }
    g.box(nullptr, type, singlePart);
    // With nothing to store there is no block, as for a LineString read from an empty list.
    if (values == 0 && partEnds.empty() && polygonEnds.empty() && kept == nullptr)
        return g;
    // Ownership of the kept value passes to the block.
    Block* b = newBlock(values, partEnds, polygonEnds, kept.release());
    double* to = b->xy();
    // The pieces are laid end to end in order.
    for (const std::span<const double> piece : xyPieces) {
        if (!piece.empty())
            std::memcpy(to, piece.data(), piece.size_bytes());
        to += piece.size();
    }
    g.box(b, type, singlePart);
    return g;
}

MapGeometry::Block* MapGeometry::newBlock(std::size_t values, std::span<const std::uint32_t> partEnds,
                                          std::span<const std::uint32_t> polygonEnds, PassThrough* passThrough,
                                          Pool* pool)
{
    const std::size_t ends = partEnds.size() + polygonEnds.size();
    // The header, then the doubles, then the uint32 ends: a Polygon of 5 positions and 2 rings
    // takes sizeof(Block) + 80 + 8 bytes. The static_assert keeps the doubles aligned after the
    // header.
    const std::size_t bytes = sizeof(Block) + values * sizeof(double) + ends * sizeof(std::uint32_t);
    void* chunk = nullptr;
    // The pool returns nullptr for more than 1 MiB or when the system gives no memory, and the
    // heap is used instead.
    void* memory = pool != nullptr ? pool->allocate(bytes, chunk) : nullptr;
    if (memory == nullptr) {
        memory = ::operator new(bytes);
        // A large block is fresh memory of the system's: in huge pages it takes a few faults.
        adviseHugePages(memory, bytes);
    }
    Block* b = new (memory) Block;
    b->pooled = chunk;
    // Validation has already kept this count within uint32.
    b->positions = static_cast<std::uint32_t>(values / 2);
    b->parts = static_cast<std::uint32_t>(partEnds.size());
    b->polygons = static_cast<std::uint32_t>(polygonEnds.size());
    b->passThrough = passThrough;
    if (!partEnds.empty())
        std::memcpy(b->ends(), partEnds.data(), partEnds.size_bytes());
    // Polygon ends follow the part ends, which is where polygonPartEnd reads them, at index parts
    // + polygon.
    if (!polygonEnds.empty())
        std::memcpy(b->ends() + partEnds.size(), polygonEnds.data(), polygonEnds.size_bytes());
    return b;
}

MapGeometry MapGeometry::point(double x, double y)
{
    const double xy[2] = {x, y};
    return make(Type::Point, true, xy, {}, {}, nullptr);
}

MapGeometry MapGeometry::multiPoint(std::vector<double> xy)
{
    return make(Type::MultiPoint, true, xy, {}, {}, nullptr);
}

MapGeometry MapGeometry::lineString(std::vector<double> xy)
{
    return make(Type::LineString, true, xy, {}, {}, nullptr);
}

MapGeometry MapGeometry::multiLineString(std::vector<double> xy, std::vector<std::uint32_t> partEnds)
{
    return make(Type::MultiLineString, false, xy, partEnds, {}, nullptr);
}

MapGeometry MapGeometry::polygon(std::vector<double> xy, std::vector<std::uint32_t> partEnds)
{
    return make(Type::Polygon, false, xy, partEnds, {}, nullptr);
}

MapGeometry MapGeometry::multiPolygon(std::vector<double> xy, std::vector<std::uint32_t> partEnds,
                                      std::vector<std::uint32_t> polygonEnds)
{
    return make(Type::MultiPolygon, false, xy, partEnds, polygonEnds, nullptr);
}

MapGeometry MapGeometry::fromFlat(Type type, std::span<const double> xy, std::span<const std::uint32_t> partEnds,
                                  std::span<const std::uint32_t> polygonEnds)
{
    switch (type) {
    case Type::Point:
        // A Point needs exactly two values.
        if (xy.size() != 2)
            throw std::invalid_argument("a point holds one position");
        return make(type, true, xy, {}, {}, nullptr);
    case Type::MultiPoint:
    case Type::LineString:
        return make(type, true, xy, {}, {}, nullptr);
    case Type::MultiLineString:
    case Type::Polygon:
    case Type::MultiPolygon:
        return make(type, false, xy, partEnds, polygonEnds, nullptr);
    case Type::Other:
        break;
    }
    throw std::invalid_argument("a geometry of no known type has no typed form");
}

MapGeometry MapGeometry::fromFlatPieces(Type type, std::span<const std::span<const double>> xyPieces,
                                        std::span<const std::uint32_t> partEnds,
                                        std::span<const std::uint32_t> polygonEnds)
{
    if (type == Type::Other)
        throw std::invalid_argument("a geometry of no known type has no typed form");
    std::size_t values = 0;
    for (const std::span<const double> piece : xyPieces)
        values += piece.size();
    if (type == Type::Point && values != 2)
        throw std::invalid_argument("a point holds one position");
    // The type alone decides whether the geometry has one part.
    const bool singlePart = type == Type::Point || type == Type::MultiPoint || type == Type::LineString;
    return make(type, singlePart, xyPieces, partEnds, polygonEnds, nullptr);
}

MapGeometry MapGeometry::fromFilledFlat(Type type, std::size_t values, const std::function<void(double* xy)>& fill,
                                        std::span<const std::uint32_t> partEnds,
                                        std::span<const std::uint32_t> polygonEnds, Pool* pool)
{
    // A lone point may sit inline: it goes the way of the copied ones.
    if (type == Type::Point || type == Type::Other) {
        // For Other, fill still runs before fromFlat throws.
        std::vector<double> xy(values);
        fill(xy.data());
        return fromFlat(type, xy, partEnds, polygonEnds);
    }
    const bool singlePart = type == Type::MultiPoint || type == Type::LineString;
    if (type != Type::MultiPolygon || singlePart)
        polygonEnds = {};
    if (singlePart)
        partEnds = {};
    validate(type, singlePart, values, partEnds, polygonEnds);
    MapGeometry g;
    // An empty boxed form; if validate has thrown, nothing was made.
    g.box(nullptr, type, singlePart);
    if (values == 0 && partEnds.empty() && polygonEnds.empty())
        return g;
    Block* b = newBlock(values, partEnds, polygonEnds, nullptr, pool);
    // Boxed before it is filled, so that a failure of `fill` frees it.
    g.box(b, type, singlePart);
    // fill writes the values doubles in place, straight into the block.
    fill(b->xy());
    return g;
}

MapGeometry MapGeometry::fromJson(const rapidjson::Value& value)
{
    const Type type = typeFromText(jsonMember(value, "type"));
    TypedShape shape;
    MapGeometryReader reader(shape);
    reader.read(type, jsonMember(value, "coordinates"));
    // Plain when its members, repeated keys folded as they are written back, are the type and
    // the coordinates in that order: the type comes first and no other key is there.
    bool plainShape = value.IsObject() && value.MemberCount() >= 2 && jsonKey(value.MemberBegin()->name) == "type";
    // For example, {"type", "coordinates", "bbox"} is not plain, nor is {"coordinates", "type"},
    // since the type must come first.
    if (plainShape) {
        bool coordinates = false;
        for (const auto& member : value.GetObject()) {
            const std::string_view key = jsonKey(member.name);
            coordinates = coordinates || key == "coordinates";
            plainShape = plainShape && (key == "type" || key == "coordinates");
        }
        plainShape = plainShape && coordinates;
    }
    PassThrough* kept = nullptr;
    // Whenever the value is kept, the typed view is built all the same from its valid positions.
    if (!shape.exact || !plainShape)
        kept = new PassThrough(value);
    return make(type, shape.singlePart, shape.xy, shape.partEnds, shape.polygonEnds, kept);
}

std::string_view MapGeometry::typeName(Type type)
{
    // Other lies past the end of the table, so its name is empty.
    return type == Type::Other ? std::string_view() : kTypeNames[static_cast<std::size_t>(type)];
}

std::size_t MapGeometry::polygonCount() const
{
    // A Polygon is one polygon whatever its storage; a MultiPolygon takes its count from the
    // block, and an empty one has none.
    if (type() == Type::Polygon)
        return 1;
    return type() == Type::MultiPolygon && block() != nullptr ? block()->polygons : 0;
}

void MapGeometry::writePart(JsonWriter& out, std::size_t index) const
{
    out.positions(part(index));
}

void MapGeometry::writeParts(JsonWriter& out, std::size_t first, std::size_t last) const
{
    // Parts of a very large geometry are written in groups of about equal positions side by
    // side: the same text, sooner.
    constexpr std::size_t kPositionsPerGroup = std::size_t(1) << 14;
    const std::size_t positions = partBegin(last) - partBegin(first);
    // Written in order on one thread below 65,536 positions (4 groups' worth), for fewer than two
    // parts, or for any layout other than Compact.
    if (positions < 4 * kPositionsPerGroup || last - first < 2 || out.layout() != JsonWriter::Layout::Compact) {
        for (std::size_t k = first; k < last; ++k)
            writePart(out, k);
        return;
    }
    // Consecutive entries bound a group: group g covers the parts from starts[g] up to starts[g +
    // 1].
    const std::vector<std::size_t> starts =
        groupStarts(first, last, [this](std::size_t k) { return partBegin(k); }, kPositionsPerGroup);
    // Threads that come free while the groups are written join in: the geometry is often the
    // last of a batch of features to be written.
    out.valuesSideBySide(starts.size() - 1, [&](std::size_t g, JsonWriter& group) {
        // Each position takes at most two numbers of 24 characters and 5 more.
        group.reserve(53 * (partBegin(starts[g + 1]) - partBegin(starts[g])) + 4 * (starts[g + 1] - starts[g]) + 2);
        for (std::size_t k = starts[g]; k < starts[g + 1]; ++k)
            writePart(group, k);
    });
}

void MapGeometry::writeTypedCoordinates(JsonWriter& out) const
{
    switch (type()) {
    case Type::Point:
        out.beginArray();
        // A Point with no valid position writes an empty list.
        if (positionCount() >= 1)
            out.number(coordinates()[0]).number(coordinates()[1]);
        out.endArray();
        return;
    case Type::MultiPoint:
    case Type::LineString:
        // A MultiPoint or LineString of the wrong shape has zero parts and writes [].
        if (partCount() == 1)
            writePart(out, 0);
        else
            out.beginArray().endArray();
        return;
    case Type::MultiLineString:
    case Type::Polygon:
        out.beginArray();
        writeParts(out, 0, partCount());
        out.endArray();
        return;
    case Type::MultiPolygon:
        out.beginArray();
        // Each polygon's rings are nested in a list of their own.
        for (std::size_t p = 0; p < polygonCount(); ++p) {
            out.beginArray();
            writeParts(out, polygonPartBegin(p), polygonPartEnd(p));
            out.endArray();
        }
        out.endArray();
        return;
    case Type::Other:
        // Only a geometry of type Other with no kept value reaches this, such as a default or
        // moved-from one.
        out.beginArray().endArray();
        return;
    }
}

const rapidjson::Value* MapGeometry::passThroughJson() const
{
    // The pointer lies in the shared block and stays valid while any geometry sharing that block
    // lives.
    return hasPassThrough() ? &block()->passThrough->value : nullptr;
}

void MapGeometry::toJson(JsonWriter& out) const
{
    if (hasPassThrough()) {
        // The kept value is written exactly as decoded, instead of the typed form.
        writeDecodedJson(out, block()->passThrough->value);
        return;
    }
    out.beginObject();
    out.key("type").stringUtf8(typeName(type()));
    out.key("coordinates");
    writeTypedCoordinates(out);
    out.endObject();
}

} // namespace formloom
