#include "core/text_block.h"

#include <new>

namespace formloom {

namespace {
constexpr std::size_t kHugePage = std::size_t(2) << 20;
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
    if (last > first && last <= mapping_.size)
        releasePages(data() + first, last - first);
}

} // namespace formloom
