#pragma once
// The characters of texts that Latin-1 holds, a byte each, back to back in a few large blocks
// that live as long as the store: for the compact values of an arena, which read them there
// and die with it. A text stored again from the very same string, as the texts that repeat
// in a column are, is found among the recent ones and kept once.
#include <QString>

#include <array>
#include <cstddef>
#include <memory>
#include <vector>

namespace formloom {

class Latin1TextBlocks {
public:
    Latin1TextBlocks() = default;
    Latin1TextBlocks(const Latin1TextBlocks&) = delete;
    Latin1TextBlocks& operator=(const Latin1TextBlocks&) = delete;

    // Whether every character of `text` is Latin-1 (U+00FF at most).
    static bool holds(const QString& text);

    // The characters of `text` (which holds() accepts) as Latin-1 bytes in the store: copied,
    // or where the same text stored from the same string went. Not thread-safe.
    const char* store(const QString& text);

    // Bytes held in blocks so far (for measuring).
    std::size_t bytesStored() const { return stored_; }

private:
    // A text stored lately: the characters it came from, its length and where it went.
    struct Recent {
        const QChar* from = nullptr;
        qsizetype length = 0;
        const char* stored = nullptr;
    };
    static constexpr std::size_t kRecent = 64;

    std::vector<std::unique_ptr<char[]>> blocks_;
    char* next_ = nullptr; // the free bytes of the newest block
    std::size_t free_ = 0;
    std::size_t stored_ = 0;
    std::array<Recent, kRecent> recent_{};
};

} // namespace formloom
