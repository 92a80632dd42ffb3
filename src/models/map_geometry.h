#pragma once
// The shape of one map feature, typed, with all coordinates in one flat array.
//
// A geometry is one of the six GeoJSON types. Its valid positions (x, y) sit in one
// contiguous array of doubles; parts (the lines of a multi-line, the rings of polygons)
// are ranges of that array, and polygons are ranges of parts. Content read from outside
// that this form cannot reproduce exactly (an unknown type, a position that is not a
// list of two numbers, a third ordinate, extra keys) is kept as the JSON value it was
// read from and written back unchanged; the typed view then holds the valid positions
// only (lists whose first two entries are numbers), so every consumer reads the same flat
// arrays either way. A geometry never changes once made; copies share its storage: a lone
// point sits inline, anything else in one heap block of counts, coordinates and ends. It
// takes 16 bytes either way.
#include "core/json_writer.h"

#include <rapidjson/document.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace formloom {

class MapGeometry {
public:
    enum class Type : std::uint8_t { Point, MultiPoint, LineString, MultiLineString, Polygon, MultiPolygon, Other };

    // Room for the blocks of many geometries made one after another on one thread, as a
    // reader makes those of a large file: they lie one after another in large blocks of
    // memory backed by huge pages, so that filling them takes a page fault per 2 MiB instead
    // of one per 4 KiB, and each such block is given back once the last geometry in it goes.
    // Large geometries take room of their own.
    class Pool {
    public:
        Pool() = default;
        ~Pool();
        Pool(const Pool&) = delete;
        Pool& operator=(const Pool&) = delete;

    private:
        friend class MapGeometry;
        struct Chunk;
        // Room for `bytes` and the chunk it lies in (held once more); none where the pool
        // takes no such size or the system gives no memory.
        void* allocate(std::size_t bytes, void*& chunk);
        static void release(void* chunk) noexcept;

        Chunk* chunk_ = nullptr;
        std::size_t used_ = 0;
    };

    // One point.
    static MapGeometry point(double x, double y);
    // Positions as x, y pairs.
    static MapGeometry multiPoint(std::vector<double> xy);
    static MapGeometry lineString(std::vector<double> xy);
    // `partEnds` holds, for each line or ring, the position index just past its end
    // (ascending, the last equal to the position count). Throws std::invalid_argument
    // when the ranges do not fit the positions.
    static MapGeometry multiLineString(std::vector<double> xy, std::vector<std::uint32_t> partEnds);
    static MapGeometry polygon(std::vector<double> xy, std::vector<std::uint32_t> partEnds);
    // `polygonEnds` holds, for each polygon, the ring index just past its last ring.
    static MapGeometry multiPolygon(std::vector<double> xy, std::vector<std::uint32_t> partEnds,
                                    std::vector<std::uint32_t> polygonEnds);
    // Any of the six types from arrays it copies, as the factories above take them: one
    // position for Point, one part for MultiPoint and LineString (`partEnds` and
    // `polygonEnds` unused), `polygonEnds` for MultiPolygon alone. Throws
    // std::invalid_argument as they do, and for Other.
    static MapGeometry fromFlat(Type type, std::span<const double> xy, std::span<const std::uint32_t> partEnds = {},
                                std::span<const std::uint32_t> polygonEnds = {});

    // The same for positions given in pieces that join, in order, into the positions.
    static MapGeometry fromFlatPieces(Type type, std::span<const std::span<const double>> xyPieces,
                                      std::span<const std::uint32_t> partEnds = {},
                                      std::span<const std::uint32_t> polygonEnds = {});

    // The same for `values` coordinates that `fill` writes, x, y by x, y, into the room it
    // is given (the geometry's own, so they are not copied; `fill` may share the writing
    // out among threads). An exception of `fill` passes on and leaves nothing made.
    // With a pool, the geometry's block is taken from it.
    static MapGeometry fromFilledFlat(Type type, std::size_t values, const std::function<void(double* xy)>& fill,
                                      std::span<const std::uint32_t> partEnds = {},
                                      std::span<const std::uint32_t> polygonEnds = {}, Pool* pool = nullptr);

    // Reads a GeoJSON-like geometry map; never fails. Odd content is kept for writing
    // back (see the file comment, repeated keys folded as a decoded map holds them) and
    // contributes only its valid positions.
    static MapGeometry fromJson(const rapidjson::Value& value);

    MapGeometry(const MapGeometry& other) noexcept;
    MapGeometry& operator=(const MapGeometry& other) noexcept;
    MapGeometry(MapGeometry&& other) noexcept;
    MapGeometry& operator=(MapGeometry&& other) noexcept;
    ~MapGeometry();

    // Writes the geometry map: the kept value when there is one, else
    // {"type", "coordinates"}. Throws JsonWriteError for a number that is not finite.
    void toJson(JsonWriter& out) const;

    // The type; Other for a type text that is none of the six (compared exactly).
    Type type() const { return isInline() ? Type::Point : Type(tag() & kTypeBits); }
    // "Point", "MultiPoint", …; empty for Other.
    static std::string_view typeName(Type type);

    // Whether the geometry carries content of its own that the typed form cannot hold.
    bool hasPassThrough() const { return block() != nullptr && block()->passThrough != nullptr; }
    // The JSON value kept for writing back, or nullptr.
    const rapidjson::Value* passThroughJson() const;

