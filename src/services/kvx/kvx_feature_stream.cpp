#include "services/kvx/kvx_feature_reader.h"

#include "core/json_list_split.h"
#include "core/json_reader.h"
#include "core/parallel_for.h"
#include "core/text_block.h"
#include "core/work_ahead.h"
#include "models/map_feature_arena.h"
#include "platform/threads/thread_name.h"
#include "services/kvx/json_block_marks.h"
#include "services/kvx/kvx_feature_making.h"
#include "services/kvx/kvx_memory_budget.h"
#include "services/kvx/zip_archive.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <deque>
#include <exception>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>


namespace formloom {

using kvx_detail::blockMarks;
using kvx_detail::BlockMarks;
using kvx_detail::collectFeatures;
using kvx_detail::nextMark;
using kvx_detail::passDeepBlocks;
using kvx_detail::prefixXor;
using kvx_detail::ParsedFeature;
using kvx_detail::RangeReader;
using kvx_detail::RangeResult;

namespace {

// A run of complete entries of the features list and the text they stand in: [begin, end)
// of a block.
struct EntryRun {
    std::shared_ptr<TextBlock> block;
    std::size_t begin = 0;
    std::size_t end = 0;
    std::size_t size() const { return end - begin; }
    std::string_view text() const { return block ? std::string_view(block->data() + begin, size()) : std::string_view(); }

    // By their places in the text.
    std::vector<JsonListLayout::Entry> entries;
    // The long entries whose coordinates were read in part while they arrived, by their place.
    std::vector<std::pair<std::size_t, std::unique_ptr<ArrivingCoordinates>>> arriving;
    RangeResult* result = nullptr;
    // Its place among the runs queued, in the order of the text.
    std::size_t sequence = 0;
};

// The start of the object and what follows its list are kept up to this size; longer ones
// are left to the whole read.
constexpr std::size_t kMaxOuterText = std::size_t(1) << 20;
// Entries are read in runs of at most this much text, and of less in a text too short to
// give several runs to each core.
constexpr std::size_t kMaxRunText = std::size_t(1) << 20;
constexpr std::size_t kMinRunText = std::size_t(16) << 10;

// The least block the stream copies pieces into.
constexpr std::size_t kLeastOwnBlock = std::size_t(4) << 20;

std::size_t runTextFor(std::size_t expectedText)
{
    return std::clamp<std::size_t>(expectedText / (4 * processorCount()), kMinRunText, kMaxRunText);
}

} // namespace

// What the stream and the threads that read its runs share; a thread that starts late
// still holds it.
struct KvxFeatureStream::State {
    enum class Phase { Start, BeforeEntry, AfterComma, InEntry, AfterEntry, After, Failed };

    State(std::optional<double> tolerance, platform::Executor& executor, std::size_t expectedText,
          KvxMemoryBudget* budget)
        : tolerance(tolerance), executor(executor), expectedText(expectedText), runText(runTextFor(expectedText)),
          budget(budget)
    {}

    const std::optional<double> tolerance;
    platform::Executor& executor;
    const std::size_t expectedText;
    const std::size_t runText;
    KvxMemoryBudget* const budget;
    std::size_t received = 0; // of the text, so far

    // The caller's side: where the scan of the list stands.
    Phase phase = Phase::Start;
    std::string start;       // the object up to its list, then up to the list's bracket
    // While the pieces of the start all lie in one block one after another: the block, and
    // where the start lies in it.
    std::shared_ptr<TextBlock> startBlock;
    std::size_t startAt = 0;
    std::string after;       // what follows the list's closing bracket
    EntryRun run;            // the run being gathered
    bool ownBlock = false;   // whether its block is the stream's own, which pieces are copied into
    std::size_t scanned = 0; // of run.text()
    std::size_t entryBegin = 0;
    int nested = 0;
    bool inString = false;
    bool escaped = false;
    std::deque<RangeResult> results;
    // The coordinates read ahead of the long entry in progress.
    std::unique_ptr<ArrivingCoordinates> arriving;

