#include "core/json_list_split.h"

#include "core/json_reader.h"
#include "core/parallel_for.h"

#include <atomic>
#include <cstddef>
#include <string>

namespace formloom {

namespace {

// Lists shorter than this are parsed with the rest of the text.
constexpr std::size_t kMinSplitEntries = 4096;
constexpr std::size_t kEntriesPerRun = 2048;
constexpr std::size_t kNone = std::string_view::npos;

// Finds where JSON values begin and end without checking them (the parser does): enough
// structure to cut a text at the entries of one list.
class Scanner {
public:
    explicit Scanner(std::string_view text) : text_(text) {}

    char at(std::size_t i) const { return i < text_.size() ? text_[i] : '\0'; }

    std::size_t skipSpace(std::size_t i) const
    {
        while (i < text_.size() && isJsonSpace(text_[i]))
            ++i;
        return i;
    }

    // Just past the string whose opening quote is at `i`; `escaped` tells whether it holds
    // an escape.
    std::size_t stringEnd(std::size_t i, bool& escaped) const
    {
        escaped = false;
        for (++i; i < text_.size(); ++i) {
            if (text_[i] == '\\') {
                escaped = true;
                ++i;
            } else if (text_[i] == '"') {
                return i + 1;
            }
        }
        return kNone;
    }

    // Just past the value that starts at `i`, which sits `depth` lists or objects deep.
    // kNone when it does not end or nests deeper than a document may.
    std::size_t valueEnd(std::size_t i, int depth) const
    {
        const char first = at(i);
        bool escaped = false;
        if (first == '"')
            return stringEnd(i, escaped);
        if (first != '{' && first != '[') {
            std::size_t j = i;
            while (j < text_.size() && text_[j] != ',' && text_[j] != '}' && text_[j] != ']' && !isJsonSpace(text_[j]))
                ++j;
            return j > i ? j : kNone;
        }
        int nested = 0;
        for (std::size_t j = i; j < text_.size(); ++j) {
            const char c = text_[j];
            if (c == '"') {
                j = stringEnd(j, escaped);
                if (j == kNone)
                    return kNone;
                --j;
            } else if (c == '{' || c == '[') {
                if (depth + ++nested > kMaxJsonDepth)
                    return kNone;
            } else if (c == '}' || c == ']') {
                if (--nested == 0)
                    return j + 1;
            }
        }
        return kNone;
    }

private:
    std::string_view text_;
};

using Entry = JsonListLayout::Entry;

// The list member `key` of the object `text`: where its brackets stand and where its entries
// begin and end. False when the text is not plainly such an object (then it is parsed whole).
// With `openingOnly`, stops at the list's opening bracket, the members before it read.
bool locateList(std::string_view text, std::string_view key, std::size_t& open, std::size_t& close,
                std::vector<Entry>& entries, bool openingOnly = false)
{
    const Scanner scan(text);
    std::size_t i = scan.skipSpace(0);
    if (scan.at(i) != '{')
        return false;
    open = kNone;
    i = scan.skipSpace(i + 1);
    if (scan.at(i) == '}')
        return false;
    for (;;) {
        if (scan.at(i) != '"')
            return false;
        bool escaped = false;
        const std::size_t keyEnd = scan.stringEnd(i, escaped);
        if (keyEnd == kNone || escaped)
            return false;
        const std::string_view name = text.substr(i + 1, keyEnd - i - 2);
        i = scan.skipSpace(keyEnd);
        if (scan.at(i) != ':')
            return false;
        i = scan.skipSpace(i + 1);
        if (name == key) {
            // A repeated key, or one whose value is not a list, is left to the whole parse.
            if (open != kNone || scan.at(i) != '[')
                return false;
            open = i;
            if (openingOnly)
                return true;
            std::size_t j = scan.skipSpace(i + 1);
            if (scan.at(j) != ']') {
                for (;;) {
                    const std::size_t end = scan.valueEnd(j, 2);
                    if (end == kNone)
                        return false;
                    entries.push_back({j, end});
                    j = scan.skipSpace(end);
                    if (scan.at(j) == ']')
                        break;
                    if (scan.at(j) != ',')
                        return false;
                    j = scan.skipSpace(j + 1);
                }
            }
            close = j;
            i = j + 1;
        } else {
            i = scan.valueEnd(i, 1);
            if (i == kNone)
                return false;
        }
        i = scan.skipSpace(i);
        if (scan.at(i) == '}')
            break;
        if (scan.at(i) != ',')
            return false;
        i = scan.skipSpace(i + 1);
    }
    return open != kNone;
}

} // namespace

bool locateJsonList(std::string_view text, std::string_view listKey, JsonListLayout& layout)
{
    layout.entries.clear();
    return locateList(text, listKey, layout.open, layout.close, layout.entries);
}

std::size_t locateJsonListOpening(std::string_view text, std::string_view listKey)
{
    std::size_t open = kNone;
    std::size_t close = kNone;
    std::vector<Entry> entries;
    return locateList(text, listKey, open, close, entries, true) ? open : kNone;
}

SplitJsonObject::SplitJsonObject(QByteArrayView text, std::string_view listKey, ProgressRange progress,
                                 platform::Executor& executor)
{
    if (parseSplit(text, listKey, progress, executor))
        return;
    progress.throwIfCanceled();
    documents_.clear();
    runs_.clear();
    documents_.push_back(parseJson(text));
    const rapidjson::Value* list = jsonMember(documents_.front(), std::string(listKey).c_str());
    if (list != nullptr && list->IsArray())
        runs_.push_back(list);
    progress.report(1.0);
}

bool SplitJsonObject::parseSplit(QByteArrayView text, std::string_view listKey, const ProgressRange& progress,
                                 platform::Executor& executor)
{
    const std::string_view whole(text.data(), static_cast<std::size_t>(text.size()));
    std::size_t open = 0;
    std::size_t close = 0;
    std::vector<Entry> entries;
    if (!locateList(whole, listKey, open, close, entries) || entries.size() < kMinSplitEntries)
        return false;

    const std::size_t runs = (entries.size() + kEntriesPerRun - 1) / kEntriesPerRun;
    documents_.resize(runs + 1);
    try {
        // Run 0 is the object with the list emptied; run k the k-th slice of the entries.
        std::atomic<std::size_t> parsed{0};
        parallelFor(
            runs + 1,
            [&](std::size_t run) {
                progress.checkpoint(parsed++, runs + 1);
                std::string part;
                if (run == 0) {
                    part.reserve(whole.size() - (close - open) + 2);
                    part.append(whole.substr(0, open)).append("[]").append(whole.substr(close + 1));
                } else {
                    const Entry& first = entries[(run - 1) * kEntriesPerRun];
                    const Entry& last = entries[std::min(entries.size(), run * kEntriesPerRun) - 1];
                    part.reserve(last.end - first.begin + 2);
                    part.append(1, '[').append(whole.substr(first.begin, last.end - first.begin)).append(1, ']');
                }
                documents_[run] = parseJson(QByteArrayView(part.data(), static_cast<qsizetype>(part.size())));
            },
            processorCount(), executor);
    } catch (const JsonParseError&) {
        return false;
    }
    for (std::size_t run = 1; run <= runs; ++run) {
        if (!documents_[run].IsArray())
            return false;
        runs_.push_back(&documents_[run]);
    }
    progress.report(1.0);
    return documents_.front().IsObject();
}

} // namespace formloom
