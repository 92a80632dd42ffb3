#include "services/kvx/deflate_stream_join.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>

namespace formloom::zip_detail {

namespace {

// Literal/length codes up to this long are decoded by one look-up (and runs of literals that
// fit in as many bits are skipped by one), distance codes up to kDistanceBits, the codes of
// the code lengths (at most 7 bits) all; longer ones, rare, bit by bit. The tables are built
// for every block, a few dozen of them in a slice.
constexpr unsigned kTableBits = 12;
constexpr unsigned kDistanceBits = 10;
constexpr unsigned kLengthCodeBits = 7;
constexpr unsigned kMaxCodeBits = 15;
constexpr unsigned kEndOfBlock = 256;
constexpr unsigned kLastLength = 285;
constexpr unsigned kLastDistance = 29;

// The extra bits that follow each literal/length symbol and each distance symbol.
constexpr std::array<std::uint8_t, 288> literalExtraBits()
{
    constexpr std::uint8_t kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                               2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
    std::array<std::uint8_t, 288> extra{};
    for (unsigned s = 0; s < 29; ++s)
        extra[257 + s] = kLengthExtra[s];
    return extra;
}
constexpr std::array<std::uint8_t, 288> kLiteralExtra = literalExtraBits();
constexpr std::array<std::uint8_t, 32> kDistanceExtra = {0, 0, 0, 0, 1, 1, 2,  2,  3,  3,  4,  4,  5,  5,  6, 6,
                                                         7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13, 0, 0};

// Reads a byte string as deflate does, least significant bit first, through a word of bits
// loaded ahead; past the end it reads zeros.
class BitCursor {
public:
    BitCursor(const unsigned char* data, std::size_t size) : data_(data), size_(size) {}

    // Loads the word so that it holds at least 56 bits.
    void refill()
    {
        if (next_ + 8 <= size_) {
            std::uint64_t word = 0;
            std::memcpy(&word, data_ + next_, sizeof word);
            if constexpr (std::endian::native == std::endian::big)
                word = __builtin_bswap64(word);
            buffer_ |= word << count_;
            const unsigned bytes = (63 - count_) >> 3;
            next_ += bytes;
            count_ += 8 * bytes;
            return;
        }
        while (count_ <= 56) {
            buffer_ |= std::uint64_t(next_ < size_ ? data_[next_] : 0) << count_;
            ++next_;
            count_ += 8;
        }
    }
    // The bits loaded, the next first.
    std::uint64_t bits() const { return buffer_; }
    // Drops bits loaded.
    void consume(unsigned count)
    {
        buffer_ >>= count;
        count_ -= count;
    }
    std::uint32_t take(unsigned count)
    {
        refill();
        const auto value = std::uint32_t(buffer_ & ((std::uint64_t(1) << count) - 1));
        consume(count);
        return value;
    }
    void toByte() { consume(count_ & 7); }
    // Moves on by `bytes` from a byte boundary.
    void skipBytes(std::size_t bytes)
    {
        const std::size_t at = bit() / 8 + bytes;
        next_ = at;
        buffer_ = 0;
        count_ = 0;
    }
    std::size_t bit() const { return 8 * next_ - count_; }
    bool beyond() const { return bit() > 8 * size_; }

private:
    const unsigned char* data_;
    std::size_t size_;
    std::size_t next_ = 0; // the first byte not loaded
    std::uint64_t buffer_ = 0;
    unsigned count_ = 0; // bits loaded
};

// What the bits of a literal/length look-up begin with: the bits of as many literals and
// matches (a length and its distance, each with its extra bits) as they tell whole, and of
// one length whose distance they do not tell, or of the end of block, after those.
struct LiteralRun {
    enum Kind : std::uint8_t { Whole, Length, End, Unknown };
    std::uint8_t bits = 0;
    Kind kind = Unknown;
};

// A canonical Huffman code, decoded a table look-up of `TableBits` at a time and skipped with
// its symbol's extra bits.
template <unsigned TableBits>
class HuffmanCode {
public:
    static constexpr std::uint64_t kTableMask = (std::uint64_t(1) << TableBits) - 1;