    // Every valid position, x then y.
    std::span<const double> coordinates() const
    {
        if (isInline())
            return std::span<const double>(storage_.point, 2);
        const Block* b = block();
        return b != nullptr ? std::span<const double>(b->xy(), 2 * std::size_t(b->positions))
                            : std::span<const double>();
    }
    // The number of valid positions.
    std::size_t positionCount() const
    {
        if (isInline())
            return 1;
        return block() != nullptr ? block()->positions : 0;
    }

    // Parts: one for Point, MultiPoint and LineString (zero when the coordinates read
    // were of the wrong shape); one per line or ring otherwise.
    std::size_t partCount() const
    {
        if (singlePart())
            return 1;
        return block() != nullptr ? block()->parts : 0;
    }
    // The index of the first position of a part, and the index just past its last.
    std::size_t partBegin(std::size_t part) const { return part == 0 ? 0 : partEnd(part - 1); }
    std::size_t partEnd(std::size_t part) const { return singlePart() ? positionCount() : block()->ends()[part]; }
    // The positions of one part, x then y.
    std::span<const double> part(std::size_t index) const
    {
        const std::size_t begin = partBegin(index);
        return coordinates().subspan(2 * begin, 2 * (partEnd(index) - begin));
    }

    // Polygons: one for Polygon (all its rings), one per entry for MultiPolygon, none otherwise.
    std::size_t polygonCount() const;
    // The index of the first ring (part) of a polygon, its outer ring, and the index just past its last.
    std::size_t polygonPartBegin(std::size_t polygon) const { return polygon == 0 ? 0 : polygonPartEnd(polygon - 1); }
    std::size_t polygonPartEnd(std::size_t polygon) const
    {
        return type() == Type::Polygon ? partCount() : block()->ends()[block()->parts + polygon];
    }

private:
    struct PassThrough;

    // The one heap block of a geometry that is not a lone point: its counts, the kept JSON
    // value if any, then the coordinates and the part and polygon ends. Copies of the
    // geometry share it.
    struct Block {
        std::atomic<std::uint32_t> refs{1};
        std::uint32_t positions = 0;
        std::uint32_t parts = 0;    // lines or rings (for the types of more than one part)
        std::uint32_t polygons = 0; // polygon ends after the part ends (MultiPolygon)
        PassThrough* passThrough = nullptr;
        void* pooled = nullptr; // the pool's chunk the block lies in, if any

        const double* xy() const { return reinterpret_cast<const double*>(this + 1); }
        double* xy() { return reinterpret_cast<double*>(this + 1); }
        const std::uint32_t* ends() const { return reinterpret_cast<const std::uint32_t*>(xy() + 2 * positions); }
        std::uint32_t* ends() { return reinterpret_cast<std::uint32_t*>(xy() + 2 * positions); }
    };
    static_assert(sizeof(Block) % alignof(double) == 0);

    // No geometry: type Other, no positions.
    MapGeometry() = default;
    // A geometry of `type` holding the arrays, checked, and the kept value (owned by it).
    static MapGeometry make(Type type, bool singlePart, std::span<const double> xy,
                            std::span<const std::uint32_t> partEnds, std::span<const std::uint32_t> polygonEnds,
                            PassThrough* passThrough);
    static MapGeometry make(Type type, bool singlePart, std::span<const std::span<const double>> xyPieces,
                            std::span<const std::uint32_t> partEnds, std::span<const std::uint32_t> polygonEnds,
                            PassThrough* passThrough);
    // A block for `values` coordinates, not yet written, with the ends and the kept value.
    static Block* newBlock(std::size_t values, std::span<const std::uint32_t> partEnds,
                           std::span<const std::uint32_t> polygonEnds, PassThrough* passThrough, Pool* pool = nullptr);
    static void validate(Type type, bool singlePart, std::size_t values, std::span<const std::uint32_t> partEnds,
                         std::span<const std::uint32_t> polygonEnds);
    const Block* block() const { return isInline() ? nullptr : storage_.boxed.block; }
    void release() noexcept;
    void writeTypedCoordinates(JsonWriter& out) const;
    void writePart(JsonWriter& out, std::size_t part) const;
    // Writes the parts [first, last) as consecutive entries of a list.
    void writeParts(JsonWriter& out, std::size_t first, std::size_t last) const;

    // A lone point without kept content sits in the geometry itself as its two numbers.
    // Anything else is its block (or none) beside a tag: a NaN of a payload that no lone
    // point's y is stored with (such a point takes a block), whose low bits hold the type and
    // whether the geometry is of one part.
    static constexpr std::uint64_t kBoxMark = 0x7FF1B0C5'00000000;
    static constexpr std::uint64_t kMarkBits = 0xFFFFFFFF'00000000;
    static constexpr std::uint64_t kTypeBits = 0xFF;
    static constexpr std::uint64_t kSinglePartBit = 0x100;

    // The second word, read as bits whichever form it holds.
    std::uint64_t tag() const
    {
        std::uint64_t word;
        std::memcpy(&word, reinterpret_cast<const char*>(&storage_) + sizeof(double), sizeof word);
        return word;
    }
    bool isInline() const { return (tag() & kMarkBits) != kBoxMark; }
    bool singlePart() const { return isInline() || (tag() & kSinglePartBit) != 0; }
    // Whether `y` could not be told from a tag, so that its point needs a block.
    static bool looksLikeTag(double y);
    // Makes this the boxed form of `block`.
    void box(Block* block, Type type, bool singlePart);

    union Storage {
        double point[2];
        struct {
            Block* block;
            std::uint64_t tag;
        } boxed;
    } storage_{.boxed = {nullptr, kBoxMark | std::uint64_t(Type::Other)}};
};

static_assert(sizeof(MapGeometry) == 16);

} // namespace formloom
