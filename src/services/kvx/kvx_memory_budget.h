#pragma once
// The memory that reading one package may take. The reader takes from the budget, before it
// holds them, what the texts it keeps whole and what the features it makes cost, as estimates
// from their sizes and counts, and stops as soon as the budget would be passed, so that no
// package, whatever it holds, takes more memory than the budget allows.
#include <atomic>
#include <cstdint>
#include <exception>

namespace formloom {

// Thrown when reading a package would take more memory than its budget allows.
class KvxBudgetExceeded : public std::exception {
public:
    // What of the package needs the memory.
    enum class Part { File, Manifest, LayerData };

    // `needed` is what was found to be needed: all of it, or (`atLeast`) what was counted
    // when the budget ran out.
    KvxBudgetExceeded(Part part, std::uint64_t needed, bool atLeast) : part_(part), needed_(needed), atLeast_(atLeast)
    {}

    Part part() const { return part_; }
    std::uint64_t needed() const { return needed_; }
    bool atLeast() const { return atLeast_; }
    const char* what() const noexcept override { return "the package is too large to read"; }

private:
    Part part_;
    std::uint64_t needed_;
    bool atLeast_;
};

class KvxMemoryBudget {
public:
    // Estimated costs. A feature: its record in an arena, its place in the layer's list and
    // its attribute values; a position: two doubles; a text value: its characters in UTF-16
    // for each byte of UTF-8. A text held whole while it is read costs its bytes once more
    // for the parser's copy of its longest value; a document of a text costs at most this
    // many bytes for each of its bytes (values, copied texts and the texts made of them).
    static constexpr std::uint64_t kFeatureBytes = 160;
    static constexpr std::uint64_t kPositionBytes = 16;
    static constexpr std::uint64_t kTextBytesPerByte = 2;
    static constexpr std::uint64_t kReadBytesPerByte = 2;
    static constexpr std::uint64_t kDocumentBytesPerByte = 12;

    explicit KvxMemoryBudget(std::uint64_t limit) : limit_(limit) {}
    KvxMemoryBudget(const KvxMemoryBudget&) = delete;
    KvxMemoryBudget& operator=(const KvxMemoryBudget&) = delete;

    std::uint64_t limit() const { return limit_; }
    std::uint64_t used() const { return used_.load(std::memory_order_relaxed); }

    // Throws KvxBudgetExceeded for `part`, needing `bytes` (or, `atLeast`, more), unless they
    // fit beside what is taken.
    void check(std::uint64_t bytes, KvxBudgetExceeded::Part part, bool atLeast = false) const;
    // Takes `bytes` (thread-safe). Throws KvxBudgetExceeded, taking nothing, when the total
    // would pass the limit; it needs at least that total.
    void take(std::uint64_t bytes, KvxBudgetExceeded::Part part = KvxBudgetExceeded::Part::LayerData);
    // Gives back bytes taken.
    void give(std::uint64_t bytes) { used_.fetch_sub(bytes, std::memory_order_relaxed); }

private:
    const std::uint64_t limit_;
    std::atomic<std::uint64_t> used_{0};
};

// Holds bytes of a budget for as long as it lives (none without a budget).
class KvxBudgetHold {
public:
    KvxBudgetHold(KvxMemoryBudget* budget, std::uint64_t bytes,
                  KvxBudgetExceeded::Part part = KvxBudgetExceeded::Part::LayerData)
        : budget_(budget), bytes_(bytes)
    {
        if (budget_ != nullptr)
            budget_->take(bytes_, part);
    }
    ~KvxBudgetHold()
    {
        if (budget_ != nullptr)
            budget_->give(bytes_);
    }
    KvxBudgetHold(const KvxBudgetHold&) = delete;
    KvxBudgetHold& operator=(const KvxBudgetHold&) = delete;

private:
    KvxMemoryBudget* budget_;
    std::uint64_t bytes_;
};

} // namespace formloom
