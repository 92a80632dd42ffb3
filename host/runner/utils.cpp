#include "host/runner/utils.h"

#include <QString>

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <string_view>

#include <sys/stat.h>
#include <unistd.h>

namespace formloom::host {

namespace {

// The longest text WideToUtf8 reads, in UTF-16 units.
constexpr std::size_t kMaxWideUnits = 32767;

bool isHighSurrogate(char32_t unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool isLowSurrogate(char32_t unit)
{
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// The length of the well-formed UTF-8 sequence at the start of `bytes` and its code point,
// or 0 when it is not one (overlong forms, encoded surrogates and values past U+10FFFF
// are not).
std::size_t decodeUtf8(std::string_view bytes, char32_t& c)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80) {
        c = lead;
        return 1;
    }
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        c = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        c = lead & 0x0F;
        if (lead == 0xE0)
            low = 0xA0;
        else if (lead == 0xED)
            high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        c = lead & 0x07;
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F;
    } else {
        return 0;
    }
    if (bytes.size() < length)
        return 0;
    for (std::size_t i = 1; i < length; ++i) {
        const unsigned char next = byte(i);
        if (next < low || next > high)
            return 0;
        low = 0x80;
        high = 0xBF;
        c = (c << 6) | (next & 0x3F);
    }
    return length;
}

// An argument's bytes as UTF-16. A byte that starts no well-formed UTF-8 sequence becomes
// a lone low surrogate (U+DC80 to U+DCFF), which no valid text holds, so WideToUtf8 turns
// the argument into the empty text as it does any text with an unpaired surrogate.
std::u16string argumentAsWide(std::string_view bytes)
{
    std::u16string wide;
    wide.reserve(bytes.size());
    while (!bytes.empty()) {
        char32_t c = 0;
        const std::size_t length = decodeUtf8(bytes, c);
        if (length == 0) {
            wide += static_cast<char16_t>(0xDC00 | static_cast<unsigned char>(bytes.front()));
            bytes.remove_prefix(1);
            continue;
        }
        if (c >= 0x10000) {
            wide += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            wide += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            wide += static_cast<char16_t>(c);
        }
        bytes.remove_prefix(length);
    }
    return wide;
}

} // namespace

std::string WideToUtf8(const char16_t* text)
{
    if (!text)
        return {};
    std::size_t length = 0;
    while (length < kMaxWideUnits && text[length] != 0)
        ++length;
    for (std::size_t i = 0; i < length; ++i) {
        if (isHighSurrogate(text[i])) {
            if (i + 1 == length || !isLowSurrogate(text[i + 1]))
                return {};
            ++i;
        } else if (isLowSurrogate(text[i])) {
            return {};
        }
    }
    // Valid UTF-16 converts exactly.
    return QString::fromUtf16(text, static_cast<qsizetype>(length)).toUtf8().toStdString();
}

std::vector<std::string> CommandLineArgumentsAsUtf8(int argc, char** argv)
{
    std::vector<std::string> arguments;
    if (!argv || argc < 1)
        return arguments;
    arguments.reserve(static_cast<std::size_t>(argc - 1));
    for (int i = 1; i < argc && argv[i]; ++i)
        arguments.push_back(WideToUtf8(argumentAsWide(argv[i]).c_str()));
    return arguments;
}

std::string EnsurePrivateRuntimeFolder(const std::string& base)
{
    if (const char* given = std::getenv("XDG_RUNTIME_DIR"); given != nullptr && *given != '\0')
        return given;
    const std::string folder = base + "/lumecarta-runtime-" + std::to_string(getuid());
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return {};
    // lstat: a link planted in a shared folder must not lead the program elsewhere.
    struct stat info {};
    if (lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != getuid())
        return {};
    if ((info.st_mode & 0777) != 0700 && chmod(folder.c_str(), 0700) != 0)
        return {};
    if (setenv("XDG_RUNTIME_DIR", folder.c_str(), 1) != 0)
        return {};
    return folder;
}

} // namespace formloom::host
