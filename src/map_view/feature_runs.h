#pragma once
// Runs work over a layer's features in runs of consecutive features, on all processor
// cores once the layer has more than one run.
#include "core/parallel_for.h"

#include <algorithm>
#include <cstddef>

namespace formloom {

// Features per run: enough that starting a run costs little beside its work.
inline constexpr std::size_t kFeaturesPerRun = 2048;

// Calls body(begin, end) for consecutive runs of the features [0, count), each run on one
// thread; returns when all are done.
template <typename Body>
void forFeatureRuns(std::size_t count, Body&& body)
{
    const std::size_t runs = (count + kFeaturesPerRun - 1) / kFeaturesPerRun;
    parallelFor(runs,
                [&](std::size_t run) { body(run * kFeaturesPerRun, std::min(count, (run + 1) * kFeaturesPerRun)); });
}

} // namespace formloom
