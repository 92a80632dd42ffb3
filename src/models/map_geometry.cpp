#include "models/map_geometry.h"

#include "core/decoded_json.h"
#include "core/json_reader.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace formloom {

namespace {

constexpr std::string_view kTypeNames[] = {"Point",           "MultiPoint", "LineString",
                                           "MultiLineString", "Polygon",    "MultiPolygon"};

MapGeometry::Type typeFromText(const rapidjson::Value* value)
{
    if (value == nullptr || !value->IsString())
        return MapGeometry::Type::Other;
    const std::string_view text(value->GetString(), value->GetStringLength());
    for (std::size_t i = 0; i < std::size(kTypeNames); ++i) {
        if (text == kTypeNames[i])
            return static_cast<MapGeometry::Type>(i);
    }
    return MapGeometry::Type::Other;
}

// A number that the typed form stores without changing its value.
bool fitsDoubleExactly(const rapidjson::Value& number)
{
    if (number.IsDouble())
        return true;
    if (!number.IsInt64())
        return false;
    constexpr std::int64_t kLimit = std::int64_t(1) << 53;
    const std::int64_t value = number.GetInt64();
    return value >= -kLimit && value <= kLimit;
}

// About the pool bytes a copy of the value takes.
std::size_t treeBytes(const rapidjson::Value& value)
{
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

// Fills the typed form of a geometry from its JSON value, noting whether that form
// reproduces the value exactly.
class MapGeometryReader {
public:
    explicit MapGeometryReader(MapGeometry& geometry) : g_(geometry) {}

    bool exact = true;

    void read(const rapidjson::Value* coordinates)
    {
        switch (g_.type_) {
        case MapGeometry::Type::Point:
            if (coordinates != nullptr && addPosition(*coordinates))
                g_.singlePart_ = true;
            else
                exact = false;
            return;
        case MapGeometry::Type::MultiPoint:
        case MapGeometry::Type::LineString:
            if (!isList(coordinates))
                return;
            reserve(coordinates->Size());
            addPositions(*coordinates);
            g_.singlePart_ = true;
            return;
        case MapGeometry::Type::MultiLineString:
        case MapGeometry::Type::Polygon:
            if (!isList(coordinates))
                return;
            reserve(countNested(*coordinates, 1));
            g_.ends_.reserve(coordinates->Size());
            addParts(*coordinates);
            return;
        case MapGeometry::Type::MultiPolygon: {
            if (!isList(coordinates))
                return;
            reserve(countNested(*coordinates, 2));
            std::vector<std::uint32_t> polygonEnds;
            polygonEnds.reserve(coordinates->Size());
            for (const auto& polygon : coordinates->GetArray()) {
                if (polygon.IsArray())
                    addParts(polygon);
                else
                    exact = false;
                polygonEnds.push_back(g_.partCount_);
            }
            g_.ends_.insert(g_.ends_.end(), polygonEnds.begin(), polygonEnds.end());
            return;
        }
        case MapGeometry::Type::Other:
            exact = false;
            return;
        }
    }

private:
    bool isList(const rapidjson::Value* value)
    {
        if (value != nullptr && value->IsArray())
            return true;
        exact = false;
        return false;
    }

    // Number of entries `depth` list levels below `list`, counting only lists.
    static std::size_t countNested(const rapidjson::Value& list, int depth)
    {
        std::size_t total = 0;
        for (const auto& entry : list.GetArray()) {
            if (!entry.IsArray())
                continue;
            total += depth == 1 ? entry.Size() : countNested(entry, depth - 1);
        }
        return total;
    }

    void reserve(std::size_t positions)
    {
        // Part ends are 32-bit; no text that fits in memory holds more positions.
        if (positions > std::numeric_limits<std::uint32_t>::max())
            throw std::length_error("geometry holds too many positions");
        g_.xy_.reserve(2 * positions);
    }

    bool addPosition(const rapidjson::Value& entry)
    {
        if (!entry.IsArray() || entry.Size() < 2 || !entry[0].IsNumber() || !entry[1].IsNumber()) {
            exact = false;
            return false;
        }
        if (entry.Size() != 2 || !fitsDoubleExactly(entry[0]) || !fitsDoubleExactly(entry[1]))
            exact = false;
        g_.xy_.push_back(entry[0].GetDouble());
        g_.xy_.push_back(entry[1].GetDouble());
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
                exact = false;
            g_.ends_.push_back(static_cast<std::uint32_t>(g_.positionCount()));
            ++g_.partCount_;
        }
    }

    MapGeometry& g_;
};

// A decoded copy of the value read, in a memory pool of its own sized to it.
struct MapGeometry::PassThrough {
    explicit PassThrough(const rapidjson::Value& source)
        : allocator(std::clamp<std::size_t>(treeBytes(source), 256, 64 * 1024)), value(decodedCopy(source, allocator))
    {}

