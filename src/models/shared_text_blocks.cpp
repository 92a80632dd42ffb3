#include "models/shared_text_blocks.h"

#include "core/json_reader.h"
#include "models/shared_string_storage.h"

#include <QStringDecoder>

#include <algorithm>

namespace formloom {

namespace {

// The first block is small, so that a store of a few texts takes little; blocks then
// double up to the largest size, small enough that a few texts kept long after their
// features (in a cache) keep little else alive with them.
constexpr std::size_t kFirstBlockCharacters = 512;
constexpr std::size_t kLargestBlockCharacters = 4 * 1024;
// Longer texts get a heap block of their own, as they waste little.
constexpr std::size_t kLongestStoredText = 1024;

} // namespace

void SharedTextBlocks::startBlock(std::size_t characters)
{
    nextBlockSize_ = std::clamp(nextBlockSize_ * 2, kFirstBlockCharacters, kLargestBlockCharacters);
    const std::size_t size = std::max(characters, nextBlockSize_);
    QString& block = blocks_.emplace_back(qsizetype(size), Qt::Uninitialized);
    // Through the data pointer, which never detaches: the texts share the block from now on.
    next_ = block.data_ptr().data();
    free_ = size;
}

QString SharedTextBlocks::fromUtf8(std::string_view text)
{
    // The decoder bounds a text's UTF-16 length by its UTF-8 length; the terminator follows it.
    if (text.empty() || text.size() > kLongestStoredText)
        return jsonString(text);
    if (free_ < text.size() + 1)
        startBlock(text.size() + 1);
    char16_t* const begin = next_;
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    char16_t* const end = reinterpret_cast<char16_t*>(
        decoder.appendToBuffer(reinterpret_cast<QChar*>(begin), QByteArrayView(text.data(), qsizetype(text.size()))));
    // QString::utf16() hands out the characters as they stand, so they end with a terminator.
    *end = u'\0';
    const std::size_t used = std::size_t(end - begin) + 1;
    next_ += used;
    free_ -= used;
    stored_ += used;
    return stringSharingStorage(blocks_.back().data_ptr().d_ptr(), begin, qsizetype(end - begin));
}

} // namespace formloom
