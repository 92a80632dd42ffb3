#pragma once
// Writes little-endian numbers one after another into a byte region whose size the caller
// worked out beforehand, for the native map byte stream. Separate regions of one buffer can
// be written by separate writers on separate threads.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <stdexcept>

namespace formloom {

class NativeBinaryWriter {
public:
    // Writes into [begin, end).
    NativeBinaryWriter(char* begin, char* end) : at_(begin), end_(end) {}

    void uint32(std::uint32_t value) { append(value); }
    void int32(std::int32_t value) { append(static_cast<std::uint32_t>(value)); }
    void float32(float value) { append(std::bit_cast<std::uint32_t>(value)); }
    void float64(double value) { append(std::bit_cast<std::uint64_t>(value)); }

    // Appends each value as float64, in order.
    void float64s(std::span<const double> values)
    {
        // An empty part's span may have no data at all, and memcpy from null is undefined.
        if (values.empty())
            return;
        if constexpr (std::endian::native == std::endian::little) {
            claim(values.size_bytes());
            std::memcpy(at_, values.data(), values.size_bytes());
            at_ += values.size_bytes();
        } else {
            for (double value : values)
                float64(value);
        }
    }

    // Throws std::logic_error unless the region has been filled exactly.
    void expectFull() const
    {
        if (at_ != end_)
            throw std::logic_error("native map stream region left partly unwritten");
    }

private:
    // Sizes come from a count made beforehand; a mismatch is a fault of this program, and
    // it must stop the stream rather than write past the region.
    void claim(std::size_t bytes) const
    {
        if (static_cast<std::size_t>(end_ - at_) < bytes)
            throw std::logic_error("native map stream region overrun");
    }

    template <typename Word>
    void append(Word word)
    {
        claim(sizeof(Word));
        if constexpr (std::endian::native == std::endian::little) {
            std::memcpy(at_, &word, sizeof(Word));
        } else {
            for (std::size_t i = 0; i < sizeof(Word); ++i)
                at_[i] = static_cast<char>(word >> (8 * i));
        }
        at_ += sizeof(Word);
    }

    char* at_;
    char* const end_;
};

} // namespace formloom
