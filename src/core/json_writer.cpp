/*
 * Builds JSON text in one string, keeping a stack of open objects and lists in which each level
 * counts the values written so far. Every value-writing call first goes through beforeValue, which
 * adds the comma and, when indented, the newline and indent; after a key, afterKey_ makes the next
 * value skip that step. valuesSideBySide writes groups of list values on several threads, each
 * into its own compact writer. It then joins them either into this writer's text or, with a sink,
 * straight through the sink. positions lays out coordinate pairs through a stack buffer.
 */
#include "core/json_writer.h"

#include "core/huge_pages.h"
#include "core/number_format.h"
#include "core/parallel_for.h"
#include "core/text_sink.h"

#include <atomic>
#include <cmath>
#include <iterator>
#include <utility>

namespace formloom {

namespace {

constexpr char kHex[] = "0123456789abcdef";

void appendEscapedControl(std::string& out, unsigned code)
{
    switch (code) {
    case '\b':
        out += "\\b";
        return;
    case '\t':
        out += "\\t";
        return;
    case '\n':
        out += "\\n";
        return;
    case '\f':
        out += "\\f";
        return;
    case '\r':
        out += "\\r";
        return;
    default:
        out += "\\u";
        out += kHex[(code >> 12) & 0xF];
        out += kHex[(code >> 8) & 0xF];
        out += kHex[(code >> 4) & 0xF];
        out += kHex[code & 0xF];
    }
}

// Encodes one code point in one to four UTF-8 bytes by its range, e.g. U+00E9 gives 0xC3 (0xC0 |
// 0xE9 >> 6) and 0xA9 (0x80 | 0xE9 & 0x3F).
void appendUtf8(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

} // namespace

JsonWriter::JsonWriter(Layout layout) : layout_(layout) {}

// A writer built on earlier text is always compact, whatever layout that text was written in.
JsonWriter::JsonWriter(std::string text, TextSink* sink) : layout_(Layout::Compact), out_(std::move(text)), sink_(sink)
{}

void JsonWriter::reserve(size_t bytes)
{
    // Checked before reserving: afterwards capacity always covers `bytes`, so huge pages are
    // advised only when the buffer really grew.
    const bool fresh = out_.capacity() < bytes;
    out_.reserve(bytes);
    // The part past the text written so far has not been touched yet.
    if (fresh)
        adviseHugePages(out_.data() + out_.size(), out_.capacity() - out_.size());
}

void JsonWriter::appendQuoted(std::string& out, QStringView text)
{
    out += '"';
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text[i].unicode();
        if (c == '"') {
            out += "\\\"";
        } else if (c == '\\') {
            out += "\\\\";
        } else if (c < 0x20) {
            appendEscapedControl(out, c);
        } else if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(text[i + 1].unicode())) {
            appendUtf8(out, QChar::surrogateToUcs4(c, text[i + 1].unicode()));
            ++i;
        } else if (QChar::isSurrogate(c)) {
            // A lone surrogate has no UTF-8 form, and no reader takes its escape as text.
            appendUtf8(out, QChar::ReplacementCharacter);
        } else {
            // The remaining characters up to U+FFFF take two or three bytes.
            appendUtf8(out, c);
        }
    }
    out += '"';
}

void JsonWriter::appendQuotedUtf8(std::string& out, std::string_view utf8)
{
    out += '"';
    // Bytes of 0x80 and up are copied unchanged, so multibyte UTF-8 sequences pass through; only
    // quotes, backslashes and control bytes are escaped.
    for (char ch : utf8) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == '"')
            out += "\\\"";
        else if (c == '\\')
            out += "\\\\";
        else if (c < 0x20)
            appendEscapedControl(out, c);
        else
            out += ch;
    }
    out += '"';
}

void JsonWriter::newline()
{
    out_ += '\n';
    // The indent follows the current depth, so close pops its level before calling this and the
    // bracket lines up with its parent.
    out_.append(levels_.size() * 2, ' ');
}

void JsonWriter::beforeValue()
{
    // The key already wrote the comma and the line break, so its value follows the colon directly
    // and is not counted again.
    if (afterKey_) {
        afterKey_ = false;
        return;
    }
    if (levels_.empty())
        return;
    Level& level = levels_.back();
    // The count is bumped here, so only values after the first of a level get a comma.
    if (level.count++ > 0)
        out_ += ',';
    if (layout_ == Layout::Indented)
        newline();
}

JsonWriter& JsonWriter::rawValues(std::string_view values, std::size_t count)
{
    if (count == 0)
        return *this;
    // beforeValue counts one value, and the rest are added below: three values into a list holding
    // two leave a count of five.
    beforeValue();
    out_.append(values);
    if (!levels_.empty())
        levels_.back().count += count - 1;
    return *this;
}

