#pragma once
// Finding the entries of a layer data file's long list member on all cores. The text is cut
// into chunks; one pass counts each chunk's quotes, which tells every chunk whether it starts
// inside a string, and its change of nesting depth for either case, which tells the depth it
// starts at; a second finds the list's separators and its closing bracket. For a JSON text this
// gives exactly what locateJsonList gives; the rest of the object is checked by
// locateJsonList itself, and the entries are left to the parser, which refuses what
// the whole parse refuses.
#include "core/json_list_split.h"
#include "platform/threads/thread_pool.h"

#include <cstddef>
#include <string_view>

namespace formloom {

// Chunks of about this much text are scanned side by side; lists of less than
// kMinParallelListText are left to locateJsonList.
inline constexpr std::size_t kParallelListChunk = std::size_t(1) << 20;
inline constexpr std::size_t kMinParallelListText = std::size_t(4) << 20;

// As locateJsonList, and false also when the list cannot be found this way (its key is
// first written elsewhere in the text, its text is shorter than `minText`, it nests deeply):
// the caller then asks locateJsonList.
bool locateJsonListInParallel(std::string_view text, std::string_view listKey, JsonListLayout& layout,
                              platform::Executor& executor = platform::ThreadPool::processPool(),
                              std::size_t chunkText = kParallelListChunk, std::size_t minText = kMinParallelListText);

} // namespace formloom
