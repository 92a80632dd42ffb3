#include "services/kvx/kvx_feature_reader.h"

#include "core/huge_pages.h"
#include "core/json_list_split.h"
#include "core/json_reader.h"
#include "core/parallel_for.h"
#include "models/map_feature_arena.h"
#include "services/display_simplification.h"
#include "services/kvx/feature_list_scan.h"

#include <rapidjson/encodedstream.h>
#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <string>
#include <string_view>

namespace formloom {

namespace {

// What one entry of the list gives before the features get their ids.
struct ParsedFeature {
    bool accepted = false; // has a geometry object
    bool badId = false;
    std::optional<std::int64_t> id;
    std::optional<MapGeometry> geometry;
    MapAttributes attributes;
};

// A JSON number as an integer, a fraction truncated, out-of-range values clamped.
std::int64_t integerOf(const JsonNumber& number)
{
    if (number.kind == JsonNumber::Kind::Int64)
        return number.int64;
    if (number.kind == JsonNumber::Kind::Uint64) {
        return number.uint64 <= std::uint64_t(std::numeric_limits<std::int64_t>::max())
                   ? static_cast<std::int64_t>(number.uint64)
                   : std::numeric_limits<std::int64_t>::max();
    }
    return truncatedInteger(number.real);
}

// A feature from its parsed value, as the typed model reads values.
void featureFromValue(const rapidjson::Value& feature, AttributeNamePool& names, ParsedFeature& out)
{
    const rapidjson::Value* shape = jsonMember(feature, "geometry");
    if (shape == nullptr || !shape->IsObject())
        return;
    out.accepted = true;
    if (const rapidjson::Value* id = jsonMember(feature, "id")) {
        if (id->IsNumber())
            out.id = jsonInteger(*id);
        else
            out.badId = true;
    }
    out.geometry = MapGeometry::fromJson(*shape);
    const rapidjson::Value* attributes = jsonMember(feature, "attributes");
    if (attributes != nullptr)
        out.attributes = MapAttributes::fromJson(*attributes, &names);
}

// The geometry types by their number of list levels in "coordinates".
int coordinateLevels(MapGeometry::Type type)
{
    switch (type) {
    case MapGeometry::Type::Point:
        return 1;
    case MapGeometry::Type::MultiPoint:
    case MapGeometry::Type::LineString:
        return 2;
    case MapGeometry::Type::MultiLineString:
    case MapGeometry::Type::Polygon:
        return 3;
    case MapGeometry::Type::MultiPolygon:
        return 4;
    case MapGeometry::Type::Other:
        break;
    }
    return 0;
}

// Walks the text of one feature and fills it. It takes the plain form only (a geometry of
// exactly "type" then "coordinates", positions of two numbers a double holds exactly,
// attributes of distinct keys with scalar values); on anything else it stops, marked odd,
// and the feature is read from a document instead. It refuses what parseJson refuses.
class FeatureHandler {
public:
    bool odd = false;
    bool failed = false;

    // The arena that the attribute values of the features read next go to.
    void setArena(MapFeatureArena* arena) { arena_ = arena; }

    void begin(ParsedFeature* out)
    {
        out_ = out;
        odd = false;
        failed = false;
        depth_ = 0;
        state_ = State::Start;
        skipUntil_ = -1;
        seenGeometry_ = seenId_ = seenAttributes_ = false;
        xy_.clear();
        partEnds_.clear();
        polygonEnds_.clear();
        keys_.clear();
        values_.clear();
    }

    // Builds the feature's geometry and attributes once its text has been walked.
    void finish()
    {
        if (!out_->accepted)
            return;
        out_->geometry = makeGeometry();
    }

