/*
 * Each reader copies its bytes with memcpy, so an offset needs no alignment, and swaps them only
 * when the platform's byte order differs from the file's. The signed readers reinterpret the
 * unsigned bits, and littleU16 builds its value from the two bytes directly, which works in either
 * byte order.
 */
#pragma once
// Fixed-size numbers at byte offsets of a file's bytes. Callers check the bounds first.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace formloom::binary {

inline std::uint32_t byteSwap(std::uint32_t v)
{
    return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
}

inline std::uint64_t byteSwap(std::uint64_t v)
{
    // Swaps the bytes of each 32-bit half and exchanges the halves, so the low half's swapped
    // bytes become the high half of the result.
    return (std::uint64_t(byteSwap(std::uint32_t(v))) << 32) | byteSwap(std::uint32_t(v >> 32));
}

inline std::uint32_t littleU32(const std::uint8_t* at)
{
    std::uint32_t v;
    std::memcpy(&v, at, sizeof v);
    if constexpr (std::endian::native == std::endian::big)
        v = byteSwap(v);
    return v;
}

inline std::uint32_t bigU32(const std::uint8_t* at)
{
    std::uint32_t v;
    std::memcpy(&v, at, sizeof v);
    if constexpr (std::endian::native == std::endian::little)
        v = byteSwap(v);
    return v;
}

inline std::int32_t littleI32(const std::uint8_t* at)
{
    return static_cast<std::int32_t>(littleU32(at));
}

inline std::int32_t bigI32(const std::uint8_t* at)
{
    return static_cast<std::int32_t>(bigU32(at));
}

inline std::uint16_t littleU16(const std::uint8_t* at)
{
    return static_cast<std::uint16_t>(at[0] | (at[1] << 8));
}

inline double littleF64(const std::uint8_t* at)
{
    std::uint64_t bits;
    std::memcpy(&bits, at, sizeof bits);
    if constexpr (std::endian::native == std::endian::big)
        bits = byteSwap(bits);
    return std::bit_cast<double>(bits);
}

} // namespace formloom::binary
