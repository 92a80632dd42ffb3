// The peak memory of opening packages built to take all memory: one long text in a small
// package, very many point features, a long manifest text, a data file of white space. Each
// package is generated here into a temporary file; the probe's read-kvx opens it in a process
// of its own, whose resident high-water mark is its peak. Prints for each whether it opened
// or was refused, the message, the peak in MB and the seconds taken.
#include "services/kvx/zip_archive.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <string>
#include <vector>

extern char** environ;

namespace {

using formloom::ZipWriter;

constexpr std::size_t kLong = std::size_t(1900) << 20; // 1.9 GB
constexpr std::size_t kPiece = std::size_t(64) << 20;
constexpr std::size_t kPointCount = 26'500'000;

// Batches of a member's text: `head`, then `count` bytes of `fill`, then `tail`.
std::function<std::vector<std::string>()> filled(std::string head, char fill, std::size_t count, std::string tail)
{
    return [head = std::move(head), fill, count, tail = std::move(tail), stage = 0, given = std::size_t(0)]() mutable
               -> std::vector<std::string> {
        if (stage == 0) {
            stage = 1;
            return {head};
        }
        if (stage == 1 && given < count) {
            const std::size_t n = std::min(kPiece, count - given);
            given += n;
            return {std::string(n, fill)};
        }
        if (stage == 1) {
            stage = 2;
            return {tail};
        }
        return {};
    };
}

// The features list of `count` point features, in batches.
std::function<std::vector<std::string>()> points(std::size_t count)
{
    return [count, next = std::size_t(0), done = false]() mutable -> std::vector<std::string> {
        if (done)
            return {};
        std::string text = next == 0 ? R"({"features":[)" : "";
        const std::size_t last = std::min(count, next + 500'000);
        for (; next < last; ++next) {
            if (next > 0)
                text += ',';
            text += R"({"id":)" + std::to_string(next + 1) + R"(,"geometry":{"type":"Point","coordinates":[)" +
                    std::to_string(next % 100'003) + "," + std::to_string(next % 7919) + "]}}";
        }
        if (next == count) {
            text += "]}";
            done = true;
        }
        return {std::move(text)};
    };
}

// 12 MB of bytes that do not compress, so that the package is not too small for what it
// inflates to.
std::string padding()
{
    std::string bytes(std::size_t(12) << 20, '\0');
    std::uint64_t state = 0x9E3779B97F4A7C15u;
    for (char& c : bytes) {
        state = state * 6364136223846793005u + 1442695040888963407u;
        c = static_cast<char>(state >> 56);
    }
    return bytes;
}

const std::string kManifestHead = R"({"signature":"KVX","fileType":"OrvantisMapPackage","name":")";
const std::string kLayers = R"(","layers":[{"id":"a","name":"A","dataPath":"layers/a.json","extent":[0,0,1,1]}]})";

void writePackage(const QString& path, const std::function<std::vector<std::string>()>& data,
                  const std::function<std::vector<std::string>()>& manifest)
{
    ZipWriter zip;
    zip.add("pad.bin", padding(), 0);
    zip.add("layers/a.json", data, 0);
    zip.add("manifest.json", manifest, 0);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        std::abort();
    zip.finish(file);
}

std::function<std::vector<std::string>()> smallManifest()
{
    return filled(kManifestHead, 'n', 1, kLayers);
}

// Runs the probe's read-kvx on `path`; its exit code, the start of its message and its peak.
struct Opened {
    int exitCode = -1;
    std::string message;
    double peakMb = 0;
    double seconds = 0;
};

Opened openInProbe(const QString& path, const QString& errors)
{
    const std::string probe = FORMLOOM_PROBE;
    const std::string package = path.toStdString();
    const std::string errorPath = errors.toStdString();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, errorPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    char* argv[] = {const_cast<char*>(probe.c_str()), const_cast<char*>("read-kvx"),
                    const_cast<char*>(package.c_str()), nullptr};
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    Opened opened;
    if (posix_spawn(&pid, probe.c_str(), &actions, nullptr, argv, environ) != 0)
        return opened;
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    opened.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    posix_spawn_file_actions_destroy(&actions);
    opened.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    opened.peakMb = double(usage.ru_maxrss) / 1024.0;
    QFile file(errors);
    if (file.open(QIODevice::ReadOnly))
        opened.message = file.readAll().left(300).toStdString();
    return opened;
}

void openBomb(benchmark::State& state, const char* shape, const std::function<std::vector<std::string>()>& data,
              const std::function<std::vector<std::string>()>& manifest)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bomb.kvx"));
    writePackage(path, data, manifest);
    Opened opened;
    for (auto _ : state)
        opened = openInProbe(path, dir.filePath(QStringLiteral("errors.txt")));
    state.counters["package_MB"] = double(QFile(path).size()) / (1 << 20);
    state.counters["peak_MB"] = opened.peakMb;
    state.counters["seconds"] = opened.seconds;
    state.counters["refused"] = opened.exitCode == 3 ? 1 : 0;
    state.SetLabel(opened.exitCode == 0 ? std::string("opened") : "exit " + std::to_string(opened.exitCode) + ": " + opened.message);
    std::printf("%s: %s, peak %.0f MB, %.1f s%s%s\n", shape,
                opened.exitCode == 0 ? "opened" : "refused", opened.peakMb, opened.seconds,
                opened.message.empty() ? "" : " - ", opened.message.c_str());
}

void BM_OneLongAttributeText(benchmark::State& state)
{
    openBomb(state, "one 1.9 GB attribute text",
             filled(R"({"features":[{"id":1,"geometry":{"type":"Point","coordinates":[1,2]},"attributes":{"t":")",
                    'x', kLong, R"("}}]})"),
             smallManifest());
}

void BM_ManyPointFeatures(benchmark::State& state)
{
    openBomb(state, "26.5 M point features", points(kPointCount), smallManifest());
}

void BM_LongManifestText(benchmark::State& state)
{
    openBomb(state, "a 1.9 GB manifest text", filled(R"({"features":[)", ' ', 0, "]}"), filled(kManifestHead, 'n', kLong, kLayers));
}

void BM_WhiteSpaceInData(benchmark::State& state)
{
    const std::string feature = R"({"id":1,"geometry":{"type":"Point","coordinates":[1,2]},"attributes":{}})";
    openBomb(state, "1.9 GB of white space in the data", filled(R"({"features":[)" + feature + ",", ' ', kLong, feature + "]}"), smallManifest());
}

} // namespace

BENCHMARK(BM_OneLongAttributeText)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_ManyPointFeatures)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_LongManifestText)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_WhiteSpaceInData)->Iterations(1)->Unit(benchmark::kSecond);