    // Shared with the threads that read runs.
    std::mutex mutex;
    // The runs queued and not yet read with those before them, in the order of the text: the
    // text before the first of them is done with, and its pages are given back.
    struct Queued {
        std::shared_ptr<TextBlock> block;
        std::size_t end = 0;
        bool read = false;
    };
    std::deque<Queued> queued;
    std::size_t firstQueued = 0; // the sequence of queued.front()
    std::shared_ptr<TextBlock> givenBackBlock;
    std::size_t givenBackUpTo = 0; // of givenBackBlock
    std::atomic<bool> malformed{false};
    std::exception_ptr failure;
    // The budget's refusal that stopped the stream.
    std::optional<KvxBudgetExceeded> refused;

    // Stops the stream for good on a refusal of the budget.
    bool refuse(const KvxBudgetExceeded& refusal)
    {
        {
            std::lock_guard lock(mutex);
            if (!refused)
                refused = refusal;
        }
        malformed = true;
        return false;
    }

    // Drops the text of a run without entries while the scan stands between them: it holds
    // white space and a comma at most, which nothing reads again.
    void dropGap()
    {
        if (phase != Phase::BeforeEntry && phase != Phase::AfterComma && phase != Phase::AfterEntry)
            return;
        if (run.entries.empty()) {
            run.begin = run.end;
            scanned = 0;
        }
    }

    // Whether the text held now fits in the budget: once, and once more for the parser's
    // copy of the texts of the entry not yet complete, which may be one long text.
    bool heldTextFits()
    {
        if (budget == nullptr)
            return true;
        const std::size_t entry = phase == Phase::InEntry ? run.size() - entryBegin : 0;
        try {
            budget->check(run.size() + (KvxMemoryBudget::kReadBytesPerByte - 1) * entry,
                          KvxBudgetExceeded::Part::LayerData, true);
        } catch (const KvxBudgetExceeded& refusal) {
            return refuse(refusal);
        }
        return true;
    }
    // Loops over the parts of a long feature, which threads take on between runs.
    std::vector<std::shared_ptr<ParallelLoop>> loops;
    // The runs queued for the threads; made once the state is shared. Last, so that it ends
    // first: the runs being read use the members above.
    std::optional<WorkAhead<bool>> work;

    bool fail()
    {
        phase = Phase::Failed;
        return false;
    }

    // Reads one run into its result; malformed text marks the stream.
    void read(EntryRun& entries)
    {
        try {
            RangeResult& result = *entries.result;
            result.arena = MapFeatureArena::create(entries.entries.size());
            result.budget = budget;
            RangeReader reader(tolerance, result.arena.get(), budget,
                               [this](std::size_t count, const std::function<void(std::size_t)>& body) {
                                   runShared(count, body);
                               });
            const std::string_view text = entries.text();
            auto arriving = entries.arriving.begin();
            for (std::size_t e = 0; e < entries.entries.size(); ++e) {
                const JsonListLayout::Entry& entry = entries.entries[e];
                if (malformed)
                    return;
                ArrivingCoordinates* ahead = nullptr;
                if (arriving != entries.arriving.end() && arriving->first == e)
                    ahead = (arriving++)->second.get();
                ParsedFeature parsed;
                if (!reader.read(text.substr(entry.begin, entry.end - entry.begin), parsed, ahead)) {
                    malformed = true;
                    return;
                }
                result.settle(parsed);
            }
            result.take(0, 1);
        } catch (const KvxBudgetExceeded& refusal) {
            refuse(refusal);
        } catch (...) {
            std::lock_guard lock(mutex);
            if (!failure)
                failure = std::current_exception();
            malformed = true;
        }
    }