    rapidjson::MemoryPoolAllocator<> allocator;
    rapidjson::Value value;
};

MapGeometry MapGeometry::point(double x, double y)
{
    MapGeometry g;
    g.type_ = Type::Point;
    g.singlePart_ = true;
    g.xy_ = {x, y};
    return g;
}

MapGeometry MapGeometry::multiPoint(std::vector<double> xy)
{
    MapGeometry g;
    g.type_ = Type::MultiPoint;
    g.singlePart_ = true;
    g.xy_ = std::move(xy);
    g.validate();
    return g;
}

MapGeometry MapGeometry::lineString(std::vector<double> xy)
{
    MapGeometry g = multiPoint(std::move(xy));
    g.type_ = Type::LineString;
    return g;
}

MapGeometry MapGeometry::multiLineString(std::vector<double> xy, std::vector<std::uint32_t> partEnds)
{
    MapGeometry g;
    g.type_ = Type::MultiLineString;
    g.xy_ = std::move(xy);
    g.partCount_ = static_cast<std::uint32_t>(partEnds.size());
    g.ends_ = std::move(partEnds);
    g.validate();
    return g;
}

MapGeometry MapGeometry::polygon(std::vector<double> xy, std::vector<std::uint32_t> partEnds)
{
    MapGeometry g = multiLineString(std::move(xy), std::move(partEnds));
    g.type_ = Type::Polygon;
    return g;
}

MapGeometry MapGeometry::multiPolygon(std::vector<double> xy, std::vector<std::uint32_t> partEnds,
                                      std::vector<std::uint32_t> polygonEnds)
{
    MapGeometry g;
    g.type_ = Type::MultiPolygon;
    g.xy_ = std::move(xy);
    g.partCount_ = static_cast<std::uint32_t>(partEnds.size());
    g.ends_ = std::move(partEnds);
    g.ends_.insert(g.ends_.end(), polygonEnds.begin(), polygonEnds.end());
    g.validate();
    return g;
}

void MapGeometry::validate() const
{
    if (xy_.size() % 2 != 0)
        throw std::invalid_argument("geometry coordinates must come in x, y pairs");
    if (xy_.size() / 2 > std::numeric_limits<std::uint32_t>::max())
        throw std::invalid_argument("geometry holds too many positions");
    if (singlePart_)
        return;
    if (ends_.size() > std::numeric_limits<std::uint32_t>::max())
        throw std::invalid_argument("geometry holds too many parts");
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
    const std::span<const std::uint32_t> ends(ends_);
    checkEnds(ends.first(partCount_), positionCount(), "geometry part ends must ascend to the position count");
    if (type_ == Type::MultiPolygon)
        checkEnds(ends.subspan(partCount_), partCount_, "geometry polygon ends must ascend to the ring count");
}

MapGeometry MapGeometry::fromJson(const rapidjson::Value& value)
{
    MapGeometry g;
    g.type_ = typeFromText(jsonMember(value, "type"));
    MapGeometryReader reader(g);
    reader.read(jsonMember(value, "coordinates"));
    const bool plainShape = value.IsObject() && value.MemberCount() == 2 &&
                            jsonKey(value.MemberBegin()[0].name) == "type" &&
                            jsonKey(value.MemberBegin()[1].name) == "coordinates";
    if (!reader.exact || !plainShape)
        g.passThrough_ = std::make_shared<const PassThrough>(value);
    return g;
}

std::string_view MapGeometry::typeName(Type type)
{
    return type == Type::Other ? std::string_view() : kTypeNames[static_cast<std::size_t>(type)];
}

std::size_t MapGeometry::polygonCount() const
{
    if (type_ == Type::Polygon)
        return 1;
    return type_ == Type::MultiPolygon ? ends_.size() - partCount_ : 0;
}

void MapGeometry::writePart(JsonWriter& out, std::size_t index) const
{
    const std::span<const double> xy = part(index);
    out.beginArray();
    for (std::size_t i = 0; i + 1 < xy.size(); i += 2)
        out.beginArray().number(xy[i]).number(xy[i + 1]).endArray();
    out.endArray();
}

void MapGeometry::writeTypedCoordinates(JsonWriter& out) const
{
    switch (type_) {
    case Type::Point:
        out.beginArray();
        if (xy_.size() >= 2)
            out.number(xy_[0]).number(xy_[1]);
        out.endArray();
        return;
    case Type::MultiPoint:
    case Type::LineString:
        if (partCount() == 1)
            writePart(out, 0);
        else
            out.beginArray().endArray();
        return;
    case Type::MultiLineString:
    case Type::Polygon:
        out.beginArray();
        for (std::size_t k = 0; k < partCount(); ++k)
            writePart(out, k);
        out.endArray();
        return;
    case Type::MultiPolygon:
        out.beginArray();
        for (std::size_t p = 0; p < polygonCount(); ++p) {
            out.beginArray();
            for (std::size_t k = polygonPartBegin(p); k < polygonPartEnd(p); ++k)
                writePart(out, k);
            out.endArray();
        }
        out.endArray();
        return;
    case Type::Other:
        out.beginArray().endArray();
        return;
    }
}

const rapidjson::Value* MapGeometry::passThroughJson() const
{
    return passThrough_ ? &passThrough_->value : nullptr;
}

void MapGeometry::toJson(JsonWriter& out) const
{
    if (passThrough_) {
        writeDecodedJson(out, passThrough_->value);
        return;
    }
    out.beginObject();
    out.key("type").stringUtf8(typeName(type_));
    out.key("coordinates");
    writeTypedCoordinates(out);
    out.endObject();
}

} // namespace formloom
