#include "models/map_attributes.h"

#include "core/json_reader.h"

namespace formloom {

namespace {

MapAttributeValue valueFromJson(const rapidjson::Value& value)
{
    switch (value.GetType()) {
    case rapidjson::kNullType:
        return std::monostate{};
    case rapidjson::kFalseType:
        return false;
    case rapidjson::kTrueType:
        return true;
    case rapidjson::kStringType:
        return jsonString(value);
    case rapidjson::kNumberType:
        if (value.IsInt64())
            return value.GetInt64();
        return value.GetDouble();
    case rapidjson::kArrayType:
    case rapidjson::kObjectType:
        break;
    }
    return jsonValueText(value);
}

} // namespace

void writeAttributeValue(JsonWriter& out, const MapAttributeValue& value)
{
    std::visit(
        [&out](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::monostate>)
                out.null();
            else if constexpr (std::is_same_v<T, bool>)
                out.boolean(v);
            else if constexpr (std::is_same_v<T, std::int64_t>)
                out.integer(v);
            else if constexpr (std::is_same_v<T, double>)
                out.number(v);
            else
                out.string(v);
        },
        value);
}

const QString& AttributeNamePool::intern(std::string_view utf8)
{
    auto found = names_.find(utf8);
    if (found == names_.end()) {
        found = names_.emplace(std::string(utf8), QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())))
                    .first;
    }
    return found->second;
}

void MapAttributes::set(QString name, MapAttributeValue value)
{
    for (Entry& entry : entries_) {
        if (entry.name == name) {
            entry.value = std::move(value);
            return;
        }
    }
    append(std::move(name), std::move(value));
}

const MapAttributeValue* MapAttributes::find(QStringView name) const
{
    for (const Entry& entry : entries_) {
        if (entry.name == name)
            return &entry.value;
    }
    return nullptr;
}

void MapAttributes::toJson(JsonWriter& out) const
{
    out.beginObject();
    for (const Entry& entry : entries_) {
        out.key(entry.name);
        writeAttributeValue(out, entry.value);
    }
    out.endObject();
}

MapAttributes MapAttributes::fromJson(const rapidjson::Value& object, AttributeNamePool* names)
{
    MapAttributes attributes;
    if (!object.IsObject())
        return attributes;
    const rapidjson::SizeType count = object.MemberCount();
    attributes.reserve(count);
    // Small objects look for a repeated key by a scan; large ones through an index.
    constexpr rapidjson::SizeType kScanLimit = 32;
    std::unordered_map<std::string_view, std::size_t> index;
    if (count > kScanLimit)
        index.reserve(count);
    for (const auto& member : object.GetObject()) {
        const std::string_view key(member.name.GetString(), member.name.GetStringLength());
        QString name = names != nullptr ? names->intern(key)
                                        : QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size()));
        MapAttributeValue value = valueFromJson(member.value);
        if (count <= kScanLimit) {
            attributes.set(std::move(name), std::move(value));
            continue;
        }
        const auto [slot, added] = index.emplace(key, attributes.size());
        if (added)
            attributes.append(std::move(name), std::move(value));
        else
            attributes.entries_[slot->second].value = std::move(value);
    }
    return attributes;
}

} // namespace formloom