    // Adds `piece` to the run's text: where it lies, when that is in the run's block right
    // after its text, else copied into the stream's own block.
    void appendText(std::string_view piece, const std::shared_ptr<TextBlock>& block)
    {
        if (block != nullptr && block == run.block && piece.data() == block->data() + run.end) {
            run.end += piece.size();
            return;
        }
        if (block != nullptr && run.size() == 0) {
            run.block = block;
            ownBlock = false;
            run.begin = std::size_t(piece.data() - block->data());
            run.end = run.begin + piece.size();
            return;
        }
        if (!ownBlock || run.block->capacity() - run.end < piece.size())
            moveToOwnBlock(piece.size());
        run.block->prepareUpTo(run.end + piece.size());
        std::memcpy(run.block->data() + run.end, piece.data(), piece.size());
        run.end += piece.size();
    }

    // Moves the run's text into a fresh block of the stream's own with room for `more` bytes
    // after it, and for what is still to come of the text as well: a run outgrows its block only
    // with an entry longer than the room left, and growing by the text to come, not by
    // doubling, copies a long one once.
    void moveToOwnBlock(std::size_t more)
    {
        readAheadNow();
        const std::size_t size = run.size();
        const std::size_t toCome = expectedText > received ? expectedText - received : 0;
        const std::size_t capacity = std::max({size + more + toCome, 2 * (run.block ? run.block->capacity() : 0),
                                               runText + ZipReader::kPieceSize, kLeastOwnBlock});
        std::shared_ptr<TextBlock> bigger = TextBlock::make(capacity);
        bigger->prepareUpTo(size);
        if (size > 0)
            std::memcpy(bigger->data(), run.block->data() + run.begin, size);
        run.block = std::move(bigger);
        run.begin = 0;
        run.end = size;
        ownBlock = true;
    }

    // Runs a loop whose iterations the threads that read runs, and others of the executor,
    // take on as they come free.
    void runShared(std::size_t count, const std::function<void(std::size_t)>& body)
    {
        const auto loop = std::make_shared<ParallelLoop>(count, body);
        {
            std::lock_guard lock(mutex);
            loops.push_back(loop);
        }
        struct Unlist {
            State& state;
            const std::shared_ptr<ParallelLoop>& loop;
            ~Unlist()
            {
                std::lock_guard lock(state.mutex);
                state.loops.erase(std::find(state.loops.begin(), state.loops.end(), loop));
            }
        } unlist{*this, loop};
        ParallelLoop::runOn(loop, std::min(count, processorCount()), executor);
    }

    // Takes iterations of a loop in progress; false when none had any left.
    bool helpLoop()
    {
        std::shared_ptr<ParallelLoop> loop;
        {
            std::lock_guard lock(mutex);
            for (const std::shared_ptr<ParallelLoop>& running : loops) {
                if (!running->taken()) {
                    loop = running;
                    break;
                }
            }
        }
        return loop != nullptr && loop->help();
    }

    // Reads a run queued, then gives back the pages of the text before the runs still to read.
    void readQueued(EntryRun& entries)
    {
        read(entries);
        entries.entries = {};
        entries.arriving.clear();
        std::shared_ptr<TextBlock> block;
        std::size_t first = 0;
        std::size_t last = 0;
        {
            std::lock_guard lock(mutex);
            queued[entries.sequence - firstQueued].read = true;
            std::optional<Queued> done;
            for (; !queued.empty() && queued.front().read; ++firstQueued) {
                done = std::move(queued.front());
                queued.pop_front();
            }
            if (!done)
                return;
            if (givenBackBlock != done->block) {
                givenBackBlock = done->block;
                givenBackUpTo = 0;
            }
            TextBlock::wholePages(givenBackUpTo, done->end, first, last);
            givenBackUpTo = last;
            block = givenBackBlock;
        }
        block->giveBack(first, last);
    }

    // Waits until no run is queued or being read, helping the loops of long features and
    // reading queued runs itself.
    void drain()
    {
        while (helpLoop() || work->doNextWaiting()) {
        }
        while (work->pending() > 0)
            work->takeNext();
    }

