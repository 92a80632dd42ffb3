#pragma once
// Image bytes that a test tile server hands out: solid PNG tiles, and a PNG whose header
// declares a size its few bytes of data could never fill.
#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>

#include <cstdint>

namespace formloom::test {

// A PNG of `width` x `height` pixels, all of `color`.
inline QByteArray solidPng(QColor color, int width = 256, int height = 256)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

inline std::uint32_t pngCrc(const QByteArray& bytes)
{
    std::uint32_t crc = 0xFFFFFFFFu;
    for (const char c : bytes) {
        crc ^= static_cast<std::uint8_t>(c);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

inline void appendBigEndian(QByteArray& bytes, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.append(static_cast<char>((value >> shift) & 0xFF));
}

inline void appendPngChunk(QByteArray& png, const QByteArray& type, const QByteArray& data)
{
    appendBigEndian(png, static_cast<std::uint32_t>(data.size()));
    png += type + data;
    appendBigEndian(png, pngCrc(type + data));
}

// A well-formed PNG head declaring `width` x `height` RGBA pixels, followed by one short
// compressed block of zero rows and the end chunk: a decoder that trusts the head
// allocates width x height x 4 bytes.
inline QByteArray pngDeclaringSize(std::uint32_t width, std::uint32_t height)
{
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    QByteArray header;
    appendBigEndian(header, width);
    appendBigEndian(header, height);
    header += QByteArray("\x08\x06\x00\x00\x00", 5); // 8 bits, RGBA, deflate, no filter, no interlace
    appendPngChunk(png, "IHDR", header);
    // A zlib stream of one stored block of 16 zero bytes.
    QByteArray data("\x78\x01\x01\x10\x00\xef\xff", 7);
    data += QByteArray(16, '\0');
    data += QByteArray("\x00\x10\x00\x01", 4); // Adler-32 of 16 zero bytes
    appendPngChunk(png, "IDAT", data);
    appendPngChunk(png, "IEND", {});
    return png;
}

} // namespace formloom::test
