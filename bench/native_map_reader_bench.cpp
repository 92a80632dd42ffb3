// Reading native map byte streams on the host, building the layers' grids and querying
// them, at 10k, 100k and 1M features; and a stream of 100k features that each span the
// whole extent, with the peak heap that loading it takes.
#include "native_map/native_map_stream_reader.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <bit>
#include <cstdlib>
#include <malloc.h>
#include <map>
#include <new>
#include <random>
#include <vector>

namespace {

// Heap in use and its peak, counted by the replaced global allocation functions below.
std::atomic<std::size_t> heapInUse{0};
// Raised only by allocations and never lowered when blocks are freed; a caller that wants the peak
// of one stretch of work stores the current heapInUse here first, as BM_LoadSpanningFeatures does,
// and subtracts it afterwards.
std::atomic<std::size_t> heapPeak{0};

// Counts the size that malloc actually reserved, not the size asked for, because countedFree can
// learn a block's size only from malloc_usable_size; both sides then add and subtract the same
// number. A request for zero bytes still gets a block of its own.
void* countedAllocate(std::size_t size)
{
    void* block = std::malloc(size == 0 ? 1 : size);
    if (block == nullptr)
        throw std::bad_alloc();
    // The += on the atomic returns the new total, so now is the heap in use just after this
    // thread's own addition.
    const std::size_t now = heapInUse += malloc_usable_size(block);
    std::size_t peak = heapPeak.load();
    // On failure compare_exchange_weak reloads peak with the stored value, so the loop ends either
    // after storing now or once another thread has stored a peak at least as large; concurrent
    // allocations never lower the peak.
    while (now > peak && !heapPeak.compare_exchange_weak(peak, now)) {
    }
    return block;
}

void countedFree(void* block)
{
    // Deleting null must do nothing, and returning here also leaves the counter untouched.
    if (block == nullptr)
        return;
    heapInUse -= malloc_usable_size(block);
    std::free(block);
}

} // namespace

// Replacing the global forms sends every plain and array allocation of the process, including the
// reader's and the benchmark library's, through the counters; all of them share one allocate and
// one free so that no block is counted on one path and released on another.
void* operator new(std::size_t size)
{
    return countedAllocate(size);
}
void* operator new[](std::size_t size)
{
    return countedAllocate(size);
}
void operator delete(void* block) noexcept
{
    countedFree(block);
}
void operator delete[](void* block) noexcept
{
    countedFree(block);
}
// The size argument is ignored: the counted amount is the usable size, which may exceed the size
// that was asked for.
void operator delete(void* block, std::size_t) noexcept
{
    countedFree(block);
}
void operator delete[](void* block, std::size_t) noexcept
{
    countedFree(block);
}

namespace {

using formloom::NativeMapBox;
using formloom::NativeMapCandidates;
using formloom::NativeMapReadResult;
using formloom::NativeMapStreamReader;

// Builds a stream in the layout NativeMapStreamReader reads, writing every integer and double
// least significant byte first whatever the host order; point adds the origin, so callers give
// coordinates relative to the extent's corner.
class StreamWriter {
public:
    void u32(std::uint32_t value)
    {
        for (int shift = 0; shift < 32; shift += 8)
            bytes.push_back(static_cast<std::uint8_t>(value >> shift));
    }
    void f64(double value)
    {
        // bit_cast keeps the double's exact bit pattern, so the reader can rebuild the same value.
        const auto bits = std::bit_cast<std::uint64_t>(value);
        for (int shift = 0; shift < 64; shift += 8)
            bytes.push_back(static_cast<std::uint8_t>(bits >> shift));
    }
    // Writes the magic number, fixed values, the extent from the origin to the origin plus size on
    // both axes, and featureCount, which must equal the number of feature records appended
    // afterwards.
    void header(double size, std::uint32_t featureCount)
    {
        u32(NativeMapStreamReader::kMagic);
        u32(1);
        f64(kOriginX);
        f64(kOriginY);
        f64(kOriginX + size);
        f64(kOriginY + size);
        u32(1);
        for (const std::uint32_t field : {1U, 2U, 0xFF2563EBU, 0xA693C5FDU, 0x3FC00000U, 0x40C00000U})
            u32(field);
        u32(featureCount);
    }
    void point(double x, double y)
    {
        f64(kOriginX + x);
        f64(kOriginY + y);
    }

