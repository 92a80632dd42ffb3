#pragma once
// Texts stored back to back in a few large blocks instead of a heap block each. A text
// handed out is an ordinary QString whose characters sit inside one of the blocks and which
// shares that block's reference count, so it stays valid however long it is kept, after the
// store is gone too, and a change to it makes a copy of its own as with any shared QString.
// A block is freed when neither the store nor any text of it is left.
#include <QString>

#include <cstddef>
#include <string_view>
#include <vector>

namespace formloom {

class SharedTextBlocks {
public:
    SharedTextBlocks() = default;
    SharedTextBlocks(const SharedTextBlocks&) = delete;
    SharedTextBlocks& operator=(const SharedTextBlocks&) = delete;

    // The UTF-8 `text` as jsonString reads it (a leading byte order mark is a character),
    // its characters in this store's blocks. Not thread-safe: one thread adds texts.
    QString fromUtf8(std::string_view text);

    // Characters held in blocks so far, terminators included (for measuring).
    std::size_t charactersStored() const { return stored_; }

private:
    // Starts a block with room for at least `characters`.
    void startBlock(std::size_t characters);

    std::vector<QString> blocks_; // each a block whose characters the texts point into
    char16_t* next_ = nullptr;    // the free characters of the newest block
    std::size_t free_ = 0;
    std::size_t nextBlockSize_ = 0;
    std::size_t stored_ = 0;
};

} // namespace formloom
