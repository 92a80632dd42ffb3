#pragma once
// Reading the map arguments of native map channel calls: a value under a text key, read as
// the kind the method wants, with a default for anything else.
#include "platform/codec/encodable_value.h"

#include <QString>

#include <cstdint>

namespace formloom {

// The value stored under the text key `key` of `map`, or nullptr.
const platform::EncodableValue* FindArgument(const platform::EncodableMap& map, const QString& key);

// The value under `key` as a double: a 32- or 64-bit integer converted, a double as it is;
// `fallback` when the key is absent or holds any other kind.
double NumberArgument(const platform::EncodableMap& map, const QString& key, double fallback);

// The value under `key` as a signed 32-bit integer: a 32-bit integer as it is, the low 32
// bits of a 64-bit integer; `fallback` for anything else.
std::int32_t Int32Argument(const platform::EncodableMap& map, const QString& key, std::int32_t fallback);

} // namespace formloom
