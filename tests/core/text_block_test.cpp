#include "core/text_block.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace formloom {
namespace {

constexpr std::size_t kPage = std::size_t(2) << 20;

bool filledWith(const char* at, std::size_t size, char c)
{
    return std::all_of(at, at + size, [c](char byte) { return byte == c; });
}

TEST(TextBlock, PagesGivenBackServeAheadAndTheirOldPlacesStayMapped)
{
    const std::shared_ptr<TextBlock> block = TextBlock::make(12 * kPage);
    char* data = block->data();
    block->prepareUpTo(4 * kPage);
    std::memset(data, 'a', 4 * kPage);

    // Whole pages only: the first page is shared with text still read.
    std::size_t first = 0, last = 0;
    TextBlock::wholePages(100, 3 * kPage + 100, first, last);
    EXPECT_EQ(first, kPage);
    EXPECT_EQ(last, 3 * kPage);
    block->giveBack(first, last);
    EXPECT_TRUE(filledWith(data, kPage, 'a'));

    // The two pages ahead take the two given back, as they were written: nothing cleared them.
    block->prepareUpTo(6 * kPage);
    EXPECT_TRUE(filledWith(data + 4 * kPage, 2 * kPage, 'a'));
    std::memset(data + 4 * kPage, 'b', 2 * kPage);
    // Their old places can still be read (as zeros), so no other mapping can take them.
    EXPECT_TRUE(filledWith(data + kPage, 2 * kPage, '\0'));
    EXPECT_TRUE(filledWith(data + 3 * kPage, kPage, 'a'));

    // Pages once prepared are never moved again.
    block->giveBack(0, kPage);
    block->prepareUpTo(7 * kPage);
    EXPECT_TRUE(filledWith(data + 4 * kPage, 2 * kPage, 'b'));
    EXPECT_TRUE(filledWith(data + 6 * kPage, kPage, 'a'));
}

} // namespace
} // namespace formloom
