// Codec throughput against gzip and ncompress on the same single-file corpus, in one run.
//
// AQX_BENCH_CORPUS names the corpus file (bench/archive-bench builds it). Every rate is bytes of
// the corpus per second of CPU time (the codecs' own, the tools' user + system), so that other work
// on the machine does not tilt the comparison.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "archive/packed_file.h"

// Given to posix_spawnp, so each peer tool runs with this process's environment.
extern char** environ;

namespace {

namespace fs = std::filesystem;

// Built once by TheCorpus. An empty bytes field makes every benchmark skip with an error, whether
// the variable was unset or the file gave no bytes.
struct Corpus {
    std::string path;
    std::string bytes;
    std::string work;  // folder for the files the benchmarks write
};

// The function-local static builds the corpus on first use, whichever benchmark asks first. When
// AQX_BENCH_CORPUS is unset, all three fields stay empty, so no work folder is made and main has
// nothing to remove.
const Corpus& TheCorpus() {
    static Corpus corpus = [] {
        Corpus made;
        const char* path = std::getenv("AQX_BENCH_CORPUS");
        if (!path)
            return made;
        made.path = path;
        std::ifstream in(path, std::ios::binary);
        std::stringstream contents;
        contents << in.rdbuf();
        made.bytes = contents.str();
        // The pid in the folder name keeps two runs at once from sharing or deleting each other's
        // files.
        made.work =
            (fs::temp_directory_path() / ("aqx-bench-" + std::to_string(::getpid()))).string();
        fs::create_directories(made.work);
        return made;
    }();
    return corpus;
}

// status keeps -1 when the spawn fails, so a tool that cannot start never reads as a success (0)
// to HaveTool or RunTool.
struct ChildRun {
    int status = -1;
    double cpuSeconds = 0;
};

// Runs argv with stdout to outputPath (or /dev/null) and reports its CPU time.
ChildRun RunChild(const std::vector<std::string>& argv,
                  const std::string& outputPath = "/dev/null") {
    // posix_spawnp needs a null-terminated array of char*. The strings stay owned by argv, which
    // lives until the call returns.
    std::vector<char*> args;
    for (const auto& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // stdout is truncated into outputPath, so Compressed can capture a tool's output as a file.
    // stderr goes to /dev/null, so tool messages stay out of the table.
    posix_spawn_file_actions_addopen(&actions, 1, outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    ChildRun run;
    // posix_spawnp looks up args[0] on PATH. wait4 blocks until that child exits and fills usage
    // for it alone.
    if (::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ) == 0) {
        rusage usage{};
        ::wait4(pid, &run.status, 0, &usage);
        // Seconds plus microseconds of user and system time. For example, 0 s 250000 µs user and 0
        // s 50000 µs system gives 0.3 s.
        run.cpuSeconds = usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 +
                         usage.ru_stime.tv_sec + usage.ru_stime.tv_usec / 1e6;
    }
    posix_spawn_file_actions_destroy(&actions);
    return run;
}

// Asks the shell whether name resolves to a command. The wait status is 0 only when the shell
// exited normally with code 0.
bool HaveTool(const char* name) {
    return RunChild({"sh", "-c", std::string("command -v ") + name}).status == 0;
}

// Encodes the corpus once per kind into corpus-<kind number>.aqx and reuses that file on later
// calls, so BM_Decode's loop times decoding only.
std::string ArchiveOf(PackedKind kind) {
    const Corpus& corpus = TheCorpus();
    std::string path = corpus.work + "/corpus-" + std::to_string(static_cast<int>(kind)) + ".aqx";
    if (fs::exists(path))
        return path;
    std::unique_ptr<CPackedFile> file(CreatePackedFile(nullptr, kind));
    file->Open(path.c_str(), CFile::modeCreate | CFile::modeWrite);
    file->WritePacked(corpus.bytes.data(), static_cast<UINT>(corpus.bytes.size()));
    file->Close();
    return path;
}

void BM_Encode(benchmark::State& state) {
    const Corpus& corpus = TheCorpus();
    if (corpus.bytes.empty())
        return state.SkipWithError("set AQX_BENCH_CORPUS (bench/archive-bench does)");
    // state.range(0) is the kind's number passed by Arg at registration, turned back into a kind.
    PackedKind kind = PackedKindFromSelector(state.range(0));
    std::string path = corpus.work + "/encode.aqx";
    // Each iteration recreates and overwrites the same encode.aqx, so the ratio below measures the
    // last iteration's output.
    for (auto _ : state) {
        std::unique_ptr<CPackedFile> file(CreatePackedFile(nullptr, kind));
        file->Open(path.c_str(), CFile::modeCreate | CFile::modeWrite);
        // The corpus goes in 1 MiB writes. A 2.5 MiB corpus, for example, is written as 1, 1 and
        // 0.5 MiB.
        constexpr std::size_t kBlock = 1 << 20;
        for (std::size_t at = 0; at < corpus.bytes.size(); at += kBlock) {
            file->WritePacked(corpus.bytes.data() + at,
                              static_cast<UINT>(std::min(kBlock, corpus.bytes.size() - at)));
        }
        file->Close();
    }
    // Iterations times the corpus size gives the bytes_per_second counter that RateReporter reads.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * corpus.bytes.size()));
    // Packed size as a percentage of the corpus: a 40 MB file from a 100 MB corpus reads 40.
    state.counters["ratio%"] =
        100.0 * static_cast<double>(fs::file_size(path)) / static_cast<double>(corpus.bytes.size());
}

void BM_Decode(benchmark::State& state) {
    const Corpus& corpus = TheCorpus();
    if (corpus.bytes.empty())
        return state.SkipWithError("set AQX_BENCH_CORPUS (bench/archive-bench does)");
    std::string path = ArchiveOf(PackedKindFromSelector(state.range(0)));
    for (auto _ : state) {
        // The archive is opened afresh in each iteration, so opening and selecting the first entry
        // are timed along with decoding.
        std::unique_ptr<CPackedFile> file(CreatePackedFile(path.c_str(), kindNone));
        file->Open(path.c_str(), CFile::modeRead);
        file->SelectEntry(0, 0);
        // The sink discards the data. DoNotOptimize keeps the decoding from being optimised away,
        // and returning true lets decoding continue to the end.
        EntryDecodeResult result = file->DecodeSelected([](const BYTE* data, UINT) {
            benchmark::DoNotOptimize(data);
            return true;
        });
        if (!result.Whole(file->m_nUnpackedSize))
            return state.SkipWithError("the entry did not decode whole");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * corpus.bytes.size()));
}

// The peers as processes, timed by their CPU time.
void RunTool(benchmark::State& state, const std::vector<std::string>& argv) {
    const Corpus& corpus = TheCorpus();
    if (corpus.bytes.empty())
        return state.SkipWithError("set AQX_BENCH_CORPUS (bench/archive-bench does)");
    if (!HaveTool(argv[0].c_str()))
        return state.SkipWithError(("install " + argv[0]).c_str());
    for (auto _ : state) {
        ChildRun run = RunChild(argv);
        // A nonzero wait status covers both a nonzero exit code and death by a signal.
        if (run.status != 0)
            return state.SkipWithError((argv[0] + " failed").c_str());
        state.SetIterationTime(run.cpuSeconds);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * corpus.bytes.size()));
}

