#pragma once
// Parsing a JSON object whose one member is a long list (a layer data file and its
// features) on all processor cores: the list's entries are parsed in runs side by side and
// the rest of the object on its own. The result is the same as parseJson's in every respect
// (the same values, failures and messages); text that the quick scan cannot split, and any
// text that fails, is parsed whole.
#include "core/progress_range.h"
#include "platform/threads/thread_pool.h"

#include <QByteArrayView>

#include <rapidjson/document.h>

#include <cstddef>
#include <string_view>
#include <vector>

namespace formloom {

// Where the entries of a JSON object's list member stand in its text, each entry as the
// offsets of its first byte and just past its last.
struct JsonListLayout {
    struct Entry {
        std::size_t begin;
        std::size_t end;
    };
    std::size_t open = 0;  // the list's opening bracket
    std::size_t close = 0; // its closing bracket
    std::vector<Entry> entries;
};

// Finds the list member `listKey` of the object `text` by a quick scan that checks no more
// than the structure around the entries (the separators, the nesting depth). False when the
// text is not plainly such an object: not an object, the key absent, repeated, escaped or
// not naming a list.
bool locateJsonList(std::string_view text, std::string_view listKey, JsonListLayout& layout);

// Where the opening bracket of the list member `listKey` stands in `text`, the start of
// such an object, found by the same scan as locateJsonList over the members before it;
// std::string_view::npos when the start does not reach that far or is not plainly such an
// object. For a text that locateJsonList splits, its start up to the list gives the same
// bracket.
std::size_t locateJsonListOpening(std::string_view text, std::string_view listKey);

class SplitJsonObject {
public:
    // Parses `text`; `listKey` names the member to split. The runs are parsed on the
    // caller's thread and those of `executor` that are free, each reported to `progress`.
    // Throws JsonParseError as parseJson, and OperationCancelledError once `progress` is
    // cancelled.
    SplitJsonObject(QByteArrayView text, std::string_view listKey, ProgressRange progress = {},
                    platform::Executor& executor = platform::ThreadPool::processPool());

    // The parsed value: the object with the list emptied when it was split, else the whole text.
    const rapidjson::Value& root() const { return documents_.front(); }

    // The list member's entries in order, as consecutive lists; empty when the member is
    // absent, null or not a list.
    const std::vector<const rapidjson::Value*>& listRuns() const { return runs_; }

private:
    bool parseSplit(QByteArrayView text, std::string_view listKey, const ProgressRange& progress,
                    platform::Executor& executor);

    std::vector<rapidjson::Document> documents_;
    std::vector<const rapidjson::Value*> runs_;
};

} // namespace formloom