JsonWriter& JsonWriter::valuesSideBySide(std::size_t groups, const std::function<void(std::size_t, JsonWriter&)>& write)
{
    // Indented output, or values outside any list, are written one group after another in this
    // writer.
    if (layout_ == Layout::Indented || levels_.empty()) {
        for (std::size_t g = 0; g < groups; ++g)
            write(g, *this);
        return *this;
    }
    // Each group is written as a list of its own, "[v,v", its opening bracket standing for the
    // comma before its values, or dropped before the first of the list.
    const auto writeGroup = [&](std::size_t g, std::string room) {
        // A writer built from a string is compact; inside its own list its first value gets no
        // comma and the later ones do, so its text reads "[v,v".
        JsonWriter group(std::move(room));
        group.beginArray();
        write(g, group);
        return std::pair(group.takeText(), group.levels_.front().count);
    };
    // Without a sink, all groups are written in parallel into separate slots and then appended in
    // order. Dropping the '[' lets rawValues add the comma and the count.
    if (sink_ == nullptr) {
        std::vector<std::pair<std::string, std::size_t>> texts(groups);
        ParallelLoop::runOn(
            std::make_shared<ParallelLoop>(groups, [&](std::size_t g) { texts[g] = writeGroup(g, {}); }),
            processorCount(), platform::ThreadPool::processPool());
        for (auto& [text, count] : texts) {
            rawValues(std::string_view(text).substr(1), count);
            // Frees each group's text as soon as it has been copied out.
            text = {};
        }
        return *this;
    }
    // The text so far is handed to the sink first, so the groups follow it; commaFirst records
    // whether values came before them.
    sink_->take(out_);
    Level& level = levels_.back();
    const bool commaFirst = level.count > 0;
    std::atomic<std::size_t> written{0};
    sink_->takeSideBySide(groups, [&](std::size_t g, std::string& room) {
        auto [text, count] = writeGroup(g, std::move(room));
        room = std::move(text);
        written += count;
        // Each group's '[' becomes the comma in front of its values. Only the first group of a
        // list that is still empty drops it instead.
        if (g > 0 || commaFirst) {
            room.front() = ',';
            return std::string_view(room);
        }
        return std::string_view(room).substr(1);
    });
    // `written` is atomic because groups finish on several threads.
    level.count += written;
    return *this;
}

JsonWriter& JsonWriter::open(char bracket, bool isObject)
{
    beforeValue();
    out_ += bracket;
    levels_.push_back({isObject, 0});
    return *this;
}

JsonWriter& JsonWriter::close(char bracket)
{
    // In indented output only a container with children gets a line break before its closing
    // bracket, so empty ones stay "[]" or "{}".
    const bool hadChildren = !levels_.empty() && levels_.back().count > 0;
    if (!levels_.empty())
        levels_.pop_back();
    if (layout_ == Layout::Indented && hadChildren)
        newline();
    out_ += bracket;
    return *this;
}

JsonWriter& JsonWriter::beginObject()
{
    return open('{', true);
}
JsonWriter& JsonWriter::endObject()
{
    return close('}');
}
JsonWriter& JsonWriter::beginArray()
{
    return open('[', false);
}
JsonWriter& JsonWriter::endArray()
{
    return close(']');
}
JsonWriter& JsonWriter::continueArray(std::size_t written)
{
    // No bracket is written: the level only carries `written`, so the next value gets a comma when
    // it is above zero.
    levels_.push_back({false, written});
    return *this;
}

JsonWriter& JsonWriter::key(std::string_view utf8Key)
{
    beforeValue();
    appendQuotedUtf8(out_, utf8Key);
    // Indented output puts a space after the colon.
    out_ += layout_ == Layout::Indented ? ": " : ":";
    afterKey_ = true;
    return *this;
}

JsonWriter& JsonWriter::key(QStringView key)
{
    beforeValue();
    appendQuoted(out_, key);
    out_ += layout_ == Layout::Indented ? ": " : ":";
    afterKey_ = true;
    return *this;
}

JsonWriter& JsonWriter::string(QStringView text)
{
    beforeValue();
    appendQuoted(out_, text);
    return *this;
}

JsonWriter& JsonWriter::stringUtf8(std::string_view utf8)
{
    beforeValue();
    appendQuotedUtf8(out_, utf8);
    return *this;
}

JsonWriter& JsonWriter::boolean(bool value)
{
    beforeValue();
    out_ += value ? "true" : "false";
    return *this;
}

JsonWriter& JsonWriter::integer(std::int64_t value)
{
    beforeValue();
    out_ += std::to_string(value);
    return *this;
}

JsonWriter& JsonWriter::number(double value)
{
    // The check comes before beforeValue, so a throw leaves neither a comma nor a count behind.
    if (!std::isfinite(value))
        throw JsonWriteError(QStringLiteral("The number %1 cannot be saved: only finite numbers can be written.")
                                 .arg(formatDouble(value)));
    beforeValue();
    appendDouble(out_, value);
    return *this;
}

JsonWriter& JsonWriter::null()
{
    beforeValue();
    out_ += "null";
    return *this;
}

JsonWriter& JsonWriter::positions(std::span<const double> xy)
{
    // Integer division drops an odd last number: five numbers give two pairs.
    const std::size_t count = xy.size() / 2;
    // Indented output uses the general calls, so each pair and bracket gets its own line.
    if (layout_ == Layout::Indented) {
        beginArray();
        for (std::size_t i = 0; i < count; ++i)
            beginArray().number(xy[2 * i]).number(xy[2 * i + 1]).endArray();
        return endArray();
    }
    // A non-finite number is found before anything is written, and number() then throws the same
    // error it would throw for a single value.
    for (std::size_t i = 0; i < 2 * count; ++i) {
        if (!std::isfinite(xy[i]))
            return number(xy[i]);
    }
    beforeValue();
    // Laid out in a buffer on the stack and appended a few dozen positions at a time.
    constexpr std::size_t kPosition = 2 * kLongestDouble + 4;
    char buffer[32 * kPosition];
    char* to = buffer;
    *to++ = '[';
    for (std::size_t i = 0; i < count; ++i) {
        // Flushes when the next position together with the closing ']' might not fit.
        if (to + kPosition + 1 > std::end(buffer)) {
            out_.append(buffer, std::size_t(to - buffer));
            to = buffer;
        }
        if (i > 0)
            *to++ = ',';
        *to++ = '[';
        to = writeDouble(to, xy[2 * i]);
        *to++ = ',';
        to = writeDouble(to, xy[2 * i + 1]);
        *to++ = ']';
    }
    *to++ = ']';
    // The last part, with the list's closing bracket, is appended.
    out_.append(buffer, std::size_t(to - buffer));
    return *this;
}

} // namespace formloom
