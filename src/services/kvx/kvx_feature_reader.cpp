#include "services/kvx/kvx_feature_reader.h"

#include "core/huge_pages.h"
#include "core/json_list_split.h"
#include "core/json_reader.h"
#include "core/parallel_for.h"
#include "core/shared_loop.h"
#include "models/map_feature_arena.h"
#include "platform/threads/thread_name.h"
#include "services/display_simplification.h"
#include "services/kvx/coordinate_split.h"
#include "services/kvx/feature_list_scan.h"
#include "services/kvx/kvx_memory_budget.h"
#include "services/kvx/zip_archive.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <exception>
#include <limits>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace formloom {

namespace {

// What one entry of the list gives before the features get their ids.
struct ParsedFeature {
    bool accepted = false; // has a geometry object
    bool badId = false;
    std::optional<std::int64_t> id;
    std::optional<MapGeometry> geometry;
    MapAttributes attributes;
    // The bytes of the texts made for it alone (shared ones not counted).
    std::uint64_t textBytes = 0;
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

// Whether a key appears more than once among `keys`: small lists by a scan, large ones
// through a set, so a feature with very many attributes costs time in step with them.
bool keysRepeat(const std::vector<std::string>& keys)
{
    constexpr std::size_t kScanLimit = 32;
    if (keys.size() <= kScanLimit) {
        for (std::size_t i = 1; i < keys.size(); ++i) {
            if (std::find(keys.begin(), keys.begin() + std::ptrdiff_t(i), keys[i]) != keys.begin() + std::ptrdiff_t(i))
                return true;
        }
        return false;
    }
    std::unordered_set<std::string_view> seen;
    seen.reserve(keys.size());
    for (const std::string& key : keys) {
        if (!seen.insert(key).second)
            return true;
    }
    return false;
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
    // The geometry type of the feature walked last.
    MapGeometry::Type type() const { return type_; }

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

    // Builds the feature's geometry once its text has been walked, simplified for display
    // with `tolerance` when there is one, straight from the arrays read.
    void finish(std::optional<double> tolerance)
    {
        if (!out_->accepted)
            return;
        out_->geometry = tolerance ? simplifyFlatForViewer(type_, xy_, partEnds_, polygonEnds_, *tolerance)
                                   : MapGeometry::fromFlat(type_, xy_, partEnds_, polygonEnds_);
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
            values_.emplace_back(sharedText(text));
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

    // The text of an attribute value. Columns such as kinds, states or dates repeat a few
    // texts over many features: the features of a run that share a text in a column share
    // one copy of it (equal texts, so nothing else can tell).
    QString sharedText(std::string_view text)
    {
        // A long text is hardly repeated: it is made once, with no copy kept for the lookup.
        if (text.size() > kLongestSharedText) {
            out_->textBytes += KvxMemoryBudget::kTextBytesPerByte * text.size();
            return arena_ != nullptr ? arena_->text(text) : jsonString(text);
        }
        const std::size_t column = keys_.size() - 1;
        if (column >= textsByColumn_.size())
            textsByColumn_.resize(column + 1);
        std::unordered_map<std::string, QString>& texts = textsByColumn_[column];
        lookup_.assign(text);
        if (const auto found = texts.find(lookup_); found != texts.end())
            return found->second;
        QString value = arena_ != nullptr ? arena_->text(text) : jsonString(text);
        out_->textBytes += KvxMemoryBudget::kTextBytesPerByte * text.size();
        if (texts.size() < kSharedTextsPerColumn)
            texts.emplace(lookup_, value);
        return value;
    }

    bool endAttributes()
    {
        state_ = State::Feature;
        if (keys_ != lastKeys_) {
            // Repeated keys are read from a document, which keeps each one's last value.
            if (keysRepeat(keys_))
                return bail();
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
    // Texts met in each column by its place among the keys, a few per column at most.
    static constexpr std::size_t kSharedTextsPerColumn = 64;
    static constexpr std::size_t kLongestSharedText = 256;
    std::vector<std::unordered_map<std::string, QString>> textsByColumn_;
    std::string lookup_;
    MapAttributeNames lastNames_;
};

// Reads the entries of one range; false when the text of one is malformed.
class RangeReader {
public:
    // A feature of a long text has its coordinates read by the threads of `loop`, when given.
    RangeReader(std::optional<double> tolerance, MapFeatureArena* arena, KvxMemoryBudget* budget = nullptr,
                ParallelLoop loop = {})
        : tolerance_(tolerance), budget_(budget), loop_(std::move(loop))
    {
        handler_.setArena(arena);
    }

    bool read(std::string_view text, ParsedFeature& out)
    {
        // A long entry is held, with the parser's copy of its texts, while it is read.
        const KvxBudgetHold held(text.size() >= kLongEntry ? budget_ : nullptr,
                                 KvxMemoryBudget::kReadBytesPerByte * text.size());
        if (text.size() >= kDirectFeatureText && readSplit(text, out))
            return true;
        handler_.begin(&out);
        // Before an entry of a list a byte order mark is no JSON.
        const rapidjson::ParseResult result = readJsonText(reader_, text, handler_, ByteOrderMark::Refused);
        if (handler_.failed)
            return false;
        if (handler_.odd) {
            out = ParsedFeature();
            return readFromDocument(text, out);
        }
        if (result.IsError())
            return false;
        handler_.finish(tolerance_);
        return true;
    }

private:
    // Reads a feature whose coordinates are read apart from the rest of its text (on several
    // threads when it is long), the rest walked without them; false, with nothing made, when
    // it is to be read as any other.
    bool readSplit(std::string_view text, ParsedFeature& out)
    {
        std::optional<SplitCoordinates> split = loop_ && text.size() >= kSplitFeatureText
                                                    ? readCoordinatesInParallel(text, tolerance_, loop_)
                                                    : readCoordinates(text, tolerance_, coordinates_);
        if (!split)
            return false;
        skeleton_.assign(text.substr(0, split->open)).append("[]").append(text.substr(split->close + 1));
        handler_.begin(&out);
        const rapidjson::ParseResult result = readJsonText(reader_, skeleton_, handler_, ByteOrderMark::Refused);
        if (handler_.failed || handler_.odd || result.IsError() || !out.accepted || handler_.type() != split->type) {
            out = ParsedFeature();
            return false;
        }
        out.geometry = std::move(split->geometry);
        return true;
    }

    bool readFromDocument(std::string_view text, ParsedFeature& out)
    {
        const KvxBudgetHold held(text.size() >= kLongEntry ? budget_ : nullptr,
                                 KvxMemoryBudget::kDocumentBytesPerByte * text.size());
        // Its texts take at most as many characters as the entry has bytes.
        out.textBytes = KvxMemoryBudget::kTextBytesPerByte * text.size();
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

    // Entries of this many bytes are held against the budget while they are read; shorter
    // ones are bounded by the runs of text read at once.
    static constexpr std::size_t kLongEntry = std::size_t(1) << 20;

    std::optional<double> tolerance_;
    KvxMemoryBudget* budget_;
    ParallelLoop loop_;
    FeatureHandler handler_;
    rapidjson::Reader reader_;
    AttributeNamePool names_;
    std::string skeleton_;
    CoordinateScratch coordinates_;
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
    // The budget the features are taken from, and what they cost that is not taken yet.
    KvxMemoryBudget* budget = nullptr;
    std::uint64_t untaken = 0;

    // Takes what the features filed cost from the budget, at the least every kTakeBytes.
    void take(std::uint64_t bytes, std::uint64_t atLeast = kTakeBytes)
    {
        untaken += bytes;
        if (budget != nullptr && untaken >= atLeast) {
            budget->take(untaken);
            untaken = 0;
        }
    }
    static constexpr std::uint64_t kTakeBytes = std::uint64_t(1) << 20;

    // Files one entry's feature.
    void settle(ParsedFeature& parsed)
    {
        if (!parsed.accepted)
            return;
        if (parsed.badId) {
            badId = true;
            return;
        }
        const std::size_t positions = parsed.geometry->positionCount();
        take(KvxMemoryBudget::kFeatureBytes + parsed.textBytes +
             (positions > 1 ? KvxMemoryBudget::kPositionBytes * positions : 0));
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

// Lists the features of the ranges in order into `features`; false, with none listed, when
// one has an id that is not a number. A missing id is the feature's place among all.
bool collectFeatures(std::vector<RangeResult>& results, std::vector<MapFeaturePointer>& features,
                     platform::Executor& executor)
{
    std::size_t accepted = 0;
    for (const RangeResult& result : results) {
        if (result.badId)
            return false;
        accepted += result.accepted;
    }
    // Each range lists its features into its own place of the whole list, side by side.
    std::vector<std::size_t> before(results.size() + 1, 0);
    for (std::size_t r = 0; r < results.size(); ++r)
        before[r + 1] = before[r] + results[r].accepted;
    if (features.capacity() < accepted) {
        features = {};
        features.reserve(accepted);
        touchFreshPages(features.data(), accepted * sizeof(MapFeaturePointer), executor);
    }
    features.resize(accepted);
    parallelFor(
        results.size(),
        [&](std::size_t r) {
            RangeResult& result = results[r];
            for (const std::size_t slot : result.unnumbered)
                result.arena->renumber(slot, std::int64_t(before[r] + slot) + 1);
            result.unnumbered = {};
            for (std::size_t slot = 0; slot < result.accepted; ++slot)
                features[before[r] + slot] = result.arena->feature(slot);
        },
        processorCount(), executor);
    return true;
}

} // namespace

KvxFeatureReader::KvxFeatureReader(QByteArrayView text, std::optional<double> simplifyTolerance,
                                   const ProgressRange& progress, platform::Executor& executor,
                                   KvxMemoryBudget* budget)
{
    read(text, nullptr, {}, simplifyTolerance, progress, executor, budget);
}

KvxFeatureReader::KvxFeatureReader(QByteArray text, const std::function<QByteArray()>& reload,
                                   std::optional<double> simplifyTolerance, const ProgressRange& progress,
                                   platform::Executor& executor, KvxMemoryBudget* budget)
{
    // Only a buffer of this reader's own may have its pages given back.
    char* own = text.isDetached() ? text.data() : nullptr;
    read(text, own, reload, simplifyTolerance, progress, executor, budget);
}

namespace {

// Appends `text` without the white space between its tokens (a JSON text reads the same).
void appendWithoutSpace(std::string& out, std::string_view text)
{
    bool inString = false;
    bool escaped = false;
    for (const char c : text) {
        if (inString)
            stepInJsonString(c, inString, escaped);
        else if (isJsonSpace(c))
            continue;
        else if (c == '"')
            inString = true;
        out.push_back(c);
    }
}

// Throws KvxBudgetExceeded unless a document of `text` fits in `budget` (when there is one).
void checkDocumentFits(const KvxMemoryBudget* budget, std::size_t text)
{
    if (budget != nullptr)
        budget->check(KvxMemoryBudget::kDocumentBytesPerByte * text, KvxBudgetExceeded::Part::LayerData);
}

} // namespace

void KvxFeatureReader::read(QByteArrayView text, char* releasable, const std::function<QByteArray()>& reload,
                            std::optional<double> simplifyTolerance, const ProgressRange& progress,
                            platform::Executor& executor, KvxMemoryBudget* budget)
{
    progress.throwIfCanceled();
    const std::string_view whole(text.data(), static_cast<std::size_t>(text.size()));
    std::vector<RangeResult> results;
    JsonListLayout layout;
    bool read = false;
    bool released = false;
    if (locateJsonListInParallel(whole, "features", layout, executor) || locateJsonList(whole, "features", layout)) {
        // Each entry makes a feature at the most, and its place is held while they are made.
        if (budget != nullptr) {
            budget->check(layout.entries.size() * (KvxMemoryBudget::kFeatureBytes + sizeof(JsonListLayout::Entry)),
                          KvxBudgetExceeded::Part::LayerData);
        }
        // The object without its list is small once its white space is dropped: it is read
        // as a document.
        std::string rest;
        appendWithoutSpace(rest, whole.substr(0, layout.open));
        rest.append("[]");
        appendWithoutSpace(rest, whole.substr(layout.close + 1));
        checkDocumentFits(budget, rest.size());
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
                    result.budget = budget;
                    RangeReader reader(simplifyTolerance, result.arena.get(), budget,
                                       [&executor](std::size_t count, const std::function<void(std::size_t)>& body) {
                                           SharedLoop::runOn(std::make_shared<SharedLoop>(count, body),
                                                             std::min(count, processorCount()), executor);
                                       });
                    for (std::size_t i = starts[range]; i < starts[range + 1] && !malformed; ++i) {
                        const JsonListLayout::Entry& entry = layout.entries[i];
                        ParsedFeature parsed;
                        if (!reader.read(whole.substr(entry.begin, entry.end - entry.begin), parsed)) {
                            malformed = true;
                            return;
                        }
                        result.settle(parsed);
                    }
                    result.take(0, 1);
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
        checkDocumentFits(budget, static_cast<std::size_t>(text.size()));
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
            result.budget = budget;
            for (rapidjson::SizeType i = 0; i < list->Size(); ++i) {
                ParsedFeature parsed;
                featureFromValue((*list)[i], names, parsed);
                if (simplifyTolerance && parsed.geometry)
                    parsed.geometry = simplifyGeometryForViewer(std::move(*parsed.geometry), *simplifyTolerance);
                result.settle(parsed);
            }
            result.take(0, 1);
        }
    }
    isObject_ = true;
    // The places of the entries are not needed any more; the list of features takes as much.
    layout.entries = {};
    badId_ = !collectFeatures(results, features_, executor);
    progress.report(1.0);
}

namespace {

// A run of complete entries of the features list and the text they stand in.
struct EntryRun {
    std::string text;
    std::vector<JsonListLayout::Entry> entries;
    RangeResult* result = nullptr;
};

// The start of the object and what follows its list are kept up to this size; longer ones
// are left to the whole read.
constexpr std::size_t kMaxOuterText = std::size_t(1) << 20;
// Entries are read in runs of at most this much text, and of less in a text too short to
// give several runs to each core.
constexpr std::size_t kMaxRunText = std::size_t(1) << 20;
constexpr std::size_t kMinRunText = std::size_t(16) << 10;

// A run's text past this size holds a long entry.
constexpr std::size_t kLongRunText = std::size_t(4) << 20;

std::size_t runTextFor(std::size_t expectedText)
{
    return std::clamp<std::size_t>(expectedText / (4 * processorCount()), kMinRunText, kMaxRunText);
}

} // namespace

// What the stream and the threads that read its runs share; a thread that starts late
// still holds it.
struct KvxFeatureStream::State {
    enum class Phase { Start, BeforeEntry, AfterComma, InEntry, AfterEntry, After, Failed };

    State(std::optional<double> tolerance, platform::Executor& executor, std::size_t expectedText,
          KvxMemoryBudget* budget)
        : tolerance(tolerance), executor(executor), expectedText(expectedText), runText(runTextFor(expectedText)),
          budget(budget)
    {}

    const std::optional<double> tolerance;
    platform::Executor& executor;
    const std::size_t expectedText;
    const std::size_t runText;
    KvxMemoryBudget* const budget;
    std::size_t received = 0; // of the text, so far

    // The caller's side: where the scan of the list stands.
    Phase phase = Phase::Start;
    std::string start;       // the object up to its list, then up to the list's bracket
    std::string after;       // what follows the list's closing bracket
    EntryRun run;            // the run being gathered
    std::size_t scanned = 0; // of run.text
    std::size_t entryBegin = 0;
    int nested = 0;
    bool inString = false;
    bool escaped = false;
    std::deque<RangeResult> results;

    // Shared with the threads that read runs.
    std::mutex mutex;
    std::condition_variable idle;
    std::deque<EntryRun> queue;
    std::size_t busy = 0;    // runs being read
    std::size_t helpers = 0; // threads taking runs
    // Texts of runs read, kept for the runs to come: memory written to once already costs no
    // page faults when it is written again. One long one is kept for the next long entry.
    std::vector<std::string> spareTexts;
    std::string longSpare;
    std::atomic<bool> malformed{false};
    std::exception_ptr failure;
    // The budget's refusal that stopped the stream.
    std::optional<KvxBudgetExceeded> refused;

    // Stops the stream for good on a refusal of the budget.
    bool refuse(const KvxBudgetExceeded& refusal)
    {
        {
            std::lock_guard lock(mutex);
            if (!refused)
                refused = refusal;
        }
        malformed = true;
        return false;
    }

    // Drops the text after the last entry gathered while the scan stands between entries: it
    // holds white space and a comma at most, which nothing reads again.
    void dropGap()
    {
        if (phase != Phase::BeforeEntry && phase != Phase::AfterComma && phase != Phase::AfterEntry)
            return;
        const std::size_t keep = run.entries.empty() ? 0 : run.entries.back().end;
        if (run.text.size() >= keep + ZipReader::kPieceSize) {
            run.text.resize(keep);
            scanned = keep;
        }
    }

    // Whether the text held now fits in the budget: once, and once more for the parser's
    // copy of the texts of the entry not yet complete, which may be one long text.
    bool heldTextFits()
    {
        if (budget == nullptr)
            return true;
        const std::size_t entry = phase == Phase::InEntry ? run.text.size() - entryBegin : 0;
        try {
            budget->check(run.text.size() + (KvxMemoryBudget::kReadBytesPerByte - 1) * entry,
                          KvxBudgetExceeded::Part::LayerData, true);
        } catch (const KvxBudgetExceeded& refusal) {
            return refuse(refusal);
        }
        return true;
    }
    // Loops over the parts of a long feature, which threads take on between runs.
    std::vector<std::shared_ptr<SharedLoop>> loops;

    bool fail()
    {
        phase = Phase::Failed;
        return false;
    }

    // Reads one run into its result; malformed text marks the stream.
    void read(EntryRun& entries)
    {
        try {
            RangeResult& result = *entries.result;
            result.arena = MapFeatureArena::create(entries.entries.size());
            result.budget = budget;
            RangeReader reader(tolerance, result.arena.get(), budget,
                               [this](std::size_t count, const std::function<void(std::size_t)>& body) {
                                   runShared(count, body);
                               });
            const std::string_view text(entries.text);
            for (const JsonListLayout::Entry& entry : entries.entries) {
                if (malformed)
                    return;
                ParsedFeature parsed;
                if (!reader.read(text.substr(entry.begin, entry.end - entry.begin), parsed)) {
                    malformed = true;
                    return;
                }
                result.settle(parsed);
            }
            result.take(0, 1);
        } catch (const KvxBudgetExceeded& refusal) {
            refuse(refusal);
        } catch (...) {
            std::lock_guard lock(mutex);
            if (!failure)
                failure = std::current_exception();
            malformed = true;
        }
    }

    // Makes room for `more` bytes of text in the run. A run that holds a long entry takes the
    // long text kept, or grows once to take what is still to come of the text as well (its
    // pages are only taken as they are written), in huge pages, rather than doubling: each
    // doubling copies all of it into fresh pages.
    void reserveRunText(std::size_t more)
    {
        std::string& text = run.text;
        const std::size_t needed = text.size() + more;
        if (needed <= text.capacity())
            return;
        std::string bigger;
        if (text.size() >= kLongRunText) {
            std::lock_guard lock(mutex);
            if (longSpare.capacity() >= needed)
                bigger = std::move(longSpare);
        }
        if (bigger.capacity() >= needed) {
            bigger.assign(text);
            text = std::move(bigger);
            return;
        }
        std::size_t capacity = std::max(needed, 2 * text.capacity());
        if (text.size() >= kLongRunText)
            capacity = std::max(capacity, needed + (expectedText > received ? expectedText - received : 0));
        bigger.reserve(capacity);
        adviseHugePages(bigger.data(), bigger.capacity());
        bigger.append(text);
        text = std::move(bigger);
    }

    // Runs a loop whose iterations the threads that read runs, and others of the executor,
    // take on as they come free.
    void runShared(std::size_t count, const std::function<void(std::size_t)>& body)
    {
        const auto loop = std::make_shared<SharedLoop>(count, body);
        {
            std::lock_guard lock(mutex);
            loops.push_back(loop);
        }
        struct Unlist {
            State& state;
            const std::shared_ptr<SharedLoop>& loop;
            ~Unlist()
            {
                std::lock_guard lock(state.mutex);
                state.loops.erase(std::find(state.loops.begin(), state.loops.end(), loop));
            }
        } unlist{*this, loop};
        SharedLoop::runOn(loop, std::min(count, processorCount()), executor);
    }

    // Takes iterations of a loop in progress; false when none had any left.
    bool helpLoop()
    {
        std::shared_ptr<SharedLoop> loop;
        {
            std::lock_guard lock(mutex);
            for (const std::shared_ptr<SharedLoop>& running : loops) {
                if (!running->taken()) {
                    loop = running;
                    break;
                }
            }
        }
        return loop != nullptr && loop->help();
    }

    // Helps a loop in progress, or takes the next queued run and reads it; false when there
    // was neither.
    bool readNext()
    {
        if (helpLoop())
            return true;
        EntryRun entries;
        {
            std::lock_guard lock(mutex);
            if (queue.empty())
                return false;
            entries = std::move(queue.front());
            queue.pop_front();
            ++busy;
        }
        read(entries);
        entries.entries = {};
        entries.text.clear();
        std::lock_guard lock(mutex);
        // Texts are kept for the next runs, as many as may be queued and read at once; the
        // pages of others go before the rest are told.
        if (spareTexts.size() < 3 * processorCount() + 2 && entries.text.capacity() <= kLongRunText) {
            spareTexts.push_back(std::move(entries.text));
        } else if (entries.text.capacity() > std::max(kLongRunText, longSpare.capacity())) {
            longSpare = std::move(entries.text);
        } else {
            releasePages(entries.text.data(), entries.text.capacity());
            entries.text = {};
        }
        --busy;
        idle.notify_all();
        return true;
    }

    // Waits until no run is queued or being read, reading queued ones itself.
    void drain()
    {
        while (readNext()) {
        }
        std::unique_lock lock(mutex);
        idle.wait(lock, [&] { return busy == 0 && queue.empty(); });
    }

    // Asks for one more thread to read runs while the executor has one free.
    void addHelper(const std::shared_ptr<State>& self)
    {
        {
            std::lock_guard lock(mutex);
            if (helpers + 1 >= processorCount())
                return;
            ++helpers;
        }
        bool started = false;
        try {
            started = executor.tryStartNow(
                [self] {
                    while (self->readNext()) {
                    }
                    std::lock_guard lock(self->mutex);
                    --self->helpers;
                },
                platform::currentThreadName());
        } catch (...) {
        }
        if (!started) {
            std::lock_guard lock(mutex);
            --helpers;
        }
    }

    // Hands the gathered complete entries to the threads; the text after the last of them
    // starts the next run.
    void dispatch(const std::shared_ptr<State>& self)
    {
        if (run.entries.empty())
            return;
        // The run ends with the first entry that reaches its size; the entries after it
        // start the next.
        auto last = std::find_if(run.entries.begin(), run.entries.end(),
                                 [&](const JsonListLayout::Entry& entry) { return entry.end >= runText; });
        if (last == run.entries.end())
            --last;
        const std::size_t cut = last->end;
        EntryRun next;
        {
            std::lock_guard lock(mutex);
            if (!spareTexts.empty()) {
                next.text = std::move(spareTexts.back());
                spareTexts.pop_back();
            }
        }
        next.text.reserve(std::max(runText, run.text.size() - cut) + ZipReader::kPieceSize);
        next.text.append(run.text, cut, std::string::npos);
        for (auto entry = last + 1; entry != run.entries.end(); ++entry)
            next.entries.push_back({entry->begin - cut, entry->end - cut});
        run.entries.erase(last + 1, run.entries.end());
        if (phase == Phase::InEntry)
            entryBegin -= cut;
        scanned -= cut;
        run.text.resize(cut);
        run.result = &results.emplace_back();
        std::size_t queued = 0;
        {
            std::lock_guard lock(mutex);
            queue.push_back(std::move(run));
            queued = queue.size();
        }
        run = std::move(next);
        addHelper(self);
        // The text waiting to be read stays within a few runs per core: beyond that the
        // caller reads one itself.
        if (queued > 2 * processorCount())
            readNext();
    }

    // The first of `text`'s bytes from `i` on that is a quote, a backslash or a bracket, or
    // `size`: sixteen bytes at a time where the processor allows.
    static std::size_t nextMark(const char* text, std::size_t i, std::size_t size, const std::array<bool, 256>& marks)
    {
#if defined(__SSE2__)
        const __m128i quote = _mm_set1_epi8('"');
        const __m128i backslash = _mm_set1_epi8('\\');
        // '{' '}' '[' ']' are 0x7B 0x7D 0x5B 0x5D: with bit 5 set, 0x7B or 0x7D.
        const __m128i caseBit = _mm_set1_epi8(0x20);
        const __m128i openBrace = _mm_set1_epi8('{');
        const __m128i closeBrace = _mm_set1_epi8('}');
        for (; i + 16 <= size; i += 16) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
            const __m128i folded = _mm_or_si128(bytes, caseBit);
            const __m128i hits =
                _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, quote), _mm_cmpeq_epi8(bytes, backslash)),
                             _mm_or_si128(_mm_cmpeq_epi8(folded, openBrace), _mm_cmpeq_epi8(folded, closeBrace)));
            if (const int mask = _mm_movemask_epi8(hits))
                return i + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
        }
#endif
        while (i < size && !marks[static_cast<unsigned char>(text[i])])
            ++i;
        return i;
    }

#if defined(__SSE2__)
    // The quotes, backslashes, opening and closing brackets of the 64 bytes at `text`, a bit
    // for each byte.
    struct BlockMarks {
        std::uint64_t quotes = 0;
        std::uint64_t backslashes = 0;
        std::uint64_t opens = 0;
        std::uint64_t closes = 0;
    };
    static BlockMarks blockMarks(const char* text)
    {
        const __m128i quote = _mm_set1_epi8('"');
        const __m128i backslash = _mm_set1_epi8('\\');
        const __m128i caseBit = _mm_set1_epi8(0x20);
        const __m128i openBrace = _mm_set1_epi8('{');
        const __m128i closeBrace = _mm_set1_epi8('}');
        BlockMarks marks;
        for (int k = 0; k < 4; ++k) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + 16 * k));
            const __m128i folded = _mm_or_si128(bytes, caseBit);
            const auto bits = [&](__m128i hits) {
                return std::uint64_t(static_cast<unsigned>(_mm_movemask_epi8(hits))) << (16 * k);
            };
            marks.quotes |= bits(_mm_cmpeq_epi8(bytes, quote));
            marks.backslashes |= bits(_mm_cmpeq_epi8(bytes, backslash));
            marks.opens |= bits(_mm_cmpeq_epi8(folded, openBrace));
            marks.closes |= bits(_mm_cmpeq_epi8(folded, closeBrace));
        }
        return marks;
    }

    // Bit k of the result: whether an odd number of the bits 0 to k of `bits` are set.
    static std::uint64_t prefixXor(std::uint64_t bits)
    {
        for (int shift = 1; shift < 64; shift *= 2)
            bits ^= bits << shift;
        return bits;
    }