    static constexpr double kOriginX = 500000.0;
    static constexpr double kOriginY = 4000000.0;
    std::vector<std::uint8_t> bytes;
};

constexpr double kExtent = 100000.0;

// Small features scattered over the extent, dots, four-point lines and five-point rings in turn.
std::vector<std::uint8_t> scatteredStream(std::uint32_t featureCount)
{
    StreamWriter out;
    // The header takes 72 bytes; a feature takes 16 bytes of fields plus 16 per point, so 32, 80
    // and 96 for the three kinds, about 69 on average, and 72 per feature plus 100 avoids
    // regrowth.
    out.bytes.reserve(std::size_t{featureCount} * 72 + 100);
    out.header(kExtent, featureCount);
    // A fixed seed gives the same stream for the same count on every run.
    std::mt19937 random(7);
    std::uniform_real_distribution<double> position(0.0, kExtent - 600.0);
    std::uniform_real_distribution<double> step(0.0, 200.0);
    for (std::uint32_t id = 0; id < featureCount; ++id) {
        // The code cycles with the id: id 0 is a one-point dot, id 1 a four-point line, id 2 a
        // five-point ring, id 3 a dot again.
        const std::uint32_t code = id % 3 + 1;
        const std::uint32_t points = code == 1 ? 1 : code == 2 ? 4 : 5;
        out.u32(id);
        out.u32(code);
        out.u32(1);
        out.u32(points);
        double x = position(random);
        double y = position(random);
        for (std::uint32_t i = 0; i < points; ++i) {
            out.point(x, y);
            x += step(random);
            y += step(random);
        }
    }
    return out.bytes;
}

// Two-point lines from one corner region of the extent to the other.
std::vector<std::uint8_t> spanningStream(std::uint32_t featureCount)
{
    StreamWriter out;
    out.header(kExtent, featureCount);
    std::mt19937 random(11);
    std::uniform_real_distribution<double> jitter(0.0, 100.0);
    // Each line runs from within 100 units of the origin corner to within 100 units of the
    // opposite corner, so every feature's bounding box covers nearly the whole 100,000-unit
    // extent.
    for (std::uint32_t id = 0; id < featureCount; ++id) {
        out.u32(id);
        out.u32(2);
        out.u32(1);
        out.u32(2);
        out.point(jitter(random), jitter(random));
        out.point(kExtent - jitter(random), kExtent - jitter(random));
    }
    return out.bytes;
}

// Generates each count's stream on first use and keeps it for the whole process, so the benchmarks
// of one count read identical bytes and generation stays out of their timings; the returned
// reference stays valid because std::map never moves its elements on insertion.
const std::vector<std::uint8_t>& scattered(std::int64_t featureCount)
{
    static std::map<std::int64_t, std::vector<std::uint8_t>> streams;
    auto& stream = streams[featureCount];
    if (stream.empty())
        stream = scatteredStream(static_cast<std::uint32_t>(featureCount));
    return stream;
}

// The box starts at 0,0 and spans the extent's width and height, narrowed to float as NativeMapBox
// takes them.
NativeMapBox fullExtent(const NativeMapReadResult& result)
{
    return {0, 0, static_cast<float>(result.data.extent.width), static_cast<float>(result.data.extent.height)};
}

void BM_ReadStream(benchmark::State& state)
{
    const std::vector<std::uint8_t>& bytes = scattered(state.range(0));
    for (auto _ : state) {
        NativeMapReadResult result = NativeMapStreamReader::read(bytes);
        // Keeps the compiler from dropping a read whose result is otherwise unused.
        benchmark::DoNotOptimize(result.data.layers.data());
    }
    // Reports throughput in stream bytes read per second.
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}

void BM_BuildGrid(benchmark::State& state)
{
    NativeMapReadResult result = NativeMapStreamReader::read(scattered(state.range(0)));
    // The read is done once above; each iteration rebuilds the grids of that same result, so only
    // the build is timed.
    for (auto _ : state)
        result.data.buildGrids();
}

void BM_QueryFullExtent(benchmark::State& state)
{
    NativeMapReadResult result = NativeMapStreamReader::read(scattered(state.range(0)));
    result.data.buildGrids();
    // Declared outside the loop so that every query reuses the same object.
    NativeMapCandidates candidates;
    for (auto _ : state) {
        result.data.layers[0].queryGrid(fullExtent(result), candidates);
        benchmark::DoNotOptimize(candidates.indices().data());
    }
    // The count of the last query; the box is the same in every iteration.
    state.counters["candidates"] = static_cast<double>(candidates.indices().size());
}

// A quarter of the extent's width and height, away from its edges: what a zoomed-in frame asks.
void BM_QueryViewport(benchmark::State& state)
{
    NativeMapReadResult result = NativeMapStreamReader::read(scattered(state.range(0)));
    result.data.buildGrids();
    NativeMapCandidates candidates;
    const NativeMapBox full = fullExtent(result);
    // From 40 % to 65 % of each axis: with an extent of 100,000 that is 40,000 to 65,000 on both
    // axes, a quarter of each side.
    const NativeMapBox view{full.maxX * 0.4F, full.maxY * 0.4F, full.maxX * 0.65F, full.maxY * 0.65F};
    for (auto _ : state) {
        result.data.layers[0].queryGrid(view, candidates);
        benchmark::DoNotOptimize(candidates.indices().data());
    }
    state.counters["candidates"] = static_cast<double>(candidates.indices().size());
}

void BM_LoadSpanningFeatures(benchmark::State& state)
{
    const std::vector<std::uint8_t> bytes = spanningStream(static_cast<std::uint32_t>(state.range(0)));
    std::size_t peak = 0;
    NativeMapCandidates candidates;
    for (auto _ : state) {
        const std::size_t before = heapInUse.load();
        // Resetting the peak to the heap in use now makes heapPeak minus before the extra heap
        // needed to read, build and query this one stream; only the last iteration's value is
        // kept.
        heapPeak = before;
        NativeMapReadResult result = NativeMapStreamReader::read(bytes);
        result.data.buildGrids();
        result.data.layers[0].queryGrid(fullExtent(result), candidates);
        peak = heapPeak.load() - before;
        benchmark::DoNotOptimize(candidates.indices().data());
    }
    // Each feature takes 48 bytes, 16 of fields and two 16-byte points, so 100,000 features give
    // 4.8 MB after the 72-byte header.
    state.counters["stream_MB"] = static_cast<double>(bytes.size()) / 1e6;
    state.counters["peak_heap_MB"] = static_cast<double>(peak) / 1e6;
}

} // namespace

// Three sizes per benchmark; the two query benchmarks are reported in microseconds because a query
// is much shorter than a read or a build.
BENCHMARK(BM_ReadStream)->Arg(10'000)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildGrid)->Arg(10'000)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QueryFullExtent)->Arg(10'000)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_QueryViewport)->Arg(10'000)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadSpanningFeatures)->Arg(100'000)->Unit(benchmark::kMillisecond);
