/*
 * Finds the distinct keys of a JSON object, each with the member where it first appears and the
 * member whose value it keeps. The write and deep-copy functions use that list so repeated keys
 * collapse the way a decoded map holds them. Arrays and scalars pass through unchanged and in
 * order, while objects recurse member by member.
 */
#include "core/decoded_json.h"

#include <unordered_map>

namespace formloom {

std::vector<DecodedMember> decodedMembers(const rapidjson::Value& object)
{
    const auto members = object.GetObject();
    const rapidjson::SizeType count = members.MemberCount();
    std::vector<DecodedMember> decoded;
    decoded.reserve(count);
    // Small objects look for a repeated key by a scan, large ones through an index.
    constexpr rapidjson::SizeType kScanLimit = 32;
    // Stays empty for objects of at most kScanLimit members, whose quadratic scan is cheaper than
    // hashing. The keys are views into the object's own strings, which must outlive this call.
    std::unordered_map<std::string_view, std::size_t> index;
    if (count > kScanLimit)
        index.reserve(count);
    for (rapidjson::SizeType i = 0; i < count; ++i) {
        const std::string_view key = jsonKey(members.begin()[i].name);
        std::size_t slot = decoded.size();
        if (count <= kScanLimit) {
            for (std::size_t k = 0; k < decoded.size(); ++k) {
                if (jsonKey(members.begin()[decoded[k].nameIndex].name) == key) {
                    slot = k;
                    break;
                }
            }
        } else {
            // emplace keeps the existing entry when the key is already there, so slot names the
            // key's first appearance.
            slot = index.emplace(key, decoded.size()).first->second;
        }
        // For {"a":1,"b":2,"a":3} this gives {0,2} and {1,1}: "a" keeps first place and the value
        // 3.
        if (slot == decoded.size())
            decoded.push_back({i, i});
        else
            decoded[slot].valueIndex = i;
    }
    return decoded;
}

void writeDecodedJson(JsonWriter& out, const rapidjson::Value& value)
{
    switch (value.GetType()) {
    case rapidjson::kNullType:
        out.null();
        return;
    case rapidjson::kFalseType:
        out.boolean(false);
        return;
    case rapidjson::kTrueType:
        out.boolean(true);
        return;
    case rapidjson::kStringType:
        out.stringUtf8(jsonKey(value));
        return;
    case rapidjson::kNumberType:
        // Numbers that fit int64 are written as integers; larger unsigned values and fractions go
        // out as double.
        if (value.IsInt64())
            out.integer(value.GetInt64());
        else
            out.number(value.GetDouble());
        return;
    case rapidjson::kArrayType:
        out.beginArray();
        for (const auto& element : value.GetArray())
            writeDecodedJson(out, element);
        out.endArray();
        return;
    case rapidjson::kObjectType: {
        const auto members = value.GetObject().begin();
        out.beginObject();
        for (const DecodedMember& member : decodedMembers(value)) {
            out.key(jsonKey(members[member.nameIndex].name));
            writeDecodedJson(out, members[member.valueIndex].value);
        }
        out.endObject();
        return;
    }
    }
}

rapidjson::Value decodedCopy(const rapidjson::Value& value, rapidjson::MemoryPoolAllocator<>& allocator)
{
    if (value.IsArray()) {
        rapidjson::Value copy(rapidjson::kArrayType);
        copy.Reserve(value.Size(), allocator);
        for (const auto& element : value.GetArray())
            copy.PushBack(decodedCopy(element, allocator), allocator);
        return copy;
    }
    if (value.IsObject()) {
        const auto members = value.GetObject().begin();
        rapidjson::Value copy(rapidjson::kObjectType);
        for (const DecodedMember& member : decodedMembers(value)) {
            // The name, like the scalars further down, is copied into `allocator`, so the copy
            // does not depend on `value`'s storage.
            copy.AddMember(rapidjson::Value(members[member.nameIndex].name, allocator),
                           decodedCopy(members[member.valueIndex].value, allocator), allocator);
        }
        return copy;
    }
    return rapidjson::Value(value, allocator);
}

} // namespace formloom
