// The attribute values of a feature as its handler walks them: scalar values, texts shared
// within a column, and the names of the attributes, kept from one feature to the next.
#include "services/kvx/kvx_feature_making.h"

#include "models/map_feature_arena.h"

#include <algorithm>
#include <limits>
#include <unordered_set>

namespace formloom::kvx_detail {

namespace {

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

} // namespace

bool FeatureHandler::attributeValue(Scalar kind, std::string_view text)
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

QString FeatureHandler::sharedText(std::string_view text)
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

bool FeatureHandler::endAttributes()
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

} // namespace formloom::kvx_detail