// Makes the tool's compressed copy of the corpus once and reuses it. With no corpus path, nothing
// is made and RunTool skips at its corpus check before the path is used.
std::string Compressed(const std::string& tool, const std::string& suffix) {
    const Corpus& corpus = TheCorpus();
    std::string path = corpus.work + "/corpus" + suffix;
    if (!fs::exists(path) && !corpus.path.empty())
        RunChild({tool, "-c", corpus.path}, path);
    return path;
}

void BM_Gzip6(benchmark::State& state) {
    RunTool(state, {"gzip", "-6", "-c", TheCorpus().path});
}
void BM_GzipD(benchmark::State& state) {
    RunTool(state, {"gzip", "-d", "-c", Compressed("gzip", ".gz")});
}
void BM_Compress(benchmark::State& state) {
    RunTool(state, {"compress", "-c", TheCorpus().path});
}
void BM_Uncompress(benchmark::State& state) {
    RunTool(state, {"uncompress", "-c", Compressed("compress", ".Z")});
}

// Name fixes the keys that RateReporter stores and PrintComparison looks up. Arg carries the
// kind's number to state.range(0).
BENCHMARK(BM_Encode)
    ->Name("encode/lzss")
    ->Arg(static_cast<int>(kindLzss))
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Encode)
    ->Name("encode/lzw")
    ->Arg(static_cast<int>(kindLzw))
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Encode)
    ->Name("encode/huff")
    ->Arg(static_cast<int>(kindHuff))
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Decode)
    ->Name("decode/lzss")
    ->Arg(static_cast<int>(kindLzss))
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Decode)
    ->Name("decode/lzw")
    ->Arg(static_cast<int>(kindLzw))
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Decode)
    ->Name("decode/huff")
    ->Arg(static_cast<int>(kindHuff))
    ->Unit(benchmark::kMillisecond);
