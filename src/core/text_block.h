#pragma once
// A block of text written front to back once and read in parts by several threads, alive as
// long as any of them holds it. Its pages are given back part by part as the text before a
// place is done with, so a long text passes through it without being held whole.
#include "core/huge_pages.h"

#include <cstddef>
#include <memory>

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

    // The whole huge pages inside [begin, end) of the block, as [first, last): those that
    // giving back that range gives back. Pages straddling its ends stay.
    static void wholePages(std::size_t begin, std::size_t end, std::size_t& first, std::size_t& last);
    // Gives back the pages of [first, last), a range wholePages gave: they read as zeros after.
    void giveBack(std::size_t first, std::size_t last) noexcept;

private:
    TextBlock(PageMapping mapping, std::size_t capacity) : mapping_(mapping), capacity_(capacity) {}

    PageMapping mapping_;
    std::size_t capacity_;
};

} // namespace formloom
