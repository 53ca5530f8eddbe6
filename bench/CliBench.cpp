// tessaline-cli on batches of typed formulas read from standard input, in one process: the data
// files are loaded once, then every formula is read, composed and written, as
// `tessaline-cli composition -` does; and the pattern of a 300 kDa protein as
// `tessaline-cli pattern FORMULA` computes it. Beside each, the same work by the windows' road
// (the formula typed into the main window's formula box, the composition read from its text
// tables; Mass_Spec and the pattern table) that the command line took before it computed from
// chem values, so that one run gives the ratio on the same binary and clock.
//
//   CliComposition/10000         10,000 mixed formulas (complexes, hydrates, salts, organics,
//                                proteins) through Run({"composition", "-"}): time per formula
//   WindowsComposition/1000      the windows' road for the same mix (1,000 of them: it is slow)
//   CliPattern300kDa             Run({"pattern", "-"}) on 20 lines of C13000H20500N3600O4000S100
//   WindowsPattern300kDa         BuildFormulaClick + Mass_SpecClick + the window's pattern table
//   CliPatternBatch, CliCompositionBatch   1,000 protein-sized formulas (about 20 kDa each)
//
// Figures from a Release build:
//     tessaline_bench --benchmark_filter='Cli|Windows'
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "Recording.h"
#include "app/Workspace.h"
#include "cli/Cli.h"
#include "composition/HandOff.h"
#include "composition/Hill.h"
#include "composition/TypedFormula.h"
#include "core/FolderWatch.h"
#include "core/NumberText.h"
#include "isotopes/Export.h"