    bool Null() { return scalar(Scalar::Null, {}); }
    bool Bool(bool b) { return scalar(b ? Scalar::True : Scalar::False, {}); }
    bool Int(int) { return false; }
    bool Uint(unsigned) { return false; }
    bool Int64(std::int64_t) { return false; }
    bool Uint64(std::uint64_t) { return false; }
    bool Double(double) { return false; }
    bool RawNumber(const char* str, rapidjson::SizeType length, bool)
    {
        return scalar(Scalar::Number, std::string_view(str, length));
    }
    bool String(const char* str, rapidjson::SizeType length, bool)
    {
        const std::string_view text(str, length);
        if (jsonTextHoldsSurrogate(text))
            return fail();
        return scalar(Scalar::String, text);
    }
    bool Key(const char* str, rapidjson::SizeType length, bool)
    {
        const std::string_view text(str, length);
        if (jsonTextHoldsSurrogate(text))
            return fail();
        if (skipping())
            return true;
        switch (state_) {
        case State::Feature:
            return featureKey(text);
        case State::GeometryType:
            if (text != "type")
                return bail();
            state_ = State::GeometryTypeValue;
            return true;
        case State::GeometryCoordinates:
            if (text != "coordinates")
                return bail();
            state_ = State::Coordinates;
            coordinateDepth_ = 0;
            return true;
        case State::Attributes:
            keys_.emplace_back(text);
            state_ = State::AttributeValue;
            return true;
        default:
            return bail();
        }
    }
    bool StartObject()
    {
        ++depth_;
        if (skipping())
            return true;
        switch (state_) {
        case State::Start:
            state_ = State::Feature;
            return true;
        case State::GeometryValue:
            out_->accepted = true;
            state_ = State::GeometryType;
            return true;
        case State::AttributesValue:
            state_ = State::Attributes;
            return true;
        case State::IdValue:
            out_->badId = true;
            return skipValue();
        case State::OtherValue:
            return skipValue();
        default:
            return bail();
        }
    }
    bool EndObject(rapidjson::SizeType)
    {
        --depth_;
        if (skipUntil_ >= 0) {
            if (depth_ == skipUntil_)
                endSkip();
            return true;
        }
        switch (state_) {
        case State::Feature:
            state_ = State::Done;
            return true;
        case State::GeometryEnd:
            state_ = State::Feature;
            return true;
        case State::Attributes:
            return endAttributes();
        default:
            return bail();
        }
    }
    bool StartArray()
    {
        ++depth_;
        if (skipping())
            return true;
        switch (state_) {
        case State::Start:
            // Not a feature object: nothing is made of it.
            state_ = State::Done;
            return skipValue();
        case State::Coordinates:
            if (++coordinateDepth_ > levels_)
                return bail();
            if (coordinateDepth_ == levels_)
                positionNumbers_ = 0;
            return true;
        case State::GeometryValue:
        case State::AttributesValue:
        case State::OtherValue:
            return skipValue();
        case State::IdValue:
            out_->badId = true;
            return skipValue();
        default:
            return bail();
        }
    }
    bool EndArray(rapidjson::SizeType)
    {
        --depth_;
        if (skipUntil_ >= 0) {
            if (depth_ == skipUntil_)
                endSkip();
            return true;
        }
        if (state_ != State::Coordinates)
            return bail();
        if (coordinateDepth_ == levels_ && positionNumbers_ != 2)
            return bail();
        const int level = coordinateDepth_--;
        // The level that closed: a line or ring ends one above the positions, a polygon of a
        // multi-polygon one above that.
        if (levels_ >= 3 && level == levels_ - 1)
            partEnds_.push_back(static_cast<std::uint32_t>(xy_.size() / 2));
        else if (levels_ == 4 && level == 2)
            polygonEnds_.push_back(static_cast<std::uint32_t>(partEnds_.size()));
        if (coordinateDepth_ == 0)
            state_ = State::GeometryEnd;
        return true;
    }

private:
    enum class State {
        Start,
        Feature,
        GeometryValue,
        GeometryType,
        GeometryTypeValue,
        GeometryCoordinates,
        Coordinates,
        GeometryEnd,
        IdValue,
        AttributesValue,
        Attributes,
        AttributeValue,
        OtherValue,
        Done
    };
    enum class Scalar { Null, True, False, Number, String };

