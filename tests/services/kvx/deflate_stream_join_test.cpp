#include "services/kvx/deflate_stream_join.h"

#include <gtest/gtest.h>

#include <libdeflate.h>
#include <zlib.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace formloom;
using namespace formloom::zip_detail;

namespace {

using Bytes = std::vector<unsigned char>;

// Inputs whose streams hold each kind of block: stored (incompressible), fixed codes (tiny),
// and dynamic codes short and long (text; bytes of very uneven frequency).
std::string inputOf(const std::string& kind, std::size_t size, std::mt19937& random)
{
    std::string text;
    if (kind == "repeated") {
        text.assign(size, 'a');
    } else if (kind == "random") {
        for (std::size_t k = 0; k < size; ++k)
            text += char(random());
    } else if (kind == "uneven") {
        // Byte b about twice as rare as b - 1: codes up to the longest deflate allows.
        std::geometric_distribution<int> byte(0.5);
        for (std::size_t k = 0; k < size; ++k)
            text += char(std::min(byte(random), 255));
    } else {
        while (text.size() < size)
            text += "[" + std::to_string(random() % 2000000) + "." + std::to_string(random() % 1000) + "," +
                    std::to_string(random() % 90) + ".5],";
        text.resize(size);
    }
    return text;
}

// How a whole stream is made: libdeflate at a level, or zlib at a level with a strategy.
struct Compressor {
    const char* name;
    bool libdeflate;
    int level;
    int strategy = Z_DEFAULT_STRATEGY;
};

const std::vector<Compressor> kCompressors = {
    {"libdeflate 1", true, 1},
    {"libdeflate 6", true, 6},
    {"libdeflate 12", true, 12},
    {"zlib stored", false, 0},
    {"zlib 1", false, 1},
    {"zlib 9", false, 9},
    {"zlib fixed", false, 6, Z_FIXED},
    {"zlib huffman only", false, 6, Z_HUFFMAN_ONLY},
};

Bytes wholeStream(const Compressor& compressor, const std::string& input)
{
    Bytes out;
    if (compressor.libdeflate) {
        const std::unique_ptr<libdeflate_compressor, void (*)(libdeflate_compressor*)> c(
            libdeflate_alloc_compressor(compressor.level), &libdeflate_free_compressor);
        out.resize(libdeflate_deflate_compress_bound(c.get(), input.size()));
        out.resize(libdeflate_deflate_compress(c.get(), input.data(), input.size(), out.data(), out.size()));
        return out;
    }
    z_stream stream{};
    EXPECT_EQ(deflateInit2(&stream, compressor.level, Z_DEFLATED, -15, 8, compressor.strategy), Z_OK);
    out.resize(deflateBound(&stream, uLong(input.size())) + 16);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
    stream.avail_in = uInt(input.size());
    stream.next_out = out.data();
    stream.avail_out = uInt(out.size());
    EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
    out.resize(out.size() - stream.avail_out);
    deflateEnd(&stream);
    return out;
}

Bytes continued(Bytes stream)
{
    const std::size_t size = stream.size();
    stream.resize(size + kContinuationRoom);
    const std::optional<std::size_t> grown = continuableStream(stream.data(), size);
    EXPECT_TRUE(grown);
    stream.resize(grown.value_or(0));
    return stream;
}

// The bytes `stream` inflates to with zlib, as one stream that uses every byte; nothing when
// it is not one.
std::optional<std::string> inflatedByZlib(const Bytes& stream, std::size_t expected)
{
    z_stream inflater{};
    if (inflateInit2(&inflater, -15) != Z_OK)
        return std::nullopt;
    std::string out(expected + 1, '\0');
    inflater.next_in = const_cast<Bytef*>(stream.data());
    inflater.avail_in = uInt(stream.size());
    inflater.next_out = reinterpret_cast<Bytef*>(out.data());
    inflater.avail_out = uInt(out.size());
    const int result = inflate(&inflater, Z_FINISH);
    const bool whole = result == Z_STREAM_END && inflater.avail_in == 0;
    out.resize(out.size() - inflater.avail_out);
    inflateEnd(&inflater);
    return whole ? std::optional<std::string>(out) : std::nullopt;
}

// What the package reader does with a slice: inflates it alone, an empty final block after it.
std::optional<std::string> inflatedAlone(Bytes slice, std::size_t expected)
{
    slice.push_back(0x03);
    slice.push_back(0x00);
    const std::unique_ptr<libdeflate_decompressor, void (*)(libdeflate_decompressor*)> d(
        libdeflate_alloc_decompressor(), &libdeflate_free_decompressor);
    std::string out(expected + 1, '\0');
    std::size_t used = 0;
    std::size_t made = 0;
    if (libdeflate_deflate_decompress_ex(d.get(), slice.data(), slice.size(), out.data(), out.size(), &used, &made) !=
            LIBDEFLATE_SUCCESS ||
        used != slice.size())
        return std::nullopt;
    out.resize(made);
    return out;
}

// Joins the inputs' streams, all but the last continued, and checks the whole and each part.
void checkJoined(const Compressor& compressor, const std::vector<std::string>& inputs)
{
    Bytes joined;
    std::string all;
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        const Bytes whole = wholeStream(compressor, inputs[i]);
        const std::optional<DeflateStreamEnds> ends = findStreamEnds(whole.data(), whole.size());
        ASSERT_TRUE(ends);
        EXPECT_EQ((ends->endBit + 7) / 8, whole.size());
        EXPECT_TRUE(whole[ends->finalBlockBit / 8] >> (ends->finalBlockBit % 8) & 1);
        const Bytes part = i + 1 < inputs.size() ? continued(whole) : whole;
        if (i + 1 < inputs.size()) {
            EXPECT_EQ(inflatedAlone(part, inputs[i].size()), inputs[i]);
            // Not final any more, it is no whole stream on its own.
            EXPECT_FALSE(inflatedByZlib(part, inputs[i].size()));
        }
        joined.insert(joined.end(), part.begin(), part.end());
        all += inputs[i];
    }
    EXPECT_EQ(inflatedByZlib(joined, all.size()), all);
}

} // namespace

