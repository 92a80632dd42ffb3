#pragma once
// Decodes the bytes of one ".dbf" field value into UTF-16 text without allocating: the text
// lives in the decoder's own buffer until the next call. One per thread.
#include "services/shapefile/dbf_reader.h"

#include <QChar>
#include <QStringDecoder>
#include <QStringView>

#include <cstddef>
#include <cstdint>

namespace formloom {

class DbfFieldDecoder {
public:
    // A field spans at most this many bytes, which decode to at most as many UTF-16 units.
    static constexpr std::size_t kMaxFieldLength = 255;

    explicit DbfFieldDecoder(DbfTextEncoding encoding)
        : utf8_(encoding == DbfTextEncoding::Utf8), decoder_(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless)
    {}

    // The text of `length` (at most kMaxFieldLength) bytes.
    QStringView decode(const std::uint8_t* bytes, std::size_t length)
    {
        if (!utf8_) {
            for (std::size_t i = 0; i < length; ++i)
                buffer_[i] = QChar(char16_t(bytes[i]));
            return QStringView(buffer_, static_cast<qsizetype>(length));
        }
        const QChar* end = decoder_.appendToBuffer(
            buffer_, QByteArrayView(reinterpret_cast<const char*>(bytes), static_cast<qsizetype>(length)));
        return QStringView(buffer_, end - buffer_);
    }

private:
    bool utf8_;
    QStringDecoder decoder_;
    // UTF-8 never yields more UTF-16 units than bytes; the spare units cover the decoder's
    // own headroom.
    QChar buffer_[kMaxFieldLength + 8];
};

} // namespace formloom
