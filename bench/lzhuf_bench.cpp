// The QX10 codec against gzip on the benchmark corpus: throughput of encoding and
// decoding side by side with gzip -6 and gzip -d, their ratio, and the peak memory of each
// on a 1 MiB part of the corpus and on the whole of it (it must not grow with the size).
//
// Every conversion runs in a child process, the codec's as much as gzip's, so that each
// one's peak resident memory comes from wait4. The corpus is the single-file variant that
// make-corpus.sh builds (target bench_corpus); AQX_BENCH_CORPUS names another file.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "lzhuf/lzhuf_codec.h"
#include "platform/core/path.h"

namespace {

namespace fs = std::filesystem;

struct Corpus {
    std::string plain[2];    // a 1 MiB part, the whole corpus
    std::string packed[2];   // the same as QX10 streams
    std::string gzipped[2];  // and as gzip -6 files
    fs::path folder;
};
Corpus g_corpus;

struct ChildRun {
    double seconds = 0;
    long peakKib = 0;
    bool ok = false;
};

// Runs work in a child process (whose exit status is work's result) and measures it.
ChildRun RunChild(const std::function<int()>& work) {
    auto start = std::chrono::steady_clock::now();
    pid_t child = ::fork();
    if (child == 0)
        ::_exit(work());
    int status = 0;
    struct rusage usage {};
    ::wait4(child, &status, 0, &usage);
    ChildRun run;
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.peakKib = usage.ru_maxrss;
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
}

int Gzip(const char* option, const std::string& input, const std::string& output) {
    int out = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0)
        return 1;
    ::dup2(out, STDOUT_FILENO);
    ::execlp("gzip", "gzip", option, "-c", input.c_str(), static_cast<char*>(nullptr));
    return 127;
}

int Qx10(const std::string& input, const std::string& output, CodecDirection direction) {
    CLzhufCodec codec;
    return codec.ConvertFile(aqx::ToWindowsPath(input).c_str(), aqx::ToWindowsPath(output).c_str(),
                             direction)
               ? 0
               : 1;
}

// Runs gzip and the codec by turns, so that both see the same load on the machine, and
// reports each one's throughput, their ratio and each one's peak memory.
void SideBySide(benchmark::State& state, const std::function<int()>& ours,
                const std::function<int()>& gzip) {
    double bytes = static_cast<double>(fs::file_size(g_corpus.plain[state.range(0)]));
    double oursSeconds = 0;
    double gzipSeconds = 0;
    long oursPeak = 0;
    long gzipPeak = 0;
    for (auto _ : state) {
        ChildRun theirs = RunChild(gzip);
        ChildRun mine = RunChild(ours);
        if (!theirs.ok || !mine.ok) {
            state.SkipWithError("a conversion failed");
            return;
        }
        state.SetIterationTime(mine.seconds);
        oursSeconds += mine.seconds;
        gzipSeconds += theirs.seconds;
        oursPeak = std::max(oursPeak, mine.peakKib);
        gzipPeak = std::max(gzipPeak, theirs.peakKib);
    }
    double runs = static_cast<double>(state.iterations());
    state.counters["qx10_MiB/s"] = bytes * runs / oursSeconds / (1 << 20);
    state.counters["gzip_MiB/s"] = bytes * runs / gzipSeconds / (1 << 20);
    state.counters["ratio"] = gzipSeconds / oursSeconds;
    state.counters["qx10_peak_KiB"] = static_cast<double>(oursPeak);
    state.counters["gzip_peak_KiB"] = static_cast<double>(gzipPeak);
}

// Encoding against gzip -6; the ratio is QX10's throughput over gzip's (target: 1/3).
void BM_Encode(benchmark::State& state) {
    const std::string& plain = g_corpus.plain[state.range(0)];
    SideBySide(
        state, [&] { return Qx10(plain, "/dev/null", CodecDirection::encode); },
        [&] { return Gzip("-6", plain, "/dev/null"); });
}

// Decoding against gzip -d (target: 1/4).
void BM_Decode(benchmark::State& state) {
    const std::string& packed = g_corpus.packed[state.range(0)];
    const std::string& gzipped = g_corpus.gzipped[state.range(0)];
    SideBySide(
        state, [&] { return Qx10(packed, "/dev/null", CodecDirection::decode); },
        [&] { return Gzip("-d", gzipped, "/dev/null"); });
}

// whole:0 is a 1 MiB part of the corpus, whole:1 all of it: the peak memory must not grow.
BENCHMARK(BM_Encode)->ArgName("whole")->Arg(0)->Arg(1)->Iterations(3)->UseManualTime()->Unit(
    benchmark::kMillisecond);
BENCHMARK(BM_Decode)->ArgName("whole")->Arg(0)->Arg(1)->Iterations(3)->UseManualTime()->Unit(
    benchmark::kMillisecond);

bool PrepareCorpus() {
    const char* named = std::getenv("AQX_BENCH_CORPUS");
    std::string whole = named && *named ? named : AQX_BENCH_CORPUS;
    if (!fs::is_regular_file(whole)) {
        std::fprintf(stderr,
                     "lzhuf_bench: no corpus at %s\n"
                     "  build it with: cmake --build build --target bench_corpus\n"
                     "  or name one with AQX_BENCH_CORPUS\n",
                     whole.c_str());
        return false;
    }
    char pattern[] = "/tmp/aqx-lzhuf-bench-XXXXXX";
    if (!::mkdtemp(pattern))
        return false;
    g_corpus.folder = pattern;
    std::string part = (g_corpus.folder / "part").string();
    {
        std::ifstream in(whole, std::ios::binary);
        std::ofstream out(part, std::ios::binary);
        std::string buffer(1 << 20, '\0');
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        out.write(buffer.data(), in.gcount());
    }
    g_corpus.plain[0] = part;
    g_corpus.plain[1] = whole;
    for (int size = 0; size < 2; ++size) {
        g_corpus.packed[size] = (g_corpus.folder / ("packed" + std::to_string(size))).string();
        g_corpus.gzipped[size] = (g_corpus.folder / ("gzipped" + std::to_string(size))).string();
        const std::string& plain = g_corpus.plain[size];
        if (!RunChild([&] {
                 return Qx10(plain, g_corpus.packed[size], CodecDirection::encode);
             }).ok ||
            !RunChild([&] { return Gzip("-6", plain, g_corpus.gzipped[size]); }).ok) {
            std::fprintf(stderr, "lzhuf_bench: cannot prepare the packed corpus\n");
            return false;
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (!PrepareCorpus())
        return 1;
    std::printf("Corpus: %.1f MiB; as QX10 %.1f MiB, as gzip -6 %.1f MiB\n",
                static_cast<double>(fs::file_size(g_corpus.plain[1])) / (1 << 20),
                static_cast<double>(fs::file_size(g_corpus.packed[1])) / (1 << 20),
                static_cast<double>(fs::file_size(g_corpus.gzipped[1])) / (1 << 20));
    benchmark::RunSpecifiedBenchmarks();
    fs::remove_all(g_corpus.folder);
    benchmark::Shutdown();
    return 0;
}