    bool fail()
    {
        failed = true;
        return false;
    }
    bool bail()
    {
        odd = true;
        return false;
    }
    bool skipping() const { return skipUntil_ >= 0; }
    // Skips the list or object just opened; the state goes on from its end.
    bool skipValue()
    {
        skipUntil_ = depth_ - 1;
        return true;
    }
    void endSkip()
    {
        skipUntil_ = -1;
        if (state_ != State::Done)
            state_ = State::Feature;
    }

    bool featureKey(std::string_view key)
    {
        bool* seen = nullptr;
        State next = State::OtherValue;
        if (key == "geometry") {
            seen = &seenGeometry_;
            next = State::GeometryValue;
        } else if (key == "id") {
            seen = &seenId_;
            next = State::IdValue;
        } else if (key == "attributes") {
            seen = &seenAttributes_;
            next = State::AttributesValue;
        }
        if (seen != nullptr) {
            // A repeated key keeps its last value: left to the document.
            if (*seen)
                return bail();
            *seen = true;
        }
        state_ = next;
        return true;
    }

    bool scalar(Scalar kind, std::string_view text)
    {
        if (skipping())
            return true;
        switch (state_) {
        case State::Start:
            state_ = State::Done;
            return true;
        case State::GeometryValue:
        case State::AttributesValue:
        case State::OtherValue:
            // A geometry or attributes that is no object counts as absent.
            state_ = State::Feature;
            return true;
        case State::IdValue:
            state_ = State::Feature;
            if (kind == Scalar::Number) {
                const JsonNumber number = convertJsonNumber(text);
                if (!numberConverted(number))
                    return false;
                out_->id = integerOf(number);
            } else if (kind != Scalar::Null) {
                out_->badId = true;
            }
            return true;
        case State::GeometryTypeValue:
            if (kind != Scalar::String)
                return bail();
            type_ = MapGeometry::Type::Other;
            for (int t = 0; t < int(MapGeometry::Type::Other); ++t) {
                if (text == MapGeometry::typeName(MapGeometry::Type(t)))
                    type_ = MapGeometry::Type(t);
            }
            levels_ = coordinateLevels(type_);
            if (levels_ == 0)
                return bail();
            state_ = State::GeometryCoordinates;
            return true;
        case State::Coordinates:
            return coordinate(kind, text);
        case State::AttributeValue:
            state_ = State::Attributes;
            return attributeValue(kind, text);
        default:
            return bail();
        }
    }

    bool numberConverted(const JsonNumber& number)
    {
        if (number.kind == JsonNumber::Kind::TooBig || number.kind == JsonNumber::Kind::Malformed)
            return fail();
        return true;
    }

    bool coordinate(Scalar kind, std::string_view text)
    {
        if (kind != Scalar::Number || coordinateDepth_ != levels_ || positionNumbers_ == 2)
            return bail();
        const JsonNumber number = convertJsonNumber(text);
        if (!numberConverted(number))
            return false;
        constexpr std::int64_t kExact = std::int64_t(1) << 53;
        double value = number.real;
        if (number.kind == JsonNumber::Kind::Int64) {
            if (number.int64 < -kExact || number.int64 > kExact)
                return bail();
            value = static_cast<double>(number.int64);
        } else if (number.kind == JsonNumber::Kind::Uint64) {
            if (number.uint64 > std::uint64_t(kExact))
                return bail();
            value = static_cast<double>(number.uint64);
        }
        xy_.push_back(value);
        ++positionNumbers_;
        return true;
    }