    // Hands the gathered complete entries to the threads; the text after the last of them
    // starts the next run.
    void dispatch()
    {
        if (run.entries.empty())
            return;
        // The run ends with the first entry that reaches its size; the entries after it
        // start the next.
        auto last = std::find_if(run.entries.begin(), run.entries.end(),
                                 [&](const JsonListLayout::Entry& entry) { return entry.end >= runText; });
        if (last == run.entries.end())
            --last;
        const std::size_t cut = last->end;
        // The entries after the cut start the next run, in the same text.
        EntryRun next;
        next.block = run.block;
        next.begin = run.begin + cut;
        next.end = run.end;
        for (auto entry = last + 1; entry != run.entries.end(); ++entry)
            next.entries.push_back({entry->begin - cut, entry->end - cut});
        const std::size_t kept = std::size_t(last - run.entries.begin()) + 1;
        run.entries.erase(last + 1, run.entries.end());
        const auto firstMoved = std::find_if(run.arriving.begin(), run.arriving.end(),
                                             [&](const auto& arriving) { return arriving.first >= kept; });
        for (auto moved = firstMoved; moved != run.arriving.end(); ++moved)
            next.arriving.emplace_back(moved->first - kept, std::move(moved->second));
        run.arriving.erase(firstMoved, run.arriving.end());
        if (phase == Phase::InEntry)
            entryBegin -= cut;
        scanned -= cut;
        run.end = run.begin + cut;
        run.result = &results.emplace_back();
        {
            std::lock_guard lock(mutex);
            run.sequence = firstQueued + queued.size();
            queued.push_back({run.block, run.end});
        }
        auto queuedRun = std::make_shared<EntryRun>(std::move(run));
        work->push([this, queuedRun] {
            readQueued(*queuedRun);
            return true;
        });
        run = std::move(next);
        // The text waiting to be read stays within a few runs per core: beyond that the
        // caller helps a long feature's loop or reads a run itself.
        if (work->waiting() > 2 * processorCount() && !helpLoop())
            work->doNextWaiting();
    }

    // Within an entry: moves on from `i` to the bracket that ends it (noting the entry, the
    // phase then AfterEntry) or to `size`, where the scan waits for more text.
    std::size_t entryEnd(const char* text, std::size_t i, std::size_t size)
    {
        // Only quotes, backslashes and brackets change what the scan knows.
        static constexpr auto kMarks = [] {
            std::array<bool, 256> marks{};
            for (const unsigned char c : {'"', '\\', '{', '}', '[', ']'})
                marks[c] = true;
            return marks;
        }();
#if defined(__SSE2__)
        // Below this the scan goes mark by mark: the rest of a block that holds a backslash.
        std::size_t byMark = i;
#endif
        for (; i < size; ++i) {
#if defined(__SSE2__)
            // 64 bytes at a time while they hold no backslash: the quotes tell which bytes lie
            // inside texts, and only the brackets outside them are followed one by one.
            while (!escaped && i >= byMark && i + 64 <= size) {
                i = passDeepBlocks(text, i, size, nested, inString);
                if (i + 64 > size)
                    break;
                const BlockMarks marks = blockMarks(text + i);
                if (marks.backslashes != 0) {
                    byMark = i + 64;
                    break;
                }
                const std::uint64_t inside = prefixXor(marks.quotes) ^ (inString ? ~std::uint64_t(0) : 0);
                const std::uint64_t opens = marks.opens & ~inside;
                std::uint64_t brackets = opens | (marks.closes & ~inside);
                for (; brackets != 0; brackets &= brackets - 1) {
                    const int bit = __builtin_ctzll(brackets);
                    if ((opens >> bit) & 1) {
                        if (2 + ++nested > kMaxJsonDepth) {
                            inString = false;
                            fail();
                            return i + std::size_t(bit);
                        }
                    } else if (--nested == 0) {
                        inString = false;
                        run.entries.push_back({entryBegin, i + std::size_t(bit) + 1});
                        phase = Phase::AfterEntry;
                        return i + std::size_t(bit);
                    }
                }
                inString = (inside >> 63) != 0;
                i += 64;
            }
            if (i >= size)
                break;
#endif
            if (!escaped)
                i = nextMark(text, i, size, kMarks);
            if (i == size)
                break;
            const char c = text[i];
            if (inString) {
                stepInJsonString(c, inString, escaped);
            } else if (c == '"') {
                inString = true;
            } else if (c == '{' || c == '[') {
                if (2 + ++nested > kMaxJsonDepth) {
                    fail();
                    return i;
                }
            } else if (c == '}' || c == ']') {
                if (--nested == 0) {
                    run.entries.push_back({entryBegin, i + 1});
                    phase = Phase::AfterEntry;
                    return i;
                }
            }
        }
        return size;
    }