    // False when the lengths give more codes than there is room for.
    bool build(const std::uint8_t* lengths, unsigned count, const std::uint8_t* extra)
    {
        extra_ = extra;
        counts_.fill(0);
        for (unsigned s = 0; s < count; ++s)
            ++counts_[lengths[s]];
        counts_[0] = 0;
        int left = 1;
        for (unsigned bits = 1; bits <= kMaxCodeBits; ++bits) {
            left = 2 * left - counts_[bits];
            if (left < 0)
                return false;
        }
        std::array<std::uint16_t, kMaxCodeBits + 2> offsets{};
        std::array<std::uint32_t, kMaxCodeBits + 1> next{};
        std::uint32_t code = 0;
        for (unsigned bits = 1; bits <= kMaxCodeBits; ++bits) {
            offsets[bits + 1] = std::uint16_t(offsets[bits] + counts_[bits]);
            code = (code + counts_[bits - 1]) << 1;
            next[bits] = code;
        }
        // A complete code with no code longer than the table fills it; any other leaves entries
        // that must say "no code".
        bool longer = false;
        for (unsigned bits = TableBits + 1; bits <= kMaxCodeBits; ++bits)
            longer = longer || counts_[bits] != 0;
        if (left != 0 || longer)
            table_.fill(Entry{});
        for (unsigned s = 0; s < count; ++s) {
            const unsigned bits = lengths[s];
            if (bits == 0)
                continue;
            sorted_[offsets[bits]++] = std::uint16_t(s);
            const std::uint32_t canonical = next[bits]++;
            if (bits > TableBits)
                continue;
            std::uint32_t reversed = 0;
            for (unsigned k = 0; k < bits; ++k)
                reversed |= ((canonical >> k) & 1u) << (bits - 1 - k);
            for (std::uint32_t at = reversed; at < table_.size(); at += std::uint32_t(1) << bits)
                table_[at] = Entry{std::uint16_t(s), std::uint8_t(bits), extra[s]};
        }
        return true;
    }

    // The next symbol, its code and extra bits skipped; -1 when the bits are no code.
    int skipSymbol(BitCursor& cursor) const
    {
        cursor.refill();
        const Entry entry = table_[cursor.bits() & kTableMask];
        if (entry.bits != 0) {
            cursor.consume(entry.bits + entry.extra);
            return entry.symbol;
        }
        // Bit by bit: the codes of each length follow those of the length before.
        int code = 0;
        int first = 0;
        int index = 0;
        for (unsigned bits = 1; bits <= kMaxCodeBits; ++bits) {
            code |= int(cursor.take(1));
            const int count = counts_[bits];
            if (code - count < first) {
                const unsigned symbol = sorted_[std::size_t(index + code - first)];
                cursor.refill();
                cursor.consume(extra_[symbol]);
                return int(symbol);
            }
            index += count;
            first = (first + count) << 1;
            code <<= 1;
        }
        return -1;
    }

    // For a literal/length code, the run each index of the table's bits begins with.
    template <typename DistanceCode>
    void buildRuns(std::array<LiteralRun, std::size_t(1) << TableBits>& runs, const DistanceCode& distances) const
    {
        for (std::uint32_t index = 0; index < runs.size(); ++index) {
            LiteralRun run;
            unsigned used = 0;
            // Only the table's bits are known: a code is told by them when it fits in those left.
            while (used < TableBits) {
                const Entry entry = table_[index >> used];
                if (entry.bits == 0 || entry.bits > TableBits - used || entry.symbol > kLastLength)
                    break;
                if (entry.symbol == kEndOfBlock) {
                    used += entry.bits;
                    run.kind = LiteralRun::End;
                    break;
                }
                if (entry.symbol < kEndOfBlock) {
                    used += entry.bits;
                    run.kind = LiteralRun::Whole;
                    continue;
                }
                used += entry.bits + entry.extra;
                const unsigned distance = used < TableBits ? distances.toldBits(index >> used, TableBits - used) : 0;
                if (distance == 0) {
                    run.kind = LiteralRun::Length;
                    break;
                }
                used += distance;
                run.kind = LiteralRun::Whole;
            }
            run.bits = std::uint8_t(used);
            runs[index] = run;
        }
    }

    // The bits of the code (and its extra bits) that `index`, of which only the lowest
    // `known` bits are known, begins with, when those tell it; 0 otherwise.
    unsigned toldBits(std::uint32_t index, unsigned known) const
    {
        const Entry entry = table_[index & kTableMask];
        return entry.bits == 0 || entry.bits > known ? 0 : entry.bits + entry.extra;
    }