    bool attributeValue(Scalar kind, std::string_view text)
    {
        switch (kind) {
        case Scalar::Null:
            values_.emplace_back(std::monostate{});
            return true;
        case Scalar::True:
            values_.emplace_back(true);
            return true;
        case Scalar::False:
            values_.emplace_back(false);
            return true;
        case Scalar::String:
            values_.emplace_back(jsonString(text));
            return true;
        case Scalar::Number:
            break;
        }
        const JsonNumber number = convertJsonNumber(text);
        if (!numberConverted(number))
            return false;
        if (number.kind == JsonNumber::Kind::Int64)
            values_.emplace_back(number.int64);
        else if (number.kind == JsonNumber::Kind::Uint64 &&
                 number.uint64 <= std::uint64_t(std::numeric_limits<std::int64_t>::max()))
            values_.emplace_back(static_cast<std::int64_t>(number.uint64));
        else if (number.kind == JsonNumber::Kind::Uint64)
            values_.emplace_back(static_cast<double>(number.uint64));
        else
            values_.emplace_back(number.real);
        return true;
    }

    bool endAttributes()
    {
        state_ = State::Feature;
        if (keys_ != lastKeys_) {
            for (std::size_t i = 1; i < keys_.size(); ++i) {
                if (std::find(keys_.begin(), keys_.begin() + std::ptrdiff_t(i), keys_[i]) !=
                    keys_.begin() + std::ptrdiff_t(i))
                    return bail();
            }
            std::vector<QString> names;
            names.reserve(keys_.size());
            for (const std::string& key : keys_)
                names.push_back(jsonString(key));
            lastNames_ = MapAttributeNames(std::move(names));
            lastKeys_ = keys_;
        }
        // Into the arena of the range when there is one; the scratch list then serves on.
        if (arena_ != nullptr) {
            out_->attributes = arena_->attributes(lastNames_, values_);
            values_.clear();
        } else {
            out_->attributes = MapAttributes(lastNames_, std::move(values_));
            values_ = {};
        }
        return true;
    }

    MapGeometry makeGeometry()
    {
        // Copied from the scratch arrays, which serve every feature, into the geometry's block.
        return MapGeometry::fromFlat(type_, xy_, partEnds_, polygonEnds_);
    }

    ParsedFeature* out_ = nullptr;
    MapFeatureArena* arena_ = nullptr;
    State state_ = State::Start;
    int depth_ = 0;
    int skipUntil_ = -1;
    bool seenGeometry_ = false;
    bool seenId_ = false;
    bool seenAttributes_ = false;
    MapGeometry::Type type_ = MapGeometry::Type::Other;
    int levels_ = 0;
    int coordinateDepth_ = 0;
    int positionNumbers_ = 0;
    std::vector<double> xy_;
    std::vector<std::uint32_t> partEnds_;
    std::vector<std::uint32_t> polygonEnds_;
    std::vector<std::string> keys_;
    std::vector<MapAttributeValue> values_;
    std::vector<std::string> lastKeys_;
    MapAttributeNames lastNames_;
};

// Reads the entries of one range; false when the text of one is malformed.
class RangeReader {
public:
    RangeReader(std::optional<double> tolerance, MapFeatureArena* arena) : tolerance_(tolerance)
    {
        handler_.setArena(arena);
    }

    bool read(std::string_view text, ParsedFeature& out)
    {
        handler_.begin(&out);
        rapidjson::MemoryStream memory(text.data(), text.size());
        rapidjson::EncodedInputStream<rapidjson::UTF8<>, rapidjson::MemoryStream> stream(memory);
        const rapidjson::ParseResult result = reader_.Parse<kJsonReadFlags>(stream, handler_);
        if (handler_.failed)
            return false;
        if (handler_.odd) {
            out = ParsedFeature();
            return readFromDocument(text, out);
        }
        if (result.IsError())
            return false;
        handler_.finish();
        simplify(out);
        return true;
    }

private:
    bool readFromDocument(std::string_view text, ParsedFeature& out)
    {
        try {
            const rapidjson::Document feature =
                parseJson(QByteArrayView(text.data(), static_cast<qsizetype>(text.size())));
            featureFromValue(feature, names_, out);
        } catch (const JsonParseError&) {
            return false;
        }
        simplify(out);
        return true;
    }

