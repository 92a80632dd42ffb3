#pragma once
// The one streaming JSON writer of the program. Keys come out in the order they are
// written; numbers in the field app's forms; non-ASCII text unescaped.
#include "core/user_error.h"

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace formloom {

class TextSink;

// Raised when a value has no JSON form (a NaN or infinite number).
class JsonWriteError : public UserError {
public:
    using UserError::UserError;
};

class JsonWriter {
public:
    enum class Layout {
        Compact, // no white space at all
        Indented // two spaces per level, one key or element per line
    };

    explicit JsonWriter(Layout layout = Layout::Compact);
    // Writes on compactly after `text`, into its room: a buffer that served before takes no
    // new pages. With `sink`, the groups of values written side by side (valuesSideBySide) go
    // to it, after the text before them, straight from the rooms they were written in: the
    // text the writer holds is only what came after.
    explicit JsonWriter(std::string text, TextSink* sink = nullptr);

    JsonWriter& beginObject();
    JsonWriter& endObject();
    JsonWriter& beginArray();
    JsonWriter& endArray();
    // Goes on inside a list opened before, whose first `written` values were written before
    // (elsewhere): the next value comes after a comma when there are any.
    JsonWriter& continueArray(std::size_t written);

    // Writes an object key; the next call writes its value.
    JsonWriter& key(std::string_view utf8Key);
    JsonWriter& key(QStringView key);

    // Writes a text; a lone surrogate, which has no UTF-8 form, is written as U+FFFD.
    JsonWriter& string(QStringView text);
    JsonWriter& stringUtf8(std::string_view utf8);
    JsonWriter& boolean(bool value);
    JsonWriter& integer(std::int64_t value);
    // Writes a double ("5.0", "1e-7"); throws JsonWriteError for NaN and infinities.
    JsonWriter& number(double value);
    JsonWriter& null();
    // Writes a list of positions, [x,y] for each pair of `xy` (an odd last number left out);
    // throws as number does. The same text as writing them one by one, in far fewer steps.
    JsonWriter& positions(std::span<const double> xy);
    // Writes `count` values of a list at once from their compact text, `values`, in which
    // they stand joined by commas (as a compact writer writes them in a list). For compact
    // output only.
    JsonWriter& rawValues(std::string_view values, std::size_t count);
    // Writes the next values of the list being written in `groups` groups, side by side on the
    // caller's thread and those of the process pool that are free: write(g, group) writes
    // group g's values, at least one, into `group`, a compact writer inside a list of its own.
    // The text is that of the groups written here in order; an indented writer writes them so.
    JsonWriter& valuesSideBySide(std::size_t groups, const std::function<void(std::size_t, JsonWriter&)>& write);

    Layout layout() const { return layout_; }

    // Reserves room for the expected output size; large room is backed by huge pages where
    // the system allows, so that writing the text into it takes few page faults.
    void reserve(size_t bytes);

    // The text written so far (UTF-8).
    const std::string& text() const { return out_; }
    std::string takeText() { return std::move(out_); }
    QByteArray toByteArray() const { return QByteArray(out_.data(), static_cast<qsizetype>(out_.size())); }

    // Appends `text` as a quoted, escaped JSON string.
    static void appendQuoted(std::string& out, QStringView text);
    static void appendQuotedUtf8(std::string& out, std::string_view utf8);

private:
    struct Level {
        bool isObject;
        size_t count;
    };

    void beforeValue();
    void newline();
    JsonWriter& open(char bracket, bool isObject);
    JsonWriter& close(char bracket);

    Layout layout_;
    std::string out_;
    std::vector<Level> levels_;
    bool afterKey_ = false;
    TextSink* sink_ = nullptr;
};

} // namespace formloom
