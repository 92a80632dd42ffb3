// Taking a buffer's page faults ahead of time never changes what it holds where it is told
// to keep it, nor stops it being written, whatever the range's alignment and size.
#include "core/huge_pages.h"

#include "support/no_free_thread_executor.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <memory>

using namespace formloom;

namespace {

constexpr std::size_t kBuffer = std::size_t(24) << 20;

unsigned char pattern(std::size_t i)
{
    return static_cast<unsigned char>((i * 131 + 7) % 251);
}

} // namespace

TEST(HugePages, PopulatingKeepsWhatIsWrittenAndLeavesTheRestWritable)
{
    struct Case {
        const char* name;
        std::size_t begin;
        std::size_t size;
        bool noFreeThread;
    };
    const Case cases[] = {
        {"unaligned, many slices", 12345, (std::size_t(13) << 20) + 777, false},
        {"unaligned, on the caller alone", 4097, (std::size_t(9) << 20) + 3, true},
        {"below a few megabytes", 100, std::size_t(1) << 20, false},
        {"empty", 5000, 0, false},
        {"to the end", 1, kBuffer - 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<unsigned char[]> buffer(new unsigned char[kBuffer]);
        unsigned char* data = buffer.get();
        // Half of the range is written before, as a text being filled holds its start.
        const std::size_t written = c.begin + c.size / 2;
        for (std::size_t i = 0; i < written; ++i)
            data[i] = pattern(i);
        test::NoFreeThread noFreeThread;
        if (c.noFreeThread)
            populatePages(data + c.begin, c.size, noFreeThread);
        else
            populatePages(data + c.begin, c.size);
        for (std::size_t i = 0; i < written; ++i)
            ASSERT_EQ(data[i], pattern(i)) << i;
        for (std::size_t i = written; i < kBuffer; ++i)
            data[i] = pattern(i);
        for (std::size_t i = 0; i < kBuffer; ++i)
            ASSERT_EQ(data[i], pattern(i)) << i;
    }
}