    void simplify(ParsedFeature& out) const
    {
        if (tolerance_ && out.geometry)
            out.geometry = simplifyGeometryForViewer(std::move(*out.geometry), *tolerance_);
    }

    std::optional<double> tolerance_;
    FeatureHandler handler_;
    rapidjson::Reader reader_;
    AttributeNamePool names_;
};

// Ranges of about equal text, several per core so uneven ones even out.
std::vector<std::size_t> rangeStarts(const std::vector<JsonListLayout::Entry>& entries)
{
    std::vector<std::size_t> starts;
    if (entries.empty())
        return starts;
    const std::size_t ranges = std::min(entries.size(), 8 * processorCount());
    const std::size_t first = entries.front().begin;
    const std::size_t total = entries.back().end - first;
    starts.push_back(0);
    for (std::size_t i = 1; i < entries.size(); ++i) {
        if ((entries[i].begin - first) * ranges >= starts.size() * total)
            starts.push_back(i);
    }
    starts.push_back(entries.size());
    return starts;
}

// What one range of the list gives: its features in an arena of their own, in the order of
// the entries that have a geometry object. Those without an id are numbered within the range
// first and renumbered once the features of the ranges before are counted.
struct RangeResult {
    std::shared_ptr<MapFeatureArena> arena;
    std::size_t accepted = 0;
    bool badId = false;
    std::vector<std::size_t> unnumbered;