#endif

    // Within an entry: moves on from `i` to the bracket that ends it (noting the entry, the
    // phase then AfterEntry) or to `size`, where the scan waits for more text.
    std::size_t entryEnd(const char* text, std::size_t i, std::size_t size)
    {
        // Only quotes, backslashes and brackets change what the scan knows.
        static constexpr auto kMarks = [] {
            std::array<bool, 256> marks{};
            for (const unsigned char c : {'"', '\\', '{', '}', '[', ']'})
                marks[c] = true;
            return marks;
        }();
#if defined(__SSE2__)
        // Below this the scan goes mark by mark: the rest of a block that holds a backslash.
        std::size_t byMark = i;
#endif
        for (; i < size; ++i) {
#if defined(__SSE2__)
            // 64 bytes at a time while they hold no backslash: the quotes tell which bytes lie
            // inside texts, and only the brackets outside them are followed one by one.
            while (!escaped && i >= byMark && i + 64 <= size) {
                const BlockMarks marks = blockMarks(text + i);
                if (marks.backslashes != 0) {
                    byMark = i + 64;
                    break;
                }
                const std::uint64_t inside = prefixXor(marks.quotes) ^ (inString ? ~std::uint64_t(0) : 0);
                const std::uint64_t opens = marks.opens & ~inside;
                std::uint64_t brackets = opens | (marks.closes & ~inside);
                for (; brackets != 0; brackets &= brackets - 1) {
                    const int bit = __builtin_ctzll(brackets);
                    if ((opens >> bit) & 1) {
                        if (2 + ++nested > kMaxJsonDepth) {
                            inString = false;
                            fail();
                            return i + std::size_t(bit);
                        }
                    } else if (--nested == 0) {
                        inString = false;
                        run.entries.push_back({entryBegin, i + std::size_t(bit) + 1});
                        phase = Phase::AfterEntry;
                        return i + std::size_t(bit);
                    }
                }
                inString = (inside >> 63) != 0;
                i += 64;
            }
            if (i >= size)
                break;
#endif
            if (!escaped)
                i = nextMark(text, i, size, kMarks);
            if (i == size)
                break;
            const char c = text[i];
            if (inString) {
                stepInJsonString(c, inString, escaped);
            } else if (c == '"') {
                inString = true;
            } else if (c == '{' || c == '[') {
                if (2 + ++nested > kMaxJsonDepth) {
                    fail();
                    return i;
                }
            } else if (c == '}' || c == ']') {
                if (--nested == 0) {
                    run.entries.push_back({entryBegin, i + 1});
                    phase = Phase::AfterEntry;
                    return i;
                }
            }
        }
        return size;
    }

    // Scans run.text from `scanned` for the entries of the list, as locateJsonList finds them.
    bool scanEntries()
    {
        const char* text = run.text.data();
        const std::size_t size = run.text.size();
        std::size_t i = scanned;
        for (; i < size && phase != Phase::After; ++i) {
            const char c = text[i];
            switch (phase) {
            case Phase::BeforeEntry:
            case Phase::AfterComma:
                if (isJsonSpace(c))
                    break;
                if (c == ']' && phase == Phase::BeforeEntry) {
                    phase = Phase::After;
                    break;
                }
                // Entries of other kinds are rare enough for the whole read.
                if (c != '{' && c != '[')
                    return fail();
                entryBegin = i;
                nested = 1;
                if (2 + nested > kMaxJsonDepth)
                    return fail();
                phase = Phase::InEntry;
                break;
            case Phase::InEntry:
                i = entryEnd(text, i, size);
                if (i == size)
                    --i;
                else if (phase == Phase::Failed)
                    return false;
                break;
            case Phase::AfterEntry:
                if (isJsonSpace(c))
                    break;
                if (c == ',')
                    phase = Phase::AfterComma;
                else if (c == ']')
                    phase = Phase::After;
                else
                    return fail();
                break;
            default:
                return fail();
            }
        }
        scanned = i;
        if (phase == Phase::After) {
            // What follows the list's bracket belongs to the object around it.
            after.append(run.text, i, std::string::npos);
            run.text.resize(i);
            if (after.size() > kMaxOuterText)
                return fail();
        }
        return true;
    }
};