    // Gives the entry that the last scan completed the coordinates read ahead of it.
    void keepReadAhead(std::size_t entriesBefore)
    {
        if (arriving != nullptr && run.entries.size() > entriesBefore)
            run.arriving.emplace_back(entriesBefore, std::move(arriving));
    }

    // The chunks read ahead read the run's text where it is: done with, before it is copied
    // elsewhere.
    void readAheadNow()
    {
        if (arriving != nullptr)
            arriving->readAll();
        for (const auto& [entry, ahead] : run.arriving)
            ahead->readAll();
    }

    // Cuts the chunks of the long entry in progress that its text has completed, and queues
    // their reads for the threads that are free while the rest of it arrives; the entry once
    // complete takes them along.
    void readAhead()
    {
        if (phase != Phase::InEntry || run.size() - entryBegin < kSplitFeatureText || malformed)
            return;
        if (arriving == nullptr)
            arriving = std::make_unique<ArrivingCoordinates>();
        for (std::function<void()>& chunk : arriving->arrive(run.text().substr(entryBegin))) {
            work->push([chunk = std::move(chunk)] {
                chunk();
                return true;
            });
        }
    }

    // Scans the run's text from `scanned` for the entries of the list, as locateJsonList finds them.
    bool scanEntries()
    {
        const char* text = run.text().data();
        const std::size_t size = run.size();
        std::size_t i = scanned;
        for (; i < size && phase != Phase::After; ++i) {
            const char c = text[i];
            switch (phase) {
            case Phase::BeforeEntry:
            case Phase::AfterComma:
                if (isJsonSpace(c))
                    break;
                if (c == ']' && phase == Phase::BeforeEntry) {
                    phase = Phase::After;
                    break;
                }
                // Entries of other kinds are rare enough for the whole read.
                if (c != '{' && c != '[')
                    return fail();
                entryBegin = i;
                nested = 1;
                if (2 + nested > kMaxJsonDepth)
                    return fail();
                phase = Phase::InEntry;
                break;
            case Phase::InEntry:
                i = entryEnd(text, i, size);
                if (i == size)
                    --i;
                else if (phase == Phase::Failed)
                    return false;
                break;
            case Phase::AfterEntry:
                if (isJsonSpace(c))
                    break;
                if (c == ',')
                    phase = Phase::AfterComma;
                else if (c == ']')
                    phase = Phase::After;
                else
                    return fail();
                break;
            default:
                return fail();
            }
        }
        scanned = i;
        if (phase == Phase::After) {
            // What follows the list's bracket belongs to the object around it.
            after.append(run.text().substr(i));
            run.end = run.begin + i;
            if (after.size() > kMaxOuterText)
                return fail();
        }
        return true;
    }
};

KvxFeatureStream::KvxFeatureStream(std::optional<double> simplifyTolerance, std::size_t expectedText,
                                   platform::Executor& executor, KvxMemoryBudget* budget)
    : state_(std::make_shared<State>(simplifyTolerance, executor, expectedText, budget))
{
    // The threads that read runs first help the loops of long features in progress; a thread
    // that comes to it after the stream has gone finds nothing to help.
    // Runs read are kept to the end, so the threads may read any run waiting.
    state_->work.emplace(std::numeric_limits<std::size_t>::max(), processorCount(), executor,
                         [weak = std::weak_ptr<State>(state_)] {
                             const std::shared_ptr<State> state = weak.lock();
                             return state != nullptr && state->helpLoop();
                         });
}

KvxFeatureStream::~KvxFeatureStream()
{
    state_->malformed = true;
    state_->work->cancel();
}

bool KvxFeatureStream::add(std::string_view piece, const std::shared_ptr<TextBlock>& block)
{
    State& s = *state_;
    if (s.malformed)
        return s.fail();
    switch (s.phase) {
    case State::Phase::Start: {
        if (s.start.empty()) {
            s.startBlock = block;
            s.startAt = block != nullptr ? std::size_t(piece.data() - block->data()) : 0;
        } else if (s.startBlock != nullptr &&
                   (block != s.startBlock || piece.data() != block->data() + s.startAt + s.start.size())) {
            s.startBlock = nullptr;
        }
        s.start.append(piece);
        const std::size_t open = locateJsonListOpening(s.start, "features");
        if (open == std::string_view::npos)
            return s.start.size() <= kMaxOuterText || s.fail();
        // The list's text after its bracket starts the first run, where it lies when it can.
        if (s.startBlock != nullptr) {
            s.run.block = std::move(s.startBlock);
            s.run.begin = s.startAt + open + 1;
            s.run.end = s.startAt + s.start.size();
        } else {
            s.appendText(std::string_view(s.start).substr(open + 1), nullptr);
        }
        s.start.resize(open);
        s.phase = State::Phase::BeforeEntry;
        break;
    }
    case State::Phase::After:
        s.after.append(piece);
        return s.after.size() <= kMaxOuterText || s.fail();
    case State::Phase::Failed:
        return false;
    default:
        s.appendText(piece, block);
        break;
    }
    s.received += piece.size();
    const std::size_t entriesBefore = s.run.entries.size();
    if (!s.scanEntries())
        return false;
    s.keepReadAhead(entriesBefore);
    s.dropGap();
    if (!s.heldTextFits())
        return false;
    while (s.run.size() >= s.runText && !s.run.entries.empty())
        s.dispatch();
    s.readAhead();
    return true;
}

void KvxFeatureStream::throwIfRefused()
{
    State& s = *state_;
    s.drain();
    std::lock_guard lock(s.mutex);
    if (s.refused)
        throw *s.refused;
}

std::optional<KvxFeatureReader> KvxFeatureStream::finish()
{
    State& s = *state_;
    if (s.phase == State::Phase::After) {
        while (!s.run.entries.empty())
            s.dispatch();
    } else
        s.fail();
    s.drain();
    {
        std::lock_guard lock(s.mutex);
        if (s.failure)
            std::rethrow_exception(s.failure);
    }
    if (s.phase == State::Phase::Failed || s.malformed)
        return std::nullopt;
    // The object without its list, checked as locateJsonList checks the whole text (one
    // list of that key, plain members around it) and read as a document.
    std::string rest = std::move(s.start);
    const std::size_t open = rest.size();
    rest.append("[]").append(s.after);
    JsonListLayout layout;
    if (!locateJsonList(rest, "features", layout) || layout.open != open || !layout.entries.empty())
        return std::nullopt;
    std::optional<rapidjson::Document> object;
    try {
        object.emplace(parseJson(QByteArrayView(rest.data(), static_cast<qsizetype>(rest.size()))));
    } catch (const JsonParseError&) {
        return std::nullopt;
    }
    KvxFeatureReader reader;
    reader.isObject_ = true;
    if (const rapidjson::Value* type = jsonMember(*object, "geometryType"))
        reader.geometryType_ = jsonValueText(*type);
    std::vector<RangeResult> results(std::make_move_iterator(s.results.begin()),
                                     std::make_move_iterator(s.results.end()));
    s.results.clear();
    if (!collectFeatures(results, reader.features_, s.executor))
        reader.badId_ = true;
    return reader;
}

} // namespace formloom