    // The entry of the next bits, when they begin with a code the table holds: the bits of
    // its code and extra bits; 0 otherwise.
    unsigned skippedBits(std::uint64_t bits) const
    {
        const Entry entry = table_[bits & kTableMask];
        return entry.bits == 0 ? 0 : entry.bits + entry.extra;
    }

private:
    // A code of `bits` (none when 0: longer than the table or no code) and its symbol.
    struct Entry {
        std::uint16_t symbol = 0;
        std::uint8_t bits = 0;
        std::uint8_t extra = 0;
    };

    std::array<Entry, std::size_t(1) << TableBits> table_{};
    std::array<std::uint16_t, kMaxCodeBits + 1> counts_{};
    std::array<std::uint16_t, 288> sorted_{};
    const std::uint8_t* extra_ = nullptr;
};

using LiteralCode = HuffmanCode<kTableBits>;
using DistanceCode = HuffmanCode<kDistanceBits>;
using Runs = std::array<LiteralRun, std::size_t(1) << kTableBits>;

// Skips a block's compressed symbols up to and with its end of block. Each step skips a run
// of literals, perhaps ended by a length (and its distance) or the end, from one look-up; a
// code too long for the tables is decoded bit by bit.
bool skipCodes(BitCursor& cursor, const LiteralCode& literals, const Runs& runs, const DistanceCode& distances)
{
    // The cursor is worked on in a copy of its own, kept in registers: the tables' bytes could
    // otherwise be written through it, as far as the compiler knows, and it would go through
    // memory at every step.
    BitCursor at = cursor;
    const auto done = [&](bool sound) {
        cursor = at;
        return sound;
    };
    for (;;) {
        if (at.beyond())
            return done(false);
        // A run (at most 25 bits, or the table's and 5 extra when a distance is still to come)
        // leaves room in the bits loaded for a distance's code and extra bits (at most 28).
        at.refill();
        const LiteralRun run = runs[at.bits() & LiteralCode::kTableMask];
        LiteralRun::Kind kind = run.kind;
        if (kind != LiteralRun::Unknown) {
            at.consume(run.bits);
        } else {
            BitCursor slow = at;
            const int symbol = literals.skipSymbol(slow);
            at = slow;
            if (symbol < 0 || symbol > int(kLastLength))
                return done(false);
            kind = symbol < int(kEndOfBlock)    ? LiteralRun::Whole
                   : symbol == int(kEndOfBlock) ? LiteralRun::End
                                                : LiteralRun::Length;
            at.refill();
        }
        if (kind == LiteralRun::Whole)
            continue;
        if (kind == LiteralRun::End)
            return done(true);
        if (const unsigned bits = distances.skippedBits(at.bits()); bits != 0) {
            at.consume(bits);
            continue;
        }
        BitCursor slow = at;
        const int distance = distances.skipSymbol(slow);
        at = slow;
        if (distance < 0)
            return done(false);
    }
}

// The two codes of a block, read from its header (dynamic) or the fixed ones.
struct BlockCodes {
    LiteralCode literals;
    Runs runs;
    DistanceCode distances;
    HuffmanCode<kLengthCodeBits> lengths;

    bool fixed()
    {
        std::array<std::uint8_t, 288> literal{};
        for (unsigned s = 0; s < 288; ++s)
            literal[s] = s < 144 ? 8 : s < 256 ? 9 : s < 280 ? 7 : 8;
        std::array<std::uint8_t, 32> distance{};
        distance.fill(5);
        // Distances 30 and 31 have codes but are no distances: left out, they decode as none.
        if (!literals.build(literal.data(), 288, kLiteralExtra.data()) ||
            !distances.build(distance.data(), kLastDistance + 1, kDistanceExtra.data()))
            return false;
        literals.buildRuns(runs, distances);
        return true;
    }

