/*
 * Enforces a memory limit: check tests a cost against what is taken without taking it, and take
 * adds a cost atomically, refusing any cost that would pass the limit.
 */
#include "services/kvx/kvx_memory_budget.h"

namespace formloom {

void KvxMemoryBudget::check(std::uint64_t bytes, KvxBudgetExceeded::Part part, bool atLeast) const
{
    // Comparing against limit_ minus bytes, once bytes fits, keeps the sum from overflowing.
    if (bytes > limit_ || used() > limit_ - bytes)
        throw KvxBudgetExceeded(part, bytes, atLeast);
}

void KvxMemoryBudget::take(std::uint64_t bytes, KvxBudgetExceeded::Part part)
{
    std::uint64_t before = used_.load(std::memory_order_relaxed);
    for (;;) {
        if (bytes > limit_ || before > limit_ - bytes)
            throw KvxBudgetExceeded(part, bytes > ~before ? ~std::uint64_t(0) : before + bytes, true);
        if (used_.compare_exchange_weak(before, before + bytes, std::memory_order_relaxed))
            return;
    }
}

} // namespace formloom
