#include "core/text_block.h"

#include <sys/mman.h>

#include <algorithm>
#include <new>

namespace formloom {

namespace {
constexpr std::size_t kHugePage = kHugePageSize;
// Pages kept to serve ahead: enough for the writes ahead of the reads, not so many that a
// long text read at once holds much memory for nothing once it ends.
constexpr std::size_t kMostSpares = 8;
} // namespace

std::shared_ptr<TextBlock> TextBlock::make(std::size_t capacity)
{
    const PageMapping mapping = mapHugePageAligned(capacity == 0 ? 1 : capacity);
    if (mapping.data == nullptr)
        throw std::bad_alloc();
    return std::shared_ptr<TextBlock>(new TextBlock(mapping, capacity));
}

TextBlock::~TextBlock()
{
    unmapPages(mapping_);
}

void TextBlock::prepareUpTo(std::size_t end) noexcept
{
    const std::size_t to = std::min((end + kHugePage - 1) & ~(kHugePage - 1), mapping_.size & ~(kHugePage - 1));
    const std::lock_guard lock(mutex_);
    // Pages are prepared in order, all of those before the end, so that a page is never
    // moved once anything may have written to it.
    for (; preparedUpTo_ < to; preparedUpTo_ += kHugePage) {
        if (spares_.empty())
            continue;
        // A page written once moves here whole: the system neither clears nor copies it. Its
        // old place stays mapped, empty, so the block never has a hole that another mapping
        // could fill and the block's unmapping would then take away. A system that cannot
        // leaves the page where it is, and this one to be cleared as it is written.
        void* moved = ::mremap(data() + spares_.back(), kHugePage, kHugePage,
                               MREMAP_MAYMOVE | MREMAP_FIXED | MREMAP_DONTUNMAP, data() + preparedUpTo_);
        if (moved == MAP_FAILED) {
            for (const std::size_t spare : spares_)
                releasePages(data() + spare, kHugePage);
            spares_.clear();
            canMove_ = false;
            continue;
        }
        spares_.pop_back();
    }
}

void TextBlock::wholePages(std::size_t begin, std::size_t end, std::size_t& first, std::size_t& last)
{
    // The block starts on a huge-page boundary, so offsets round as addresses do.
    first = (begin + kHugePage - 1) & ~(kHugePage - 1);
    last = end & ~(kHugePage - 1);
    if (last < first)
        last = first;
}

void TextBlock::giveBack(std::size_t first, std::size_t last) noexcept
{
    last = std::min(last, mapping_.size & ~(kHugePage - 1));
    std::size_t kept = first;
    {
        const std::lock_guard lock(mutex_);
        try {
            for (; canMove_ && kept < last && spares_.size() < kMostSpares; kept += kHugePage)
                spares_.push_back(kept);
        } catch (...) {
        }
    }
    if (last > kept)
        releasePages(data() + kept, last - kept);
}

} // namespace formloom