KvxFeatureStream::KvxFeatureStream(std::optional<double> simplifyTolerance, std::size_t expectedText,
                                   platform::Executor& executor, KvxMemoryBudget* budget)
    : state_(std::make_shared<State>(simplifyTolerance, executor, expectedText, budget))
{
    state_->run.text.reserve(state_->runText + ZipReader::kPieceSize);
}

KvxFeatureStream::~KvxFeatureStream()
{
    state_->malformed = true;
    {
        std::lock_guard lock(state_->mutex);
        state_->queue.clear();
    }
    state_->drain();
}

bool KvxFeatureStream::add(std::string_view piece)
{
    State& s = *state_;
    if (s.malformed)
        return s.fail();
    switch (s.phase) {
    case State::Phase::Start: {
        s.start.append(piece);
        const std::size_t open = locateJsonListOpening(s.start, "features");
        if (open == std::string_view::npos)
            return s.start.size() <= kMaxOuterText || s.fail();
        s.run.text.append(s.start, open + 1, std::string::npos);
        s.start.resize(open);
        s.phase = State::Phase::BeforeEntry;
        break;
    }
    case State::Phase::After:
        s.after.append(piece);
        return s.after.size() <= kMaxOuterText || s.fail();
    case State::Phase::Failed:
        return false;
    default:
        s.reserveRunText(piece.size());
        s.run.text.append(piece);
        break;
    }
    s.received += piece.size();
    if (!s.scanEntries())
        return false;
    s.dropGap();
    if (!s.heldTextFits())
        return false;
    while (s.run.text.size() >= s.runText && !s.run.entries.empty())
        s.dispatch(state_);
    return true;
}

