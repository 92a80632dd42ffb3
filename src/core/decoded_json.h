#pragma once
// JSON objects read the way a decoded map holds them: a key that repeats keeps the place of
// its first appearance and the value of its last.
#include "core/json_writer.h"

#include <rapidjson/document.h>

#include <string_view>
#include <vector>

namespace formloom {

// One key of an object as a decoded map holds it.
struct DecodedMember {
    rapidjson::SizeType nameIndex;  // the member where the key first appears
    rapidjson::SizeType valueIndex; // the member whose value the key keeps
};

// The distinct keys of a JSON object in order of first appearance.
std::vector<DecodedMember> decodedMembers(const rapidjson::Value& object);

// The key of a member name.
inline std::string_view jsonKey(const rapidjson::Value& name)
{
    return std::string_view(name.GetString(), name.GetStringLength());
}

// Writes any JSON value with `out`, objects as decoded maps.
void writeDecodedJson(JsonWriter& out, const rapidjson::Value& value);

// A deep copy into `allocator`, objects as decoded maps.
rapidjson::Value decodedCopy(const rapidjson::Value& value, rapidjson::MemoryPoolAllocator<>& allocator);

} // namespace formloom