namespace {

namespace fs = std::filesystem;

// A copy of the shipped data set, dated as an installed one is.
struct DataCopy {
    tess::testing::TempDir dir;
    DataCopy() {
        const auto settled = fs::file_time_type::clock::now() - std::chrono::hours(1);
        for (const auto& e : fs::directory_iterator(TESSALINE_DATAFILES_DIR)) {
            const fs::path copy = fs::path(dir.path()) / e.path().filename();
            fs::copy_file(e.path(), copy);
            fs::last_write_time(copy, settled);
        }
    }
};

std::string ProteinBatch(int n) {
    std::string batch;
    for (int i = 0; i < n; ++i) {
        batch += "C" + std::to_string(880 + i % 41) + "H" + std::to_string(1390 + (i * 7) % 53) +
                 "N" + std::to_string(240 + i % 19) + "O" + std::to_string(265 + (i * 3) % 17) +
                 "S" + std::to_string(4 + i % 9) + "\n";
    }
    return batch;
}

// What chemists type: coordination compounds with library fragments, hydrates and solvates,
// salts, decimal counts, organics and peptides, each a little different.
std::vector<std::string> MixedFormulas(int n) {
    const std::vector<std::string> kinds = {"[Ru(bpy)3]Cl2·#H2O",
                                            "C#H6",
                                            "CuSO4·#H2O",
                                            "Pd(PPh3)#",
                                            "[Co(NH3)6]Cl#",
                                            "K2[PtCl4]",
                                            "La0.7Sr0.3MnO3",
                                            "YBa2Cu3O6.5",
                                            "C8H10N4O2",
                                            "NaOAc·#H2O",
                                            "RuCl2(PPh3)#",
                                            "[Fe(Cp*)2]PF6",
                                            "Cu(MeCN)4BF4",
                                            "C#H2#O#",
                                            "Mg(THF)2Br2",
                                            "C#H#N#O#S2",
                                            "Ca(OH)2",
                                            "CDCl3",
                                            "[Ni(H2O)6](NO3)2·#H2O",
                                            "C60"};
    std::vector<std::string> out;
    for (int i = 0; i < n; ++i) {
        std::string f = kinds[static_cast<size_t>(i) % kinds.size()];
        for (size_t at; (at = f.find('#')) != std::string::npos;)
            f.replace(at, 1, std::to_string(1 + (i / 20 + at) % 9 * (at % 3 + 1)));
        out.push_back(f);
    }
    return out;
}

std::string Lines(const std::vector<std::string>& formulas) {
    std::string text;
    for (const std::string& f : formulas) text += f + "\n";
    return text;
}

void RunCli(benchmark::State& state, const std::vector<std::string>& args, const std::string& input,
            long long items) {
    size_t bytes = 0;
    for (auto _ : state) {
        std::istringstream in(input);
        std::ostringstream out, err;
        const int status = tess::cli::Run(args, in, out, err, {"", "/nonexistent", ""});
        if (status != 0) state.SkipWithError(err.str().c_str());
        bytes = out.str().size();
        benchmark::DoNotOptimize(bytes);
    }
    state.SetItemsProcessed(state.iterations() * items);
    state.counters["outputBytes"] = static_cast<double>(bytes);
}

void BM_CliComposition(benchmark::State& state) {
    DataCopy data;
    const int n = static_cast<int>(state.range(0));
    RunCli(state, {"composition", "-", "--data", data.dir.path()}, Lines(MixedFormulas(n)), n);
}

// The windows' road: each formula typed into the formula box (the composition calculation
// through the text tables), then the Hill formula and the totals read back from the cells.
void BM_WindowsComposition(benchmark::State& state) {
    DataCopy data;
    const int n = static_cast<int>(state.range(0));
    const std::vector<std::string> formulas = MixedFormulas(n);
    for (auto _ : state) {
        tess::testing::RecordingPlatform platform;
        tess::Workspace ws(platform, data.dir.path());
        const fs::path saved = fs::current_path();
        tess::ChangeWorkingDirectory(data.dir.path());
        size_t bytes = 0;
        for (const std::string& f : formulas) {
            tess::form1::BuildFormulaClick(ws, f);
            bytes += tess::HillFormula(ws).size();
            const tess::CellGrid& totals = ws.Form1.StringGrid4;
            for (int k = 1; k < totals.ColCount(); ++k)
                bytes += totals.Cell(k, tess::form1::TotalsRow::Percent).size();
        }
        tess::ChangeWorkingDirectory(saved);
        benchmark::DoNotOptimize(bytes);
    }
    state.SetItemsProcessed(state.iterations() * n);
}

// A 300 kDa protein: some 41,000 atoms, a pattern of about 1,000 bins.
const char* const kProtein300kDa = "C13000H20500N3600O4000S100";

// Twenty of them in one run, so that loading the data set weighs little beside the patterns.
void BM_CliPattern300kDa(benchmark::State& state) {
    DataCopy data;
    std::string batch;
    for (int i = 0; i < 20; ++i) batch += std::string(kProtein300kDa) + "\n";
    RunCli(state, {"pattern", "-", "--data", data.dir.path()}, batch, 20);
}

void BM_WindowsPattern300kDa(benchmark::State& state) {
    DataCopy data;
    tess::testing::RecordingPlatform platform;
    tess::Workspace ws(platform, data.dir.path());
    const fs::path saved = fs::current_path();
    tess::ChangeWorkingDirectory(data.dir.path());
    for (auto _ : state) {
        tess::form1::BuildFormulaClick(ws, kProtein300kDa);
        tess::form1::Mass_SpecClick(ws);
        const std::string table =
            tess::form11::PatternTable(ws, tess::form11::TableRows::Plotted, {',', "\n"});
        benchmark::DoNotOptimize(table.size());
    }
    tess::ChangeWorkingDirectory(saved);
    state.SetItemsProcessed(state.iterations());
}

void BM_CliBatch(benchmark::State& state, const char* command) {
    DataCopy data;
    const int n = static_cast<int>(state.range(0));
    RunCli(state, {command, "-", "--data", data.dir.path()}, ProteinBatch(n), n);
}
void BM_CliPatternBatch(benchmark::State& state) { BM_CliBatch(state, "pattern"); }
void BM_CliCompositionBatch(benchmark::State& state) { BM_CliBatch(state, "composition"); }

}  // namespace

BENCHMARK(BM_CliComposition)->Name("CliComposition")->Arg(100)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CliComposition)
    ->Name("CliCompositionLarge")
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WindowsComposition)
    ->Name("WindowsComposition")
    ->Arg(10)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WindowsComposition)
    ->Name("WindowsCompositionLarge")
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CliPattern300kDa)->Name("CliPattern300kDaLarge")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WindowsPattern300kDa)
    ->Name("WindowsPattern300kDaLarge")
    ->Unit(benchmark::kMillisecond);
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
