#pragma once
// How the features of a layer data file are made from the text of its "features" list, range
// by range of entries: a handler walks each entry's text once and fills the feature, an entry
// it cannot hold exactly is read through a document of its own, and the ranges' features are
// listed in order at the end. Both the whole-text reader and the stream read their entries so.
#include "core/json_list_split.h"
#include "core/json_reader.h"
#include "models/map_compiler_models.h"
#include "platform/threads/executor.h"
#include "services/kvx/coordinate_split.h"
#include "services/kvx/kvx_memory_budget.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace formloom {
class MapFeatureArena;
}

namespace formloom::kvx_detail {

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

// A feature from its parsed value, as the typed model reads values.
void featureFromValue(const rapidjson::Value& feature, AttributeNamePool& names, ParsedFeature& out);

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

    void begin(ParsedFeature* out);

    // Builds the feature's geometry once its text has been walked, simplified for display
    // with `tolerance` when there is one, straight from the arrays read.
    void finish(std::optional<double> tolerance);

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
    bool String(const char* str, rapidjson::SizeType length, bool);
    bool Key(const char* str, rapidjson::SizeType length, bool);
    bool StartObject();
    bool EndObject(rapidjson::SizeType);
    bool StartArray();
    bool EndArray(rapidjson::SizeType);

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

    bool featureKey(std::string_view key);

    bool scalar(Scalar kind, std::string_view text);

    bool numberConverted(const JsonNumber& number);

    bool coordinate(Scalar kind, std::string_view text);

    bool attributeValue(Scalar kind, std::string_view text);

    // The text of an attribute value. Columns such as kinds, states or dates repeat a few
    // texts over many features: the features of a run that share a text in a column share
    // one copy of it (equal texts, so nothing else can tell).
    QString sharedText(std::string_view text);

    bool endAttributes();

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
                LoopRunner loop = {})
        : tolerance_(tolerance), budget_(budget), loop_(std::move(loop))
    {
        handler_.setArena(arena);
    }

    // With `arriving`, the chunks of a long entry's coordinates read while it arrived are
    // taken as the first of its list.
    bool read(std::string_view text, ParsedFeature& out, ArrivingCoordinates* arriving = nullptr);

private:
    // Reads a feature whose coordinates are read apart from the rest of its text (on several
    // threads when it is long), the rest walked without them; false, with nothing made, when
    // it is to be read as any other.
    bool readSplit(std::string_view text, ParsedFeature& out, ArrivingCoordinates* arriving);

    bool readFromDocument(std::string_view text, ParsedFeature& out);

    void simplify(ParsedFeature& out) const;

    // Entries of this many bytes are held against the budget while they are read; shorter
    // ones are bounded by the runs of text read at once.
    static constexpr std::size_t kLongEntry = std::size_t(1) << 20;

    std::optional<double> tolerance_;
    KvxMemoryBudget* budget_;
    LoopRunner loop_;
    FeatureHandler handler_;
    rapidjson::Reader reader_;
    AttributeNamePool names_;
    std::string skeleton_;
    CoordinateScratch coordinates_;
};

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
    void settle(ParsedFeature& parsed);
};

// Lists the features of the ranges in order into `features`; false, with none listed, when
// one has an id that is not a number. A missing id is the feature's place among all.
bool collectFeatures(std::vector<RangeResult>& results, std::vector<MapFeaturePointer>& features,
                     platform::Executor& executor);

} // namespace formloom::kvx_detail
