/*
 * Turns a window's argument text into a WindowMode and builds the argument for a Data Viewer
 * window on a package. The package path is percent-encoded, so a "|" in it is written as "%7C".
 * fromArgument decodes the part after the prefix with decodeUriComponent to read back what
 * dataViewerArgument builds.
 */
#include "models/window_mode.h"

#include <QStringDecoder>

namespace formloom {

namespace {

bool isUnreserved(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
           QByteArrayView("-_.!~*'()").contains(c);
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

} // namespace

WindowMode WindowMode::fromArgument(const QString& argument)
{
    if (argument == kDataViewerArgument)
        return {true, std::nullopt};
    // The exact match is tested first; "data-viewer" has no "|", so it never reaches this prefix
    // test.
    if (argument.startsWith(kDataViewerPathPrefix))
        return {true, decodeUriComponent(QStringView(argument).mid(kDataViewerPathPrefix.size()))};
    // Any other text, including the empty argument, gives the main window.
    return {};
}

QString dataViewerArgument(const QString& path)
{
    return WindowMode::kDataViewerPathPrefix + encodeUriComponent(path);
}

QString encodeUriComponent(const QString& text)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    const QByteArray utf8 = text.toUtf8();
    QString out;
    out.reserve(utf8.size());
    for (const char c : utf8) {
        if (isUnreserved(c)) {
            // Unreserved bytes are ASCII, so one Latin-1 character holds each of them unchanged.
            out.append(QLatin1Char(c));
        } else {
            // The unsigned cast makes the shift and mask index 0-15 for bytes of 0x80 and above:
            // "é" (C3 A9) becomes "%C3%A9" and a space becomes "%20".
            const auto byte = static_cast<unsigned char>(c);
            out.append(QLatin1Char('%'));
            out.append(QLatin1Char(kHex[byte >> 4]));
            out.append(QLatin1Char(kHex[byte & 0xF]));
        }
    }
    return out;
}

std::optional<QString> decodeUriComponent(QStringView encoded)
{
    const QByteArray utf8 = encoded.toUtf8();
    QByteArray bytes;
    bytes.reserve(utf8.size());
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        if (utf8[i] != '%') {
            bytes.append(utf8[i]);
            continue;
        }
        // Two characters must follow the "%": "%41" gives 'A', while a trailing "%4" or "%" gives
        // nullopt instead of reading past the end.
        const int high = i + 2 < utf8.size() ? hexValue(utf8[i + 1]) : -1;
        const int low = high >= 0 ? hexValue(utf8[i + 2]) : -1;
        if (low < 0)
            return std::nullopt;
        bytes.append(static_cast<char>(high * 16 + low));
        i += 2;
    }
    // A leading BOM is kept as a character rather than dropped. Invalid bytes such as "%FF" set
    // hasError.
    QStringDecoder decoder(QStringConverter::Utf8,
                           QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    QString text = decoder(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

} // namespace formloom
