/*
 * Reads typed values out of a channel call's argument map, and gives the caller's default when the
 * key is missing or holds a kind the method does not want.
 */
#include "native_map/native_map_arguments.h"

namespace formloom {

const platform::EncodableValue* FindArgument(const platform::EncodableMap& map, const QString& key)
{
    return map.find(key);
}

double NumberArgument(const platform::EncodableMap& map, const QString& key, double fallback)
{
    const platform::EncodableValue* value = FindArgument(map, key);
    if (!value)
        return fallback;
    if (const auto* number = value->get<double>())
        return *number;
    // A 64-bit integer above 2^53 loses precision in this conversion.
    if (const auto integer = value->integer())
        return static_cast<double>(*integer);
    return fallback;
}

std::int32_t Int32Argument(const platform::EncodableMap& map, const QString& key, std::int32_t fallback)
{
    const platform::EncodableValue* value = FindArgument(map, key);
    if (!value)
        return fallback;
    if (const auto* small = value->get<std::int32_t>())
        return *small;
    // Going through unsigned types keeps the low 32 bits with wrap-around: 0x100000005 gives 5,
    // and -1 stays -1.
    if (const auto* large = value->get<std::int64_t>())
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(*large)));
    return fallback;
}

} // namespace formloom
