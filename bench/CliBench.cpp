// tessaline-cli on a batch of typed formulas read from standard input, in one process and one
// session: the data files are loaded once, then every formula is typed, calculated and its pattern
// or composition written, as `tessaline-cli pattern -` does. The batch is 1,000 protein-sized
// formulas (C~900 H~1400 N~250 O~270 S~8, about 20 kDa, each a little different) on a copy of the
// shipped data set.
//
// CliPatternBatchLarge and CliCompositionBatchLarge are the 1,000-formula batches (left out of the
// quick CTest run); the small batches keep the path from rotting. Figures from a Release build:
//     tessaline_bench --benchmark_filter=Cli
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "Recording.h"
#include "cli/Cli.h"

namespace {

namespace fs = std::filesystem;

std::string ProteinBatch(int n) {
    std::string batch;
    for (int i = 0; i < n; ++i) {
        batch += "C" + std::to_string(880 + i % 41) + "H" + std::to_string(1390 + (i * 7) % 53) +
                 "N" + std::to_string(240 + i % 19) + "O" + std::to_string(265 + (i * 3) % 17) +
                 "S" + std::to_string(4 + i % 9) + "\n";
    }
    return batch;
}

void RunBatch(benchmark::State& state, const char* command) {
    tess::testing::TempDir data;
    // Dated as an installed data set is: a file written within the last second is read again at
    // every build, which a fresh copy would otherwise be for the first second of the run.
    const auto settled = fs::file_time_type::clock::now() - std::chrono::hours(1);
    for (const auto& e : fs::directory_iterator(TESSALINE_DATAFILES_DIR)) {
        const fs::path copy = fs::path(data.path()) / e.path().filename();
        fs::copy_file(e.path(), copy);
        fs::last_write_time(copy, settled);
    }
    const int n = static_cast<int>(state.range(0));
    const std::string batch = ProteinBatch(n);
    size_t bytes = 0;
    for (auto _ : state) {
        std::istringstream in(batch);
        std::ostringstream out, err;
        const int status = tess::cli::Run({command, "-", "--data", data.path()}, in, out, err,
                                          {"", "/nonexistent", ""});
        if (status != 0) state.SkipWithError(err.str().c_str());
        bytes = out.str().size();
        benchmark::DoNotOptimize(bytes);
    }
    state.SetItemsProcessed(state.iterations() * n);
    state.counters["outputBytes"] = static_cast<double>(bytes);
}

void BM_CliPatternBatch(benchmark::State& state) { RunBatch(state, "pattern"); }
void BM_CliCompositionBatch(benchmark::State& state) { RunBatch(state, "composition"); }

}  // namespace

BENCHMARK(BM_CliPatternBatch)->Name("CliPatternBatch")->Arg(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CliPatternBatch)
    ->Name("CliPatternBatchLarge")
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_CliCompositionBatch)
    ->Name("CliCompositionBatch")
    ->Arg(10)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CliCompositionBatch)
    ->Name("CliCompositionBatchLarge")
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
