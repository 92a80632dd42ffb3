#include "services/kvx/feature_list_scan.h"

#include "core/json_reader.h"
#include "core/parallel_for.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <limits>
#include <string>
#include <vector>

namespace formloom {

namespace {

// One chunk of the list's text and what the passes learn of it.
struct Chunk {
    std::size_t begin = 0;
    std::size_t end = 0;
    bool oddQuotes = false; // an odd number of quotes that no backslash escapes
    bool startsInString = false;
    long depthChange = 0;  // outside strings
    long lowestDepth = 0;  // the lowest depth reached, relative to the start
    long highestDepth = 0; // the highest, relative to the start
    long startDepth = 0;
    std::vector<std::size_t> separators; // commas at the list's own depth
    std::size_t close = std::string_view::npos;
};

// Walks a chunk calling `step(c, at)` for each character outside strings; a backslash always
// escapes the next character (in JSON it only stands inside strings).
template <typename Step>
void walk(std::string_view text, Chunk& chunk, bool inString, Step&& step)
{
    for (std::size_t i = chunk.begin; i < chunk.end; ++i) {
        const char c = text[i];
        if (c == '\\') {
            ++i;
        } else if (c == '"') {
            inString = !inString;
        } else if (!inString && !step(c, i)) {
            return;
        }
    }
}

} // namespace

bool locateJsonListInParallel(std::string_view text, std::string_view listKey, JsonListLayout& layout,
                              platform::Executor& executor, std::size_t chunkText, std::size_t minText)
{
    layout.entries.clear();
    // The list's opening bracket where the key is first written; the object around it is
    // checked below.
    const std::string quoted = "\"" + std::string(listKey) + "\"";
    const std::size_t key = text.find(quoted);
    if (key == std::string_view::npos)
        return false;
    std::size_t open = key + quoted.size();
    while (open < text.size() && isJsonSpace(text[open]))
        ++open;
    if (open >= text.size() || text[open] != ':')
        return false;
    ++open;
    while (open < text.size() && isJsonSpace(text[open]))
        ++open;
    if (open >= text.size() || text[open] != '[' || text.size() - open < minText)
        return false;

    // Chunks that never start just after a backslash, so no escape reaches across two.
    std::vector<Chunk> chunks;
    for (std::size_t at = open + 1; at < text.size();) {
        std::size_t end = std::min(text.size(), at + std::max<std::size_t>(chunkText, 1));
        while (end < text.size() && text[end - 1] == '\\')
            ++end;
        chunks.push_back({});
        chunks.back().begin = at;
        chunks.back().end = end;
        at = end;
    }
    const std::size_t count = chunks.size();

    // One pass learns each chunk's quotes and, for either state it may start in (outside or
    // inside a string), its change of depth: outside strings in one state is inside in the other.
    struct Depths {
        long change = 0;
        long lowest = 0;
        long highest = 0;
        void step(char c)
        {
            if (c == '[' || c == '{')
                highest = std::max(highest, ++change);
            else if (c == ']' || c == '}')
                lowest = std::min(lowest, --change);
        }
    };
    std::vector<std::array<Depths, 2>> depths(count);
    parallelFor(
        count,
        [&](std::size_t k) {
            Chunk& chunk = chunks[k];
            bool odd = false;
            Depths outside, inside;
            for (std::size_t i = chunk.begin; i < chunk.end; ++i) {
                const char c = text[i];
                if (c == '\\')
                    ++i;
                else if (c == '"')
                    odd = !odd;
                else if (c == '[' || c == '{' || c == ']' || c == '}')
                    (odd ? inside : outside).step(c);
            }
            chunk.oddQuotes = odd;
            depths[k] = {outside, inside};
        },
        processorCount(), executor);
    bool inString = false;
    for (std::size_t k = 0; k < count; ++k) {
        Chunk& chunk = chunks[k];
        chunk.startsInString = inString;
        const Depths& d = depths[k][inString ? 1 : 0];
        chunk.depthChange = d.change;
        chunk.lowestDepth = d.lowest;
        chunk.highestDepth = d.highest;
        inString = inString != chunk.oddQuotes;
    }

    // Depth 1 is inside the list; the list closes where the depth first falls to 0.
    long depth = 1;
    std::size_t last = count;
    for (std::size_t k = 0; k < count; ++k) {
        chunks[k].startDepth = depth;
        // Deeper than a document may nest (with two levels above the list), or, for lack of
        // the limit, deeper than the parser of one entry is asked to go: left to the whole parse.
        if (depth + chunks[k].highestDepth > kMaxJsonDepth - 2)
            return false;
        if (depth + chunks[k].lowestDepth <= 0) {
            last = k;
            break;
        }
        depth += chunks[k].depthChange;
    }
    if (last == count)
        return false;

    parallelFor(
        last + 1,
        [&](std::size_t k) {
            Chunk& chunk = chunks[k];
            long at = chunk.startDepth;
            walk(text, chunk, chunk.startsInString, [&](char c, std::size_t i) {
                if (c == '[' || c == '{') {
                    ++at;
                } else if (c == ']' || c == '}') {
                    if (--at == 0) {
                        chunk.close = i;
                        return false;
                    }
                } else if (c == ',' && at == 1) {
                    chunk.separators.push_back(i);
                }
                return true;
            });
        },
        processorCount(), executor);
    const std::size_t close = chunks[last].close;
    if (close == std::string_view::npos || text[close] != ']')
        return false;

    // The entries between the separators, without the white space around them.
    std::size_t from = open + 1;
    auto addEntry = [&](std::size_t to) {
        std::size_t begin = from;
        std::size_t end = to;
        while (begin < end && isJsonSpace(text[begin]))
            ++begin;
        while (end > begin && isJsonSpace(text[end - 1]))
            --end;
        from = to + 1;
        if (begin == end)
            return false;
        layout.entries.push_back({begin, end});
        return true;
    };
    for (std::size_t k = 0; k <= last; ++k) {
        for (const std::size_t separator : chunks[k].separators) {
            if (!addEntry(separator))
                return false;
        }
    }
    // An empty list has no entry; a list that ends with a separator is malformed.
    const bool emptyList = layout.entries.empty() && std::all_of(text.begin() + std::ptrdiff_t(open + 1),
                                                                 text.begin() + std::ptrdiff_t(close), isJsonSpace);
    if (!emptyList && !addEntry(close))
        return false;

    // The object around the list, with the list emptied, must give this very list.
    std::string rest;
    rest.reserve(text.size() - (close - open) + 2);
    rest.append(text.substr(0, open)).append("[]").append(text.substr(close + 1));
    JsonListLayout around;
    if (!locateJsonList(rest, listKey, around) || around.open != open || !around.entries.empty())
        return false;
    layout.open = open;
    layout.close = close;
    return true;
}

} // namespace formloom
