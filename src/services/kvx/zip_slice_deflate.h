#pragma once
// Deflating a member in slices side by side, each slice referring to nothing before it, and
// checksumming bytes in slices side by side.
#include "core/text_sink.h"
#include "platform/threads/thread_pool.h"

#include <QByteArrayView>

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace formloom {

// A member's bytes deflated: the raw deflate stream in slices, the CRC-32 and size of the
// input. A slice's bytes may lie in a block shared with others, held as long as any of them.
struct DeflatedSlice {
    std::shared_ptr<char> data;
    std::size_t size = 0;
    std::size_t inflated = 0;
};

struct DeflatedMember {
    std::vector<DeflatedSlice> slices;
    std::uint32_t crc = 0;
    std::uint64_t size = 0;
    std::uint64_t deflatedSize = 0;
};

namespace zip_detail {

// Deflates a member whose bytes come in batches, in order: the slices are `sliceSize` bytes of
// all the batches joined, whatever their sizes, and each batch's slices are deflated side by
// side before the next is taken, so that no more than a batch of the bytes is held at once.
class MemberDeflater {
public:
    MemberDeflater(std::size_t sliceSize, platform::Executor& executor) : sliceSize_(sliceSize), executor_(executor) {}

    // Takes the next bytes of the member, the pieces joined, and deflates the slices they
    // complete; the last slice (whole or not) is kept back, copied, in case more bytes follow.
    // With `last`, the pieces end the member and every slice is deflated.
    void add(std::span<const std::string_view> pieces, bool last);

    DeflatedMember finish();

private:
    void deflate(const std::vector<std::vector<std::string_view>>& slices, bool last);

    const std::size_t sliceSize_;
    platform::Executor& executor_;
    std::string carry_; // the bytes of the slice kept back
    DeflatedMember member_;
    std::vector<uLong> crcs_;
};

// Writes a member's text in `runs` runs and deflates each as soon as it is written, the runs
// side by side: `write(i, text, sink)` appends run i's text to `text` (room that served an
// earlier run), which is cut into slices of at most `sliceSize` bytes, deflated there and then
// (a run of many slices by the threads that come free meanwhile too). The run may hand its
// text to `sink` in stretches as it goes, each cut into slices from its own start, stretches
// written side by side deflated by the threads that wrote them. The text is held only a run,
// or a stretch, at a time a thread, so it takes no fresh memory and is deflated while it is
// still in the cache. The runs are taken in `order` (all of them, each once), or in their own
// order when it is empty: the largest first, a huge run is not left to end the member on few
// threads.
using RunWriter = std::function<void(std::size_t, std::string&, TextSink&)>;
DeflatedMember deflateRuns(std::size_t runs, const RunWriter& write, std::span<const std::size_t> order,
                           std::size_t sliceSize, platform::Executor& executor);

// The CRC-32 of `bytes`, slices summed side by side.
std::uint32_t checksum(QByteArrayView bytes, platform::Executor& executor);

} // namespace zip_detail

} // namespace formloom
