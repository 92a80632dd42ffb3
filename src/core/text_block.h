#pragma once
// A block of text written front to back once and read in parts by several threads, alive as
// long as any of them holds it. The pages of the text before a place are given back as it is
// done with, and serve again ahead of the writes, so a long text passes through a few pages
// without being held whole, and without each of its pages being cleared by the system first.
#include "core/huge_pages.h"

#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

namespace formloom {

class TextBlock {
public:
    // A block with room for `capacity` bytes, its pages taken only as they are written.
    // Throws std::bad_alloc when the system has no room.
    static std::shared_ptr<TextBlock> make(std::size_t capacity);

    ~TextBlock();
    TextBlock(const TextBlock&) = delete;
    TextBlock& operator=(const TextBlock&) = delete;

    char* data() const { return static_cast<char*>(mapping_.data); }
    std::size_t capacity() const { return capacity_; }

    // To be called before anything below `end` is first written, by any thread: the huge
    // pages up to there that nothing has written yet take pages given back before, where
    // there are any.
    void prepareUpTo(std::size_t end) noexcept;

    // The whole huge pages inside [begin, end) of the block, as [first, last): those that
    // giving back that range gives back. Pages straddling its ends stay.
    static void wholePages(std::size_t begin, std::size_t end, std::size_t& first, std::size_t& last);
    // Gives back the pages of [first, last), a range wholePages gave, which nothing reads
    // again: a few are kept to serve ahead, the rest go back to the system.
    void giveBack(std::size_t first, std::size_t last) noexcept;

private:
    TextBlock(PageMapping mapping, std::size_t capacity) : mapping_(mapping), capacity_(capacity) {}

    const PageMapping mapping_;
    const std::size_t capacity_;
    std::mutex mutex_;
    // The huge pages below this have been prepared, or are written to.
    std::size_t preparedUpTo_ = 0;
    // Where the pages given back and kept lie, written once and still mapped there.
    std::vector<std::size_t> spares_;
    // Cleared once the system has refused to move a page: pages given back then go at once.
    bool canMove_ = true;
};

} // namespace formloom
