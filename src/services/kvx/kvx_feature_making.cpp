/*
 * Reads one entry of the "features" list into a ParsedFeature and gathers the features of all
 * ranges. FeatureHandler is a rapidjson event handler that drives a state machine over one entry,
 * collecting flat coordinates and attributes. It returns false in one of two ways: `odd` means the
 * entry is to be read again as a document through featureFromValue, and `failed` means the text is
 * malformed. RangeReader::read tries the split-coordinate path first, then the handler, then the
 * document. RangeResult::settle files each accepted feature into its arena, and collectFeatures
 * joins the ranges by prefix counts.
 */
#include "services/kvx/kvx_feature_making.h"

#include "core/huge_pages.h"
#include "core/parallel_for.h"
#include "models/map_feature_arena.h"
#include "services/display_simplification.h"

#include <limits>

namespace formloom::kvx_detail {

namespace {

// A JSON number as an integer, a fraction truncated, out-of-range values clamped.
std::int64_t integerOf(const JsonNumber& number)
{
    if (number.kind == JsonNumber::Kind::Int64)
        return number.int64;
    // A value above the int64 range is clamped, so 2^63 becomes 9223372036854775807.
    if (number.kind == JsonNumber::Kind::Uint64) {
        return number.uint64 <= std::uint64_t(std::numeric_limits<std::int64_t>::max())
                   ? static_cast<std::int64_t>(number.uint64)
                   : std::numeric_limits<std::int64_t>::max();
    }
    return truncatedInteger(number.real);
}

// The geometry types by their number of list levels in "coordinates".
int coordinateLevels(MapGeometry::Type type)
{
    // For example, a Polygon's coordinates `[[[x,y],...]]` nest three levels deep. Other gives 0,
    // which scalar() treats as a reason to bail.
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

} // namespace

// Without a geometry object, `out` is left as it was, not accepted. Any id that is not a number,
// null included, sets badId.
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

// Must run before each entry is walked. lastKeys_, lastNames_ and textsByColumn_ are left alone
// here, so the attribute names and the shared texts carry over from one entry to the next.
void FeatureHandler::begin(ParsedFeature* out)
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

// xy_ holds x,y pairs; partEnds_ counts positions at each line or ring end; polygonEnds_ counts
// rings at each polygon end.
void FeatureHandler::finish(std::optional<double> tolerance)
{
    if (!out_->accepted)
        return;
    out_->geometry = tolerance ? simplifyFlatForViewer(type_, xy_, partEnds_, polygonEnds_, *tolerance)
                               : MapGeometry::fromFlat(type_, xy_, partEnds_, polygonEnds_);
}

bool FeatureHandler::String(const char* str, rapidjson::SizeType length, bool)
{
    const std::string_view text(str, length);
    // A surrogate escape is a hard failure, not a reason to read the entry again as a document.
    if (jsonTextHoldsSurrogate(text))
        return fail();
    return scalar(Scalar::String, text);
}

bool FeatureHandler::Key(const char* str, rapidjson::SizeType length, bool)
{
    const std::string_view text(str, length);
    if (jsonTextHoldsSurrogate(text))
        return fail();
    // Keys inside a skipped value are still checked for surrogates above, but nothing else is done
    // with them.
    if (skipping())
        return true;
    switch (state_) {
    case State::Feature:
        return featureKey(text);
    case State::GeometryType:
        // The handler takes only "type" then "coordinates" in that order; any other layout goes to
        // the document path.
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
        // The key's place in keys_ is the column that sharedText uses for the value that follows.
        keys_.emplace_back(text);
        state_ = State::AttributeValue;
        return true;
    default:
        return bail();
    }
}

bool FeatureHandler::StartObject()
{
    // depth_ counts before the skip check, so the closing event can find where the skip ends.
    ++depth_;
    if (skipping())
        return true;
    switch (state_) {
    case State::Start:
        state_ = State::Feature;
        return true;
    case State::GeometryValue:
        // Accepted as soon as the geometry is an object; if the entry later bails, read() resets
        // `out`.
        out_->accepted = true;
        state_ = State::GeometryType;
        return true;
    case State::AttributesValue:
        state_ = State::Attributes;
        return true;
    case State::IdValue:
        // An object as id cannot be a number, so it is marked bad and its contents are skipped.
        out_->badId = true;
        return skipValue();
    case State::OtherValue:
        return skipValue();
    default:
        return bail();
    }
}

bool FeatureHandler::EndObject(rapidjson::SizeType)
{
    // Example: skipValue at depth 2 sets skipUntil_ to 1; the matching close brings depth_ back to
    // 1 and ends the skip.
    --depth_;
    if (skipUntil_ >= 0) {
        if (depth_ == skipUntil_)
            endSkip();
        return true;
    }
    switch (state_) {
    // Closing the feature object ends the walk; later events fall into the default branches.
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

bool FeatureHandler::StartArray()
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
        // Nesting deeper than the type allows is not a plain position list.
        if (++coordinateDepth_ > levels_)
            return bail();
        // Entering the innermost level starts a new position, so its number count restarts.
        if (coordinateDepth_ == levels_)
            positionNumbers_ = 0;
        return true;
    case State::GeometryValue:
    // An array as geometry or attributes is skipped and counts as absent, as in featureFromValue.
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

bool FeatureHandler::EndArray(rapidjson::SizeType)
{
    --depth_;
    if (skipUntil_ >= 0) {
        if (depth_ == skipUntil_)
            endSkip();
        return true;
    }
    if (state_ != State::Coordinates)
        return bail();
    // Positions with a third number, such as heights, are left to the document path.
    if (coordinateDepth_ == levels_ && positionNumbers_ != 2)
        return bail();
    // `level` is the depth before this close. For MultiPolygon (4 levels), closing a ring at level
    // 3 records the positions so far, and closing a polygon at level 2 records the rings so far.
    // For Polygon and MultiLineString (3 levels), closing level 2 ends a part. LineString records
    // nothing.
    const int level = coordinateDepth_--;
    // The level that closed: a line or ring ends one above the positions, a polygon of a
    // multi-polygon one above that.
    if (levels_ >= 3 && level == levels_ - 1)
        partEnds_.push_back(static_cast<std::uint32_t>(xy_.size() / 2));
    else if (levels_ == 4 && level == 2)
        polygonEnds_.push_back(static_cast<std::uint32_t>(partEnds_.size()));
    // The outer coordinate list has closed; only the geometry object's close may follow.
    if (coordinateDepth_ == 0)
        state_ = State::GeometryEnd;
    return true;
}

bool FeatureHandler::featureKey(std::string_view key)
{
    bool* seen = nullptr;
    // Unknown keys lead to OtherValue, where a scalar is dropped and a list or object is skipped.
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
    // Only these three keys are checked for repeats.
    if (seen != nullptr) {
        // A repeated key keeps its last value: left to the document.
        if (*seen)
            return bail();
        *seen = true;
    }
    state_ = next;
    return true;
}

bool FeatureHandler::scalar(Scalar kind, std::string_view text)
{
    if (skipping())
        return true;
    switch (state_) {
    // A scalar as the whole entry makes no feature.
    case State::Start:
        state_ = State::Done;
        return true;
    case State::GeometryValue:
    case State::AttributesValue:
    case State::OtherValue:
        // A geometry or attributes that is no object counts as absent.
        state_ = State::Feature;
        return true;
    // A null id counts as no id; any other non-number is bad.
    case State::IdValue:
        state_ = State::Feature;
        if (kind == Scalar::Number) {
            const JsonNumber number = convertJsonNumber(text);
            // Returning false here leaves `failed` set by numberConverted, so the entry is
            // malformed, not odd.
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
        // Only enumerators numbered below Other are compared; an unknown name leaves Other, and
        // its zero levels lead to a bail.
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
        // Returns to Attributes for the next key. An object or list as a value reaches the default
        // branch of StartObject or StartArray and bails.
        state_ = State::Attributes;
        return attributeValue(kind, text);
    default:
        return bail();
    }
}

bool FeatureHandler::numberConverted(const JsonNumber& number)
{
    // These two kinds make the whole read fail; every other kind goes on.
    if (number.kind == JsonNumber::Kind::TooBig || number.kind == JsonNumber::Kind::Malformed)
        return fail();
    return true;
}

bool FeatureHandler::coordinate(Scalar kind, std::string_view text)
{
    // A number outside the innermost level, or a third one in a position, bails.
    if (kind != Scalar::Number || coordinateDepth_ != levels_ || positionNumbers_ == 2)
        return bail();
    const JsonNumber number = convertJsonNumber(text);
    if (!numberConverted(number))
        return false;
    // Integers beyond 2^53, such as 9007199254740993, have no exact double, so the document path
    // takes them. Real kinds keep `number.real`.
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

bool RangeReader::read(std::string_view text, ParsedFeature& out, ArrivingCoordinates* arriving)
{
    // A long entry is held, with the parser's copy of its texts, while it is read.
    const KvxBudgetHold held(text.size() >= kLongEntry ? budget_ : nullptr,
                             KvxMemoryBudget::kReadBytesPerByte * text.size());
    // If readSplit returns false, it has made nothing, and the whole text is walked below.
    if (text.size() >= kDirectFeatureText && readSplit(text, out, arriving))
        return true;
    handler_.begin(&out);
    // Before an entry of a list a byte order mark is no JSON.
    const rapidjson::ParseResult result = readJsonText(reader_, text, handler_, ByteOrderMark::Refused);
    // `failed` is checked before `odd`, so a malformed entry is never parsed again.
    if (handler_.failed)
        return false;
    if (handler_.odd) {
        // Clears whatever the handler filled before it bailed.
        out = ParsedFeature();
        return readFromDocument(text, out);
    }
    if (result.IsError())
        return false;
    // finish builds the geometry only after a walk with no error.
    handler_.finish(tolerance_);
    return true;
}

bool RangeReader::readSplit(std::string_view text, ParsedFeature& out, ArrivingCoordinates* arriving)
{
    // Runs on several threads only when a loop runner is given and the text is long enough;
    // otherwise it uses the reader's scratch.
    std::optional<SplitCoordinates> split =
        loop_ && text.size() >= kSplitFeatureText
            ? readCoordinatesInParallel(text, tolerance_, loop_, kSplitChunkText, arriving)
            : readCoordinates(text, tolerance_, coordinates_);
    if (!split)
        return false;
    // The coordinate list is replaced by "[]"; for example `..."coordinates":[1,2]}}` becomes
    // `..."coordinates":[]}}`, so the handler walks only the rest.
    skeleton_.assign(text.substr(0, split->open)).append("[]").append(text.substr(split->close + 1));
    handler_.begin(&out);
    const rapidjson::ParseResult result = readJsonText(reader_, skeleton_, handler_, ByteOrderMark::Refused);
    // Any trouble, or a type that disagrees with the split's, discards the result so read() takes
    // the ordinary path.
    if (handler_.failed || handler_.odd || result.IsError() || !out.accepted || handler_.type() != split->type) {
        out = ParsedFeature();
        return false;
    }
    // The handler's empty flat arrays are not used; the geometry comes whole from the split.
    out.geometry = std::move(split->geometry);
    return true;
}

bool RangeReader::readFromDocument(std::string_view text, ParsedFeature& out)
{
    const KvxBudgetHold held(text.size() >= kLongEntry ? budget_ : nullptr,
                             KvxMemoryBudget::kDocumentBytesPerByte * text.size());
    // Its texts take at most as many characters as the entry has bytes.
    out.textBytes = KvxMemoryBudget::kTextBytesPerByte * text.size();
    try {
        const rapidjson::Document feature =
            parseJson(QByteArrayView(text.data(), static_cast<qsizetype>(text.size())));
        // names_ lives as long as the reader, so attribute names are pooled across its document
        // reads.
        featureFromValue(feature, names_, out);
    } catch (const JsonParseError&) {
        return false;
    }
    simplify(out);
    return true;
}

void RangeReader::simplify(ParsedFeature& out) const
{
    if (tolerance_ && out.geometry)
        out.geometry = simplifyGeometryForViewer(std::move(*out.geometry), *tolerance_);
}

void RangeResult::settle(ParsedFeature& parsed)
{
    // Entries without a geometry object take no slot and cost nothing.
    if (!parsed.accepted)
        return;
    // The feature is dropped; collectFeatures later refuses the whole list.
    if (parsed.badId) {
        badId = true;
        return;
    }
    const std::size_t positions = parsed.geometry->positionCount();
    // Only geometries with more than one position are charged per position, so a Point costs
    // kFeatureBytes plus its texts.
    take(KvxMemoryBudget::kFeatureBytes + parsed.textBytes +
         (positions > 1 ? KvxMemoryBudget::kPositionBytes * positions : 0));
    const std::size_t slot = accepted++;
    // An id-less feature gets its place in the range plus one for now; for example, slot 2 gets id
    // 3.
    if (!parsed.id)
        unnumbered.push_back(slot);
    arena->emplace(slot, parsed.id.value_or(std::int64_t(slot) + 1), std::move(*parsed.geometry),
                   std::move(parsed.attributes));
}

bool collectFeatures(std::vector<RangeResult>& results, std::vector<MapFeaturePointer>& features,
                     platform::Executor& executor)
{
    std::size_t accepted = 0;
    // Checks every range before anything in `features` changes.
    for (const RangeResult& result : results) {
        if (result.badId)
            return false;
        accepted += result.accepted;
    }
    // Each range lists its features into its own place of the whole list, side by side.
    std::vector<std::size_t> before(results.size() + 1, 0);
    // Prefix sums: accepted counts 3, 0, 2 give `before` = 0, 3, 3, 5.
    for (std::size_t r = 0; r < results.size(); ++r)
        before[r + 1] = before[r] + results[r].accepted;
    // Memory is reallocated only when the capacity is too small; fresh pages are touched across
    // threads.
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
            // Slot s of range r becomes its place among all features plus one; slot 1 of range 2
            // above becomes 5.
            for (const std::size_t slot : result.unnumbered)
                result.arena->renumber(slot, std::int64_t(before[r] + slot) + 1);
            result.unnumbered = {};
            // Each range writes only its own slice of `features`, so the ranges do not overlap.
            for (std::size_t slot = 0; slot < result.accepted; ++slot)
                features[before[r] + slot] = result.arena->feature(slot);
        },
        processorCount(), executor);
    return true;
}

} // namespace formloom::kvx_detail