TEST(DeflateStreamJoin, JoinsWholeStreamsOfEveryKindOfBlockIntoOne)
{
    std::mt19937 random(11);
    const std::vector<std::pair<std::string, std::size_t>> inputs = {
        {"text", 0},           {"text", 1},        {"text", 40},          {"repeated", 1 << 20},
        {"random", 1},         {"random", 200000}, {"uneven", 300000},    {"text", (1 << 20) + 17},
        {"repeated", 258 * 3}, {"random", 65535},  {"random", 65536 * 2}, {"uneven", 7},
    };
    for (const Compressor& compressor : kCompressors) {
        for (const auto& [kind, size] : inputs) {
            SCOPED_TRACE(std::string(compressor.name) + ", " + kind + " of " + std::to_string(size));
            const std::string input = inputOf(kind, size, random);
            checkJoined(compressor, {input, input.substr(0, input.size() / 2), std::string("tail")});
            checkJoined(compressor, {input});
        }
    }
}

TEST(DeflateStreamJoin, JoinsChainsOfRandomStreamsIntoOne)
{
    // Round trips of random chains: kinds, sizes and compressors drawn at random.
    std::mt19937 random(5);
    const char* kinds[] = {"text", "random", "uneven", "repeated"};
    for (int round = 0; round < 60; ++round) {
        const Compressor& compressor = kCompressors[random() % kCompressors.size()];
        std::vector<std::string> inputs(1 + random() % 5);
        for (std::string& input : inputs) {
            const std::size_t size = random() % 3 == 0 ? random() % 64 : random() % 150000;
            input = inputOf(kinds[random() % 4], size, random);
        }
        SCOPED_TRACE(std::string(compressor.name) + ", round " + std::to_string(round));
        checkJoined(compressor, inputs);
    }
}

TEST(DeflateStreamJoin, FindsNoEndsInBytesThatAreNotOneWholeStream)
{
    std::mt19937 random(3);
    const std::string input = inputOf("text", 5000, random);
    for (const Compressor& compressor : kCompressors) {
        SCOPED_TRACE(compressor.name);
        Bytes whole = wholeStream(compressor, input);
        // Cut short anywhere, or with a byte more.
        for (std::size_t size = 0; size < whole.size(); size += 1 + size / 16)
            EXPECT_FALSE(findStreamEnds(whole.data(), size)) << size;
        whole.push_back(0);
        EXPECT_FALSE(findStreamEnds(whole.data(), whole.size()));
        whole.pop_back();
        // A block of the reserved type.
        Bytes reserved = whole;
        reserved[0] |= 0x06;
        EXPECT_FALSE(findStreamEnds(reserved.data(), reserved.size()));
    }
    // Random bytes are read to an end or refused, never past their end.
    for (int round = 0; round < 2000; ++round) {
        Bytes bytes(random() % 64);
        for (unsigned char& byte : bytes)
            byte = static_cast<unsigned char>(random());
        const std::optional<DeflateStreamEnds> ends = findStreamEnds(bytes.data(), bytes.size());
        if (ends) {
            EXPECT_LE(ends->finalBlockBit, ends->endBit);
            EXPECT_LE(ends->endBit, 8 * bytes.size());
        }
    }
}
