#pragma once
// The entry point of the benchmarks of screens: an application of the given kind on the
// offscreen platform (unless the caller chose another), then every benchmark asked for.
#include <QtGlobal>

#include <benchmark/benchmark.h>

namespace formloom::bench {

template <typename Application>
int runBenchmarksOffscreen(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    Application app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace formloom::bench