    bool dynamic(BitCursor& cursor)
    {
        static constexpr std::uint8_t kOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
        static constexpr std::uint8_t kNoExtra[19] = {};
        const unsigned literalCount = cursor.take(5) + 257;
        const unsigned distanceCount = cursor.take(5) + 1;
        const unsigned lengthCount = cursor.take(4) + 4;
        if (literalCount > 286 || distanceCount > 30)
            return false;
        std::array<std::uint8_t, 19> lengthLengths{};
        for (unsigned k = 0; k < lengthCount; ++k)
            lengthLengths[kOrder[k]] = std::uint8_t(cursor.take(3));
        if (!lengths.build(lengthLengths.data(), 19, kNoExtra))
            return false;
        // The extra bits of the repeat codes are read, not skipped: they say how many repeat.
        std::array<std::uint8_t, 286 + 30> all{};
        const unsigned total = literalCount + distanceCount;
        for (unsigned n = 0; n < total;) {
            if (cursor.beyond())
                return false;
            const int symbol = lengths.skipSymbol(cursor);
            if (symbol < 0)
                return false;
            if (symbol < 16) {
                all[n++] = std::uint8_t(symbol);
                continue;
            }
            std::uint8_t repeated = 0;
            unsigned times = 0;
            if (symbol == 16) {
                if (n == 0)
                    return false;
                repeated = all[n - 1];
                times = 3 + cursor.take(2);
            } else {
                times = symbol == 17 ? 3 + cursor.take(3) : 11 + cursor.take(7);
            }
            if (n + times > total)
                return false;
            for (unsigned k = 0; k < times; ++k)
                all[n++] = repeated;
        }
        if (all[kEndOfBlock] == 0)
            return false;
        if (!literals.build(all.data(), literalCount, kLiteralExtra.data()) ||
            !distances.build(all.data() + literalCount, distanceCount, kDistanceExtra.data()))
            return false;
        literals.buildRuns(runs, distances);
        return true;
    }
};

} // namespace

std::optional<DeflateStreamEnds> findStreamEnds(const unsigned char* data, std::size_t size)
{
    BitCursor cursor(data, size);
    // Its tables take tens of kilobytes.
    const auto held = std::make_unique<BlockCodes>();
    BlockCodes& codes = *held;
    bool fixedBuilt = false;
    for (;;) {
        const std::size_t start = cursor.bit();
        const std::uint32_t header = cursor.take(3);
        const bool final = (header & 1u) != 0;
        switch (header >> 1) {
        case 0: {
            cursor.toByte();
            const std::uint32_t length = cursor.take(16);
            if ((cursor.take(16) ^ 0xFFFFu) != length)
                return std::nullopt;
            cursor.skipBytes(length);
            break;
        }
        case 1:
            // The fixed codes are built once, and again only after a dynamic block replaced them.
            if (!fixedBuilt && !codes.fixed())
                return std::nullopt;
            fixedBuilt = true;
            if (!skipCodes(cursor, codes.literals, codes.runs, codes.distances))
                return std::nullopt;
            break;
        case 2:
            fixedBuilt = false;
            if (!codes.dynamic(cursor) || !skipCodes(cursor, codes.literals, codes.runs, codes.distances))
                return std::nullopt;
            break;
        default:
            return std::nullopt;
        }
        if (cursor.beyond())
            return std::nullopt;
        if (final) {
            // The stream's last bit is in its last byte.
            if ((cursor.bit() + 7) / 8 != size)
                return std::nullopt;
            return DeflateStreamEnds{start, cursor.bit()};
        }
    }
}

std::optional<std::size_t> continuableStream(unsigned char* data, std::size_t size)
{
    const std::optional<DeflateStreamEnds> ends = findStreamEnds(data, size);
    if (!ends)
        return std::nullopt;
    data[ends->finalBlockBit >> 3] &= static_cast<unsigned char>(~(1u << (ends->finalBlockBit & 7)));
    // The empty stored block: three zero bits (not final, stored), zeros to the byte, then its
    // length 0 and the length's complement.
    const std::size_t end = ends->endBit;
    if ((end & 7) != 0)
        data[end >> 3] &= static_cast<unsigned char>((1u << (end & 7)) - 1);
    const std::size_t at = (end + 3 + 7) / 8;
    if (at > size)
        data[size] = 0;
    static constexpr unsigned char kEmptyStoredLength[] = {0x00, 0x00, 0xFF, 0xFF};
    for (std::size_t k = 0; k < sizeof kEmptyStoredLength; ++k)
        data[at + k] = kEmptyStoredLength[k];
    return at + sizeof kEmptyStoredLength;
}

} // namespace formloom::zip_detail
