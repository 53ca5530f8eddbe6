// The least-squares optimiser: every step writes a trial Scale as text, recalculates the whole
// composition and re-reads every table through text. The figure that matters is steps (refreshes
// through OptCalc) per second.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Recording.h"
#include "app/Workspace.h"
#include "composition/Calculate.h"
#include "core/NumberText.h"
#include "core/TextFile.h"
#include "fitting/Fitting.h"

namespace tess {
namespace {

struct Line {
    std::string scale;
    std::string composition;
    std::map<std::string, int> counts;
};

struct Setup {
    testing::RecordingPlatform platform;
    Workspace ws{platform, "/nonexistent"};
    std::vector<std::string> startScales;  // restored before every run
};

void Place(Setup& s, const std::vector<std::pair<std::string, std::string>>& elements,
           const std::vector<Line>& lines) {
    Workspace& ws = s.ws;
    const int cols = static_cast<int>(elements.size()) + 1;
    ws.nelem = cols - 1;
    for (CellGrid* g : {&ws.Form1.StringGrid2, &ws.Form1.StringGrid3, &ws.Form1.StringGrid4})
        g->SetColCount(cols);
    for (int k = 1; k < cols; ++k) {
        ws.Form1.StringGrid2.SetCell(k, 0, IntToStr(k));
        ws.Form1.StringGrid2.SetCell(k, 1, elements[k - 1].first);
        ws.Form1.StringGrid2.SetCell(k, 2, elements[k - 1].second);
    }
    const int rows = static_cast<int>(lines.size()) + 1;
    ws.Form1.StringGrid1.SetRowCount(rows);
    ws.Form1.StringGrid3.SetRowCount(rows);
    for (int r = 1; r < rows; ++r) {
        ws.Form1.StringGrid1.SetCell(0, r, lines[r - 1].scale);
        ws.Form1.StringGrid1.SetCell(1, r, lines[r - 1].composition);
        for (int k = 1; k < cols; ++k) {
            const auto it = lines[r - 1].counts.find(elements[k - 1].first);
            ws.Form1.StringGrid3.SetCell(
                k, r, it == lines[r - 1].counts.end() ? "0" : IntToStr(it->second));
        }
        s.startScales.push_back(lines[r - 1].scale);
    }
    form1::Calculate1Click(ws);
    form1::FoundMatching1Click(ws);
}

// Runs Optimize from the same start every iteration and reports refreshes per second.
void RunOptimize(benchmark::State& state, Setup& s) {
    std::int64_t refreshes = 0;
    std::int64_t trials = 0;
    form8::OptimizeLimits limits;
    limits.afterTrial = [&](int) { ++trials; };
    int selected = 0;
    for (int r = 1; r < s.ws.Form8.StringGrid1.RowCount(); ++r)
        if (s.ws.Form8.StringGrid1.Cell(0, r) == "Selected") ++selected;
    for (auto _ : state) {
        for (size_t i = 0; i < s.startScales.size(); ++i)
            s.ws.Form1.StringGrid1.SetCell(0, static_cast<int>(i) + 1, s.startScales[i]);
        const std::int64_t before = trials;
        form8::OptimizeClick(s.ws, limits);
        // One refresh per trial, one before each selected line's search, one at the end.
        refreshes += trials - before + selected + 1;
    }
    state.counters["steps/s"] =
        benchmark::Counter(static_cast<double>(refreshes), benchmark::Counter::kIsRate);
    state.counters["steps/run"] =
        benchmark::Counter(static_cast<double>(refreshes), benchmark::Counter::kAvgIterations);
}

// The described worked example: C6H6 x 1, H2O x 0.5 "Selected", 10 % found for the water.
void BM_OptimizeWorkedExample(benchmark::State& state) {
    Setup s;
    Place(s, {{"C", "12.011"}, {"H", "1.008"}, {"O", "15.999"}},
          {{"1", "C6H6", {{"C", 6}, {"H", 6}}}, {"0.5", "H2O", {{"H", 2}, {"O", 1}}}});
    s.ws.Form8.StringGrid1.SetCell(0, 2, "Selected");
    s.ws.Form8.StringGrid1.SetCell(4, 2, "10");
    RunOptimize(state, s);
}
BENCHMARK(BM_OptimizeWorkedExample)->Unit(benchmark::kMicrosecond);

// The shipped element table (118 elements) when the data set is there; otherwise 118 made-up
// elements around the few real ones the formula uses.
std::vector<std::pair<std::string, std::string>> PeriodicTable() {
    const std::string path = std::string(TESSALINE_DATAFILES_DIR) + "/elems.txt";
    std::vector<std::pair<std::string, std::string>> out;
    if (FileExists(path)) {
        const std::vector<std::string> lines = ReadLines(path);
        auto split = [](const std::string& line) {
            std::vector<std::string> f;
            size_t start = 0;
            for (size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
                f.push_back(line.substr(start, tab - start));
            f.push_back(line.substr(start));
            return f;
        };
        const auto symbols = split(lines.at(0));
        const auto weights = split(lines.at(1));
        for (size_t k = 1; k < symbols.size() && k < weights.size(); ++k)
            out.emplace_back(symbols[k], weights[k]);
        return out;
    }
    const std::map<std::string, std::string> real = {
        {"H", "1.008"},        {"C", "12.011"},       {"N", "14.007"}, {"O", "15.999"},
        {"P", "30.973761998"}, {"F", "18.998403162"}, {"Cl", "35.45"}, {"Ru", "101.07"}};
    for (const auto& [sym, w] : real) out.emplace_back(sym, w);
    for (int k = static_cast<int>(out.size()) + 1; k <= 118; ++k) {
        std::string symbol = "X";
        symbol += IntToStr(k);
        out.emplace_back(std::move(symbol), "100");
    }
    return out;
}

// A ruthenium tris-bipyridine salt with solvents of crystallisation: ten lines, three of them
// fitted (water, acetonitrile, dichloromethane), unit found values and C/H/N found twice.
void BM_OptimizeTenLines118ElementsLarge(benchmark::State& state) {
    Setup s;
    Place(s, PeriodicTable(),
          {{"1", "Ru", {{"Ru", 1}}},
           {"3", "C10H8N2", {{"C", 10}, {"H", 8}, {"N", 2}}},
           {"2", "PF6", {{"P", 1}, {"F", 6}}},
           {"1", "H2O", {{"H", 2}, {"O", 1}}},
           {"0.5", "C2H3N", {{"C", 2}, {"H", 3}, {"N", 1}}},
           {"0.5", "CH2Cl2", {{"C", 1}, {"H", 2}, {"Cl", 2}}},
           {"0", "C4H10O", {{"C", 4}, {"H", 10}, {"O", 1}}},
           {"0", "C2H6O", {{"C", 2}, {"H", 6}, {"O", 1}}},
           {"0", "Cl", {{"Cl", 1}}},
           {"0", "C7H8", {{"C", 7}, {"H", 8}}}});
    CellGrid& unit = s.ws.Form8.StringGrid1;
    CellGrid& elem = s.ws.Form8.StringGrid2;
    for (int r : {4, 5, 6}) unit.SetCell(0, r, "Selected");
    unit.SetCell(4, 4, "4.1");
    unit.SetCell(4, 5, "1.9");
    unit.SetCell(4, 6, "4.5");
    const std::map<std::string, std::pair<std::string, std::string>> found = {
        {"C", {"40.85", "40.91"}}, {"H", {"3.02", "2.98"}}, {"N", {"10.05", "10.11"}}};
    for (int r = 1; r < elem.RowCount(); ++r) {
        const auto it = found.find(elem.Cell(0, r));
        if (it == found.end()) continue;
        elem.SetCell(3, r, it->second.first);
        elem.SetCell(4, r, it->second.second);
    }
    RunOptimize(state, s);
}
BENCHMARK(BM_OptimizeTenLines118ElementsLarge)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tess
