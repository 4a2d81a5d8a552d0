// Loading a setup script must take time linear in its size, whatever its shape.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/core/path.h"
#include "script/setup_script.h"

namespace {

std::string WriteScript(const std::string& name, const std::string& text) {
    std::string path = (std::filesystem::temp_directory_path() / name).string();
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

void LoadFile(benchmark::State& state, const std::string& path, std::size_t bytes) {
    for (auto _ : state) {
        CSetupScript script;
        benchmark::DoNotOptimize(script.Load(path.c_str()));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
    state.SetComplexityN(state.range(0));
    std::filesystem::remove(path);
}

// Many short assignments spread over numbered keys, as long lists are written.
void BM_LoadManyLines(benchmark::State& state) {
    std::string text = "[Del]\n";
    for (std::int64_t i = 0; i < state.range(0); ++i)
        text += std::to_string(i) + "=C:\\Some\\File.txt\n";
    LoadFile(state, WriteScript("aqx-bench-lines.ini", text), text.size());
}
BENCHMARK(BM_LoadManyLines)
    ->RangeMultiplier(10)
    ->Range(1000, 1000000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

// One value of the given length.
void BM_LoadLongLine(benchmark::State& state) {
    std::string text =
        "[General]\nRun=" + std::string(static_cast<std::size_t>(state.range(0)), 'x') + "\n";
    LoadFile(state, WriteScript("aqx-bench-long.ini", text), text.size());
}
BENCHMARK(BM_LoadLongLine)
    ->RangeMultiplier(10)
    ->Range(10000, 10000000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

}  // namespace