    // Files one entry's feature.
    void settle(ParsedFeature& parsed)
    {
        if (!parsed.accepted)
            return;
        if (parsed.badId) {
            badId = true;
            return;
        }
        const std::size_t slot = accepted++;
        if (!parsed.id)
            unnumbered.push_back(slot);
        arena->emplace(slot, parsed.id.value_or(std::int64_t(slot) + 1), std::move(*parsed.geometry),
                       std::move(parsed.attributes));
    }
};

// Gives back to the system the whole pages of [begin, end) of a text no longer read.
void releaseText(char* text, std::size_t begin, std::size_t end)
{
    if (text != nullptr && end > begin)
        releasePages(text + begin, end - begin);
}

} // namespace

KvxFeatureReader::KvxFeatureReader(QByteArrayView text, std::optional<double> simplifyTolerance,
                                   const ProgressRange& progress, platform::Executor& executor)
{
    read(text, nullptr, {}, simplifyTolerance, progress, executor);
}

KvxFeatureReader::KvxFeatureReader(QByteArray text, const std::function<QByteArray()>& reload,
                                   std::optional<double> simplifyTolerance, const ProgressRange& progress,
                                   platform::Executor& executor)
{
    // Only a buffer of this reader's own may have its pages given back.
    char* own = text.isDetached() ? text.data() : nullptr;
    read(text, own, reload, simplifyTolerance, progress, executor);
}

void KvxFeatureReader::read(QByteArrayView text, char* releasable, const std::function<QByteArray()>& reload,
                            std::optional<double> simplifyTolerance, const ProgressRange& progress,
                            platform::Executor& executor)
{
    progress.throwIfCanceled();
    const std::string_view whole(text.data(), static_cast<std::size_t>(text.size()));
    std::vector<RangeResult> results;
    JsonListLayout layout;
    bool read = false;
    bool released = false;
    if (locateJsonListInParallel(whole, "features", layout, executor) || locateJsonList(whole, "features", layout)) {
        // The object without its list is small: it is read as a document.
        std::string rest;
        rest.reserve(whole.size() - (layout.close - layout.open) + 2);
        rest.append(whole.substr(0, layout.open)).append("[]").append(whole.substr(layout.close + 1));
        std::optional<rapidjson::Document> object;
        try {
            object.emplace(parseJson(QByteArrayView(rest.data(), static_cast<qsizetype>(rest.size()))));
        } catch (const JsonParseError&) {
        }
        if (object) {
            const std::vector<std::size_t> starts = rangeStarts(layout.entries);
            const std::size_t ranges = starts.empty() ? 0 : starts.size() - 1;
            results.resize(ranges);
            std::atomic<std::size_t> done{0};
            std::atomic<bool> malformed{false};
            released = releasable != nullptr;
            parallelFor(
                ranges,
                [&](std::size_t range) {
                    progress.checkpoint(done++, ranges);
                    RangeResult& result = results[range];
                    result.arena = MapFeatureArena::create(starts[range + 1] - starts[range]);
                    RangeReader reader(simplifyTolerance, result.arena.get());
                    for (std::size_t i = starts[range]; i < starts[range + 1] && !malformed; ++i) {
                        const JsonListLayout::Entry& entry = layout.entries[i];
                        ParsedFeature parsed;
                        if (!reader.read(whole.substr(entry.begin, entry.end - entry.begin), parsed)) {
                            malformed = true;
                            return;
                        }
                        result.settle(parsed);
                    }
                    // The features of the range hold all they need of its text.
                    releaseText(releasable, layout.entries[starts[range]].begin,
                                layout.entries[starts[range + 1] - 1].end);
                },
                processorCount(), executor);
            if (!malformed) {
                read = true;
                if (const rapidjson::Value* type = jsonMember(*object, "geometryType"))
                    geometryType_ = jsonValueText(*type);
            }
        }
    }
    if (!read) {
        // Text the scan cannot split, or malformed text: parseJson reads it whole (and gives
        // the failure of the first fault in text order), from a fresh copy when the pages
        // of this one have been given back.
        progress.throwIfCanceled();
        results.clear();
        QByteArray again;
        if (released && reload) {
            again = reload();
            text = again;
        }
        const rapidjson::Document document = parseJson(text);
        if (!document.IsObject())
            return;
        if (const rapidjson::Value* type = jsonMember(document, "geometryType"))
            geometryType_ = jsonValueText(*type);
        const rapidjson::Value* list = jsonMember(document, "features");
        if (list != nullptr && list->IsArray()) {
            AttributeNamePool names;
            RangeResult& result = results.emplace_back();
            result.arena = MapFeatureArena::create(list->Size());
            for (rapidjson::SizeType i = 0; i < list->Size(); ++i) {
                ParsedFeature parsed;
                featureFromValue((*list)[i], names, parsed);
                if (simplifyTolerance && parsed.geometry)
                    parsed.geometry = simplifyGeometryForViewer(std::move(*parsed.geometry), *simplifyTolerance);
                result.settle(parsed);
            }
        }
    }
    isObject_ = true;

    // A bad id anywhere fails the read; a missing one is the feature's place among all.
    std::size_t accepted = 0;
    for (const RangeResult& result : results) {
        if (result.badId) {
            badId_ = true;
            return;
        }
        accepted += result.accepted;
    }
    // The places of the entries are not needed any more; the list of features takes as much.
    layout.entries = {};
    // Each range lists its features into its own place of the whole list, side by side.
    std::vector<std::size_t> before(results.size() + 1, 0);
    for (std::size_t r = 0; r < results.size(); ++r)
        before[r + 1] = before[r] + results[r].accepted;
    features_.resize(accepted);
    parallelFor(
        results.size(),
        [&](std::size_t r) {
            RangeResult& result = results[r];
            for (const std::size_t slot : result.unnumbered)
                result.arena->renumber(slot, std::int64_t(before[r] + slot) + 1);
            result.unnumbered = {};
            for (std::size_t slot = 0; slot < result.accepted; ++slot)
                features_[before[r] + slot] = result.arena->feature(slot);
        },
        processorCount(), executor);
    progress.report(1.0);
}

} // namespace formloom
