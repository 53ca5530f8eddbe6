// Which formula is it: the mass decomposition beside nested loops over every count of the same
// space, and whole searches with their isotope patterns scored, on the shipped data set.
//
//   FindFormula/Decompose/<case>     every formula of the space within 5 ppm (the residue table
//                                    built afresh each time)
//   FindFormula/NestedLoops/<case>   the same set by loops over every count (left out for the
//                                    full space: about 8.9e10 count vectors)
//   FindFormula/Search/<case>        tessaline-cli find's work: decomposition for every peak of
//                                    5 % or more, filters, the pattern of every candidate in
//                                    tolerance scored against the list, ranking
//
// Cases: CHNOS at m/z 475 (sildenafil + H); CHNOSCl at m/z 1000; the full space C0-60 H0-120
// N0-10 O0-15 S0-4 P0-4 F0-10 Cl0-4 Br0-4 Si0-4 Ru0-1 at m/z 2000; a Ru complex by fragments.
// Figures from a Release build:
//     tessaline_bench --benchmark_filter=FindFormula
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "chem/FormulaFinder.h"
#include "chem/MassDecomposition.h"
#include "cli/CliFind.h"
#include "data/DataSet.h"

namespace {

using namespace tess;

struct Data {
    data::DataSet set = data::LoadDataSet(TESSALINE_DATAFILES_DIR);
    std::vector<chem::FinderElement> table = cli::FinderTable(set);
    int Col(const char* s) const { return set.elements.Column(s) - 1; }
};

const Data& D() {
    static const Data d;
    return d;
}

struct Space {
    std::vector<std::pair<int, chem::CountRange>> elements;
    double mz;
};

Space Make(const std::vector<std::pair<const char*, chem::CountRange>>& e, double mz) {
    Space s;
    for (const auto& [sym, r] : e) s.elements.push_back({D().Col(sym), r});
    s.mz = mz;
    return s;
}

const Space& Chnos() {
    static const Space s = Make(
        {{"C", {0, 40}}, {"H", {0, 80}}, {"N", {0, 10}}, {"O", {0, 10}}, {"S", {0, 2}}}, 474.2049);
    return s;
}
const Space& Mid() {
    static const Space s = Make({{"C", {0, 60}},
                                 {"H", {0, 120}},
                                 {"N", {0, 6}},
                                 {"O", {0, 12}},
                                 {"S", {0, 2}},
                                 {"Cl", {0, 2}}},
                                1000.0);
    return s;
}
const Space& Full() {
    static const Space s = Make({{"C", {0, 60}},
                                 {"H", {0, 120}},
                                 {"N", {0, 10}},
                                 {"O", {0, 15}},
                                 {"S", {0, 4}},
                                 {"P", {0, 4}},
                                 {"F", {0, 10}},
                                 {"Cl", {0, 4}},
                                 {"Br", {0, 4}},
                                 {"Si", {0, 4}},
                                 {"Ru", {0, 1}}},
                                2000.0);
    return s;
}

void Alphabet(const Space& s, std::vector<double>& masses, std::vector<chem::CountRange>& ranges) {
    for (const auto& [k, r] : s.elements) {
        masses.push_back(D().table[static_cast<size_t>(k)].monoisotopicMass);
        ranges.push_back(r);
    }
}

void Decompose(benchmark::State& state, const Space& s) {
    std::vector<double> masses;
    std::vector<chem::CountRange> ranges;
    Alphabet(s, masses, ranges);
    long long found = 0;
    for (auto _ : state) {
        const chem::MassDecomposer d(masses, ranges);
        found = d.Decompose(s.mz * (1 - 5e-6), s.mz * (1 + 5e-6), [](std::span<const int>) {});
        benchmark::DoNotOptimize(found);
    }
    state.counters["formulas"] = static_cast<double>(found);
}

void NestedLoops(benchmark::State& state, const Space& s) {
    std::vector<double> masses;
    std::vector<chem::CountRange> ranges;
    Alphabet(s, masses, ranges);
    double space = 1;
    for (const chem::CountRange& r : ranges) space *= r.max - r.min + 1;
    long long found = 0;
    for (auto _ : state) {
        found = chem::DecomposeByLoops(masses, ranges, s.mz * (1 - 5e-6), s.mz * (1 + 5e-6),
                                       [](std::span<const int>) {});
        benchmark::DoNotOptimize(found);
    }
    state.counters["formulas"] = static_cast<double>(found);
    state.counters["count_vectors"] = space;
}

chem::FinderIon Plain(int charge) {
    return {"[M]" + std::string(charge > 0 ? "+" : "-"), charge, 1, false,
            std::vector<int>(D().table.size(), 0)};
}

// A measured cluster: the exact pattern above 0.5 %, moved by +1.5 ppm.
chem::PeakList Cluster(const std::vector<std::pair<const char*, int>>& formula, int charge) {
    std::vector<int> atoms(D().table.size(), 0);
    for (const auto& [s, n] : formula) atoms[static_cast<size_t>(D().Col(s))] += n;
    chem::PatternCache cache(D().table);
    chem::PeakList out;
    for (const chem::Peak& p : cache.Pattern(atoms, charge))
        if (p.intensity >= 0.5) out.push_back({p.mz * (1 + 1.5e-6), p.intensity});
    return out;
}

void Search(benchmark::State& state, chem::FindRequest q) {
    chem::FindResult r;
    for (auto _ : state) {
        r = chem::FindFormulas(q);
        benchmark::DoNotOptimize(r);
    }
    state.counters["in_tolerance"] = static_cast<double>(r.inTolerance);
    state.counters["scored"] = static_cast<double>(r.passed);
}

chem::FindRequest Request(const Space& s, chem::PeakList peaks, chem::FinderIon ion, bool organic) {
    chem::FindRequest q;
    q.table = D().table;
    q.elements = s.elements;
    q.ions = {ion};
    q.peaks = std::move(peaks);
    q.ppm = 5;
    q.filters = {.rdbe = organic,
                 .rdbeMin = -0.5,
                 .rdbeMax = 80,
                 .electrons = organic,
                 .nitrogenRule = false,
                 .senior = organic,
                 .ratios = organic};
    return q;
}

void SearchSildenafil(benchmark::State& state) {
    chem::FinderIon h = Plain(1);
    h.label = "[M + H]+";
    h.delta[static_cast<size_t>(D().Col("H"))] = 1;
    Search(state, Request(Chnos(), Cluster({{"C", 22}, {"H", 31}, {"N", 6}, {"O", 4}, {"S", 1}}, 1),
                          h, true));
}

// A ruthenium complex at m/z 1711 over the full space, no organic filters: every candidate in
// tolerance of every peak of 5 % or more gets its pattern scored.
void SearchFull2000(benchmark::State& state) {
    Search(state, Request(Full(),
                          Cluster({{"C", 58},
                                   {"H", 70},
                                   {"N", 8},
                                   {"O", 14},
                                   {"S", 2},
                                   {"P", 2},
                                   {"F", 8},
                                   {"Cl", 2},
                                   {"Br", 2},
                                   {"Ru", 1}},
                                  1),
                          Plain(1), false));
}

// The same space for the monoisotopic m/z alone (no peak list): the mass part only.
void SearchFull2000MassOnly(benchmark::State& state) {
    chem::FindRequest q = Request(Full(), {}, Plain(1), false);
    q.targets = {2000.0};
    Search(state, q);
}

void SearchRuFragments(benchmark::State& state) {
    const auto atoms = [](std::vector<std::pair<const char*, int>> f) {
        std::vector<int> a(D().table.size(), 0);
        for (const auto& [s, n] : f) a[static_cast<size_t>(D().Col(s))] += n;
        return a;
    };
    chem::FindRequest q;
    q.table = D().table;
    q.fragments = {{"Ru", atoms({{"Ru", 1}}), {1, 1}},
                   {"bpy", atoms({{"C", 10}, {"H", 8}, {"N", 2}}), {0, 3}},
                   {"phen", atoms({{"C", 12}, {"H", 8}, {"N", 2}}), {0, 3}},
                   {"MeCN", atoms({{"C", 2}, {"H", 3}, {"N", 1}}), {0, 2}},
                   {"Cl", atoms({{"Cl", 1}}), {0, 2}},
                   {"PF6", atoms({{"P", 1}, {"F", 6}}), {0, 2}}};
    chem::FinderIon loss = Plain(2);
    loss.label = "[M - 2Cl]2+";
    loss.delta[static_cast<size_t>(D().Col("Cl"))] = -2;
    q.ions = {loss};
    q.peaks = Cluster({{"C", 30}, {"H", 24}, {"N", 6}, {"Ru", 1}}, 2);
    q.ppm = 5;
    Search(state, q);
}

BENCHMARK_CAPTURE(Decompose, CHNOS_475, Chnos())->Name("FindFormula/Decompose/CHNOS_475");
BENCHMARK_CAPTURE(NestedLoops, CHNOS_475, Chnos())->Name("FindFormula/NestedLoops/CHNOS_475");
BENCHMARK_CAPTURE(Decompose, CHNOSCl_1000, Mid())->Name("FindFormula/Decompose/CHNOSCl_1000");
BENCHMARK_CAPTURE(NestedLoops, CHNOSCl_1000, Mid())
    ->Name("FindFormula/NestedLoops/CHNOSCl_1000")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Decompose, Full_2000, Full())
    ->Name("FindFormula/Decompose/Full_2000Large")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(SearchSildenafil)->Name("FindFormula/Search/Sildenafil")->Unit(benchmark::kMillisecond);
BENCHMARK(SearchRuFragments)->Name("FindFormula/Search/RuFragments")->Unit(benchmark::kMillisecond);
BENCHMARK(SearchFull2000MassOnly)
    ->Name("FindFormula/Search/Full_2000_MassOnlyLarge")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(SearchFull2000)
    ->Name("FindFormula/Search/Full_1711_PatternLarge")
    ->Unit(benchmark::kMillisecond);

}  // namespace