// Reported time is the children's CPU time, not this process's wall time.
BENCHMARK(BM_Gzip6)->Name("peer/gzip -6")->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GzipD)->Name("peer/gzip -d")->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Compress)->Name("peer/compress")->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Uncompress)->Name("peer/uncompress")->UseManualTime()->Unit(benchmark::kMillisecond);

// Keeps each benchmark's rate (its median when repeated) for the comparison printed at the end.
class RateReporter : public benchmark::ConsoleReporter {
  public:
    // Every run and aggregate passes through here before it is printed. Runs without a rate, and
    // failed runs, are left out of rates.
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& run : runs) {
            auto found = run.counters.find("bytes_per_second");
            if (found == run.counters.end() || run.error_occurred)
                continue;
            // With --benchmark_repetitions the median, reported after the single runs, stands
            // for the benchmark; the other aggregates are not rates.
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median")
                continue;
            // "encode/lzss/1", "peer/gzip -d/manual_time": the name before the argument.
            std::string name = run.benchmark_name();
            // For "encode/lzss/1" the first '/' is at 6 and the second at 11, giving
            // "encode/lzss". A name with only one '/' finds npos and is kept whole. A later run
            // under the same key overwrites an earlier one, so the median, reported last, wins.
            std::size_t second = name.find('/', name.find('/') + 1);
            rates[name.substr(0, second)] = found->second.value;
        }
        // The console table still prints every run.
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> rates;
};

// A pair is skipped when either side has no rate, for example a peer tool that is not installed or
// a filtered benchmark. Rates are printed in MB/s, divided by 1e6. For example, 200e6 against
// 100e6 gives a ratio of 2.00, which meets a 2.0 target with no "(below)".
void PrintComparison(const std::map<std::string, double>& rates) {
    struct Target {
        const char* ours;
        const char* peer;
        double atLeast;
    };
    const Target targets[] = {
        {"decode/lzss", "peer/gzip -d", 2.0},  {"decode/lzw", "peer/uncompress", 1.5},
        {"decode/huff", "peer/gzip -d", 0.25}, {"encode/lzss", "peer/gzip -6", 1.0},
        {"encode/lzw", "peer/compress", 1.0},
    };
    std::printf("\n%-14s %10s   %-16s %10s   %7s  %7s\n", "codec", "MB/s", "peer", "MB/s", "ratio",
                "target");
    for (const auto& target : targets) {
        auto ours = rates.find(target.ours);
        auto peer = rates.find(target.peer);
        if (ours == rates.end() || peer == rates.end())
            continue;
        double ratio = ours->second / peer->second;
        std::printf("%-14s %10.1f   %-16s %10.1f   %7.2f  %6.2f%s\n", target.ours,
                    ours->second / 1e6, target.peer, peer->second / 1e6, ratio, target.atLeast,
                    ratio >= target.atLeast ? "" : "  (below)");
    }
}

}  // namespace

// The reporter collects rates during the run. The comparison prints after all benchmarks, and the
// work folder is removed only if one was made.
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RateReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    PrintComparison(reporter.rates);
    if (!TheCorpus().work.empty())
        fs::remove_all(TheCorpus().work);
    benchmark::Shutdown();
    return 0;
}