void KvxFeatureStream::throwIfRefused()
{
    State& s = *state_;
    s.drain();
    std::lock_guard lock(s.mutex);
    if (s.refused)
        throw *s.refused;
}

std::optional<KvxFeatureReader> KvxFeatureStream::finish()
{
    State& s = *state_;
    if (s.phase == State::Phase::After) {
        while (!s.run.entries.empty())
            s.dispatch(state_);
    } else
        s.fail();
    s.drain();
    {
        std::lock_guard lock(s.mutex);
        if (s.failure)
            std::rethrow_exception(s.failure);
    }
    if (s.phase == State::Phase::Failed || s.malformed)
        return std::nullopt;
    // The object without its list, checked as locateJsonList checks the whole text (one
    // list of that key, plain members around it) and read as a document.
    std::string rest = std::move(s.start);
    const std::size_t open = rest.size();
    rest.append("[]").append(s.after);
    JsonListLayout layout;
    if (!locateJsonList(rest, "features", layout) || layout.open != open || !layout.entries.empty())
        return std::nullopt;
    std::optional<rapidjson::Document> object;
    try {
        object.emplace(parseJson(QByteArrayView(rest.data(), static_cast<qsizetype>(rest.size()))));
    } catch (const JsonParseError&) {
        return std::nullopt;
    }
    KvxFeatureReader reader;
    reader.isObject_ = true;
    if (const rapidjson::Value* type = jsonMember(*object, "geometryType"))
        reader.geometryType_ = jsonValueText(*type);
    std::vector<RangeResult> results(std::make_move_iterator(s.results.begin()),
                                     std::make_move_iterator(s.results.end()));
    s.results.clear();
    if (!collectFeatures(results, reader.features_, s.executor))
        reader.badId_ = true;
    return reader;
}

} // namespace formloom
