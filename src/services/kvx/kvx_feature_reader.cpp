#include "services/kvx/kvx_feature_reader.h"

#include "core/huge_pages.h"
#include "core/json_list_split.h"
#include "core/json_reader.h"
#include "core/parallel_for.h"
#include "models/map_feature_arena.h"
#include "services/display_simplification.h"
#include "services/kvx/feature_list_scan.h"
#include "services/kvx/kvx_feature_making.h"
#include "services/kvx/kvx_memory_budget.h"

#include <algorithm>
#include <atomic>
#include <string>
#include <string_view>

namespace formloom {

using kvx_detail::collectFeatures;
using kvx_detail::featureFromValue;
using kvx_detail::ParsedFeature;
using kvx_detail::RangeReader;
using kvx_detail::RangeResult;

namespace {

// Ranges of about equal text, several per core so uneven ones even out.
std::vector<std::size_t> rangeStarts(const std::vector<JsonListLayout::Entry>& entries)
{
    std::vector<std::size_t> starts;
    if (entries.empty())
        return starts;
    const std::size_t ranges = std::min(entries.size(), 8 * processorCount());
    const std::size_t first = entries.front().begin;
    const std::size_t total = entries.back().end - first;
    starts.push_back(0);
    for (std::size_t i = 1; i < entries.size(); ++i) {
        if ((entries[i].begin - first) * ranges >= starts.size() * total)
            starts.push_back(i);
    }
    starts.push_back(entries.size());
    return starts;
}

// Gives back to the system the whole pages of [begin, end) of a text no longer read.
void releaseText(char* text, std::size_t begin, std::size_t end)
{
    if (text != nullptr && end > begin)
        releasePages(text + begin, end - begin);
}

} // namespace

KvxFeatureReader::KvxFeatureReader(QByteArrayView text, std::optional<double> simplifyTolerance,
                                   const ProgressRange& progress, platform::Executor& executor,
                                   KvxMemoryBudget* budget)
{
    read(text, nullptr, {}, simplifyTolerance, progress, executor, budget);
}

KvxFeatureReader::KvxFeatureReader(QByteArray text, const std::function<QByteArray()>& reload,
                                   std::optional<double> simplifyTolerance, const ProgressRange& progress,
                                   platform::Executor& executor, KvxMemoryBudget* budget)
{
    // Only a buffer of this reader's own may have its pages given back.
    char* own = text.isDetached() ? text.data() : nullptr;
    read(text, own, reload, simplifyTolerance, progress, executor, budget);
}

namespace {

// Appends `text` without the white space between its tokens (a JSON text reads the same).
void appendWithoutSpace(std::string& out, std::string_view text)
{
    bool inString = false;
    bool escaped = false;
    for (const char c : text) {
        if (inString)
            stepInJsonString(c, inString, escaped);
        else if (isJsonSpace(c))
            continue;
        else if (c == '"')
            inString = true;
        out.push_back(c);
    }
}

// Throws KvxBudgetExceeded unless a document of `text` fits in `budget` (when there is one).
void checkDocumentFits(const KvxMemoryBudget* budget, std::size_t text)
{
    if (budget != nullptr)
        budget->check(KvxMemoryBudget::kDocumentBytesPerByte * text, KvxBudgetExceeded::Part::LayerData);
}

} // namespace

void KvxFeatureReader::read(QByteArrayView text, char* releasable, const std::function<QByteArray()>& reload,
                            std::optional<double> simplifyTolerance, const ProgressRange& progress,
                            platform::Executor& executor, KvxMemoryBudget* budget)
{
    progress.throwIfCanceled();
    const std::string_view whole(text.data(), static_cast<std::size_t>(text.size()));
    std::vector<RangeResult> results;
    JsonListLayout layout;
    bool read = false;
    bool released = false;
    if (locateJsonListInParallel(whole, "features", layout, executor) || locateJsonList(whole, "features", layout)) {
        // Each entry makes a feature at the most, and its place is held while they are made.
        if (budget != nullptr) {
            budget->check(layout.entries.size() * (KvxMemoryBudget::kFeatureBytes + sizeof(JsonListLayout::Entry)),
                          KvxBudgetExceeded::Part::LayerData);
        }
        // The object without its list is small once its white space is dropped: it is read
        // as a document.
        std::string rest;
        appendWithoutSpace(rest, whole.substr(0, layout.open));
        rest.append("[]");
        appendWithoutSpace(rest, whole.substr(layout.close + 1));
        checkDocumentFits(budget, rest.size());
        std::optional<rapidjson::Document> object;
        try {
            object.emplace(parseJson(QByteArrayView(rest.data(), static_cast<qsizetype>(rest.size()))));
        } catch (const JsonParseError&) {
        }
        if (object) {
            const std::vector<std::size_t> starts = rangeStarts(layout.entries);
            const std::size_t ranges = starts.empty() ? 0 : starts.size() - 1;
            results.resize(ranges);
            std::atomic<std::size_t> done{0};
            std::atomic<bool> malformed{false};
            released = releasable != nullptr;
            parallelFor(
                ranges,
                [&](std::size_t range) {
                    progress.checkpoint(done++, ranges);
                    RangeResult& result = results[range];
                    result.arena = MapFeatureArena::create(starts[range + 1] - starts[range]);
                    result.budget = budget;
                    RangeReader reader(simplifyTolerance, result.arena.get(), budget,
                                       [&executor](std::size_t count, const std::function<void(std::size_t)>& body) {
                                           ParallelLoop::runOn(std::make_shared<ParallelLoop>(count, body),
                                                             std::min(count, processorCount()), executor);
                                       });
                    for (std::size_t i = starts[range]; i < starts[range + 1] && !malformed; ++i) {
                        const JsonListLayout::Entry& entry = layout.entries[i];
                        ParsedFeature parsed;
                        if (!reader.read(whole.substr(entry.begin, entry.end - entry.begin), parsed)) {
                            malformed = true;
                            return;
                        }
                        result.settle(parsed);
                    }
                    result.take(0, 1);
                    // The features of the range hold all they need of its text.
                    releaseText(releasable, layout.entries[starts[range]].begin,
                                layout.entries[starts[range + 1] - 1].end);
                },
                processorCount(), executor);
            if (!malformed) {
                read = true;
                if (const rapidjson::Value* type = jsonMember(*object, "geometryType"))
                    geometryType_ = jsonValueText(*type);
            }
        }
    }
    if (!read) {
        // Text the scan cannot split, or malformed text: parseJson reads it whole (and gives
        // the failure of the first fault in text order), from a fresh copy when the pages
        // of this one have been given back.
        progress.throwIfCanceled();
        results.clear();
        QByteArray again;
        checkDocumentFits(budget, static_cast<std::size_t>(text.size()));
        if (released && reload) {
            again = reload();
            text = again;
        }
        const rapidjson::Document document = parseJson(text);
        if (!document.IsObject())
            return;
        if (const rapidjson::Value* type = jsonMember(document, "geometryType"))
            geometryType_ = jsonValueText(*type);
        const rapidjson::Value* list = jsonMember(document, "features");
        if (list != nullptr && list->IsArray()) {
            AttributeNamePool names;
            RangeResult& result = results.emplace_back();
            result.arena = MapFeatureArena::create(list->Size());
            result.budget = budget;
            for (rapidjson::SizeType i = 0; i < list->Size(); ++i) {
                ParsedFeature parsed;
                featureFromValue((*list)[i], names, parsed);
                if (simplifyTolerance && parsed.geometry)
                    parsed.geometry = simplifyGeometryForViewer(std::move(*parsed.geometry), *simplifyTolerance);
                result.settle(parsed);
            }
            result.take(0, 1);
        }
    }
    isObject_ = true;
    // The places of the entries are not needed any more; the list of features takes as much.
    layout.entries = {};
    badId_ = !collectFeatures(results, features_, executor);
    progress.report(1.0);
}

} // namespace formloom
