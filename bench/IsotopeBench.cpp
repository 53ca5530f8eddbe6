// The isotope pattern: CalculateClick on formulas from benzene to a 300 kDa protein, with and
// without making every text of the raw-pattern table; the convolution passes alone, fast and as
// the plain full loop that defines them. All from the shipped data set.
//
// The peer is a published isotope library's binned unit-mass mode (IsoSpecBinned) at 99.99 %
// coverage, the way a unit-mass pattern is computed with it; bench/isotope_table.py prints the
// whole click beside it, with the ratio. Its total-probability fine-structure mode, summed into
// whole mass units afterwards, is kept only as a note for the three small formulas
// (IsoSpecTotalProbNote): it enumerates every configuration, 1.5 million at 70 kDa and some 8 GB
// at 300 kDa, which is not how anyone computes a unit-mass pattern.
//
// Counters: arrayLength is the length of the pattern array (3 lz + mz + 1 bins), nonzeroBins the
// bins of the normalised pattern that are not 0.
//
// Cases named ...Large or ...FullLoop are too slow for the quick CTest run under sanitizers. The
// figures come from a Release build:
//     tessaline_bench --benchmark_filter='Isotope|IsoSpec'
// IsotopeConvolveFullLoop/Large300kDa takes about a minute. TESSALINE_VECTOR_WIDTH=512, 256 or
// 128 forces the convolution's vector width.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Recording.h"
#include "app/Workspace.h"
#include "composition/Calculate.h"
#include "core/Canvas.h"
#include "core/NumberText.h"
#include "isotopes/Convolution.h"
#include "isotopes/Pattern.h"

#ifdef TESSALINE_HAVE_ISOSPEC
#include <IsoSpec++/fixedEnvelopes.h>
#include <IsoSpec++/isoSpec++.h>
#endif

namespace tess {
namespace {

class QuietPlatform : public Platform {
  public:
    void ShowMessage(const std::string&) override {}
    std::optional<std::string> AskSaveFileName() override { return std::nullopt; }
    void CopyToClipboard(const Canvas&) override {}
    void Repaint(int) override {}
    void Sleep(int) override {}
    Canvas& SpectrumCanvas() override { return canvas; }
    NullCanvas canvas;
};

struct IsotopeFormula {
    const char* name;     // "Large" for the two proteins
    const char* formula;  // as IsoSpec reads it: every count written
    std::map<std::string, int> counts;
};

const IsotopeFormula kFormulas[] = {
    {"C6H6", "C6H6", {{"C", 6}, {"H", 6}}},
    {"RuC30H24N6Cl2", "Ru1C30H24N6Cl2", {{"Ru", 1}, {"C", 30}, {"H", 24}, {"N", 6}, {"Cl", 2}}},
    {"Insulin", "C254H377N65O75S6", {{"C", 254}, {"H", 377}, {"N", 65}, {"O", 75}, {"S", 6}}},
    {"Large70kDa",
     "C3000H4800N830O900S25",
     {{"C", 3000}, {"H", 4800}, {"N", 830}, {"O", 900}, {"S", 25}}},
    {"Large300kDa",
     "C13000H21000N3600O3900S100",
     {{"C", 13000}, {"H", 21000}, {"N", 3600}, {"O", 3900}, {"S", 100}}},
};

class ScopedDir {
  public:
    explicit ScopedDir(const std::string& dir) : saved_(std::filesystem::current_path()) {
        std::filesystem::current_path(dir);
    }
    ~ScopedDir() { std::filesystem::current_path(saved_); }

  private:
    std::filesystem::path saved_;
};

// The shipped data set in a scratch folder, loaded as on first use, with the formula as one
// formula line, calculated once.
struct LoadedFormula {
    QuietPlatform platform;
    testing::TempDir dir;
    Workspace ws{platform, dir.path()};

    explicit LoadedFormula(const IsotopeFormula& f) {
        // Copied with their times, as a data folder made some time ago: a file written within the
        // last second is read again at every click (its stamp could hide a second write).
        for (const auto& entry : std::filesystem::directory_iterator(TESSALINE_DATAFILES_DIR)) {
            const std::string to = dir.file(entry.path().filename().string());
            std::filesystem::copy_file(entry.path(), to);
            std::filesystem::last_write_time(to, std::filesystem::last_write_time(entry.path()));
        }
        ScopedDir cwd(dir.path());
        LazyLoadGuard(ws);
        TForm1& m = ws.Form1;
        m.StringGrid1.SetCell(0, 1, "1");
        for (int k = 1; k < m.StringGrid2.ColCount(); ++k) {
            const auto it = f.counts.find(m.StringGrid2.Cell(k, 1));
            m.StringGrid3.SetCell(k, 1, it == f.counts.end() ? "0" : IntToStr(it->second));
        }
        form1::Calculate1Click(ws);
        form11::CalculateClick(ws);
    }
};

// The passes of one calculation, taken from the abundance table as CalculateClick reads it.
struct Passes {
    struct Element {
        int n1;
        int p[10];
        double x[10];
    };
    int mz, lz;
    std::vector<Element> elements;

    explicit Passes(const Workspace& ws) : mz(ws.Form11.mz), lz(ws.Form11.lz) {
        const TForm11& f = ws.Form11;
        const CellGrid& a = ws.Form12.StringGrid1;
        for (int i = 1; i <= f.nwelem; ++i) {
            Element e{static_cast<int>(RoundEven(f.nworkelem[i])), {}, {}};
            for (int k = 1; k <= 9; ++k) e.p[k] = StrToInt(a.Cell(k, f.workelemnum[i]));
            for (int k = 0; k <= 9; ++k)
                e.x[k] = static_cast<double>(StrToFloat(a.Cell(10 + k, f.workelemnum[i])));
            elements.push_back(e);
        }
    }
    std::vector<double> StartPeak() const {
        std::vector<double> mc(static_cast<size_t>(3 * lz + mz + 1), 0.0);
        mc[mz] = 300.0;
        return mc;
    }
};

void CalculateClickBench(benchmark::State& state, const IsotopeFormula& f, bool texts) {
    LoadedFormula t(f);
    ScopedDir cwd(t.dir.path());
    for (auto _ : state) {
        form11::CalculateClick(t.ws);
        if (texts) {
            // Every text of the raw-pattern table, as a view showing all of it would ask.
            const RawPatternGrid& g = t.ws.Form11.StringGrid2;
            size_t chars = 0;
            for (int r = 1; r < g.RowCount(); ++r)
                for (int c = 0; c < 3; ++c) chars += g.Cell(c, r).size();
            benchmark::DoNotOptimize(chars);
        }
        benchmark::DoNotOptimize(t.ws.Form11.wcal);
    }
    const std::vector<double>& mc = t.ws.Form11.mc;
    state.counters["arrayLength"] = static_cast<double>(mc.size());
    state.counters["nonzeroBins"] =
        static_cast<double>(mc.size() - std::count(mc.begin(), mc.end(), 0.0));
}

void ConvolveBench(benchmark::State& state, const IsotopeFormula& f, bool fullLoop) {
    LoadedFormula t(f);
    const Passes passes(t.ws);
    std::vector<double> scratch;
    for (auto _ : state) {
        std::vector<double> mc = passes.StartPeak();
        for (const auto& e : passes.elements) {
            if (fullLoop)
                ConvolveFullLoop(mc, passes.mz, passes.lz, e.n1, IsotopeSlots{e.p, e.x});
            else
                Convolve(mc, passes.mz, passes.lz, e.n1, IsotopeSlots{e.p, e.x}, scratch);
        }
        benchmark::DoNotOptimize(mc.data());
    }
}

// The worst case of the work budget: an element split evenly between two neighbouring offsets
// never underflows, so every pass spans the whole support and the work counted before the passes
// is the work done. The counter gives the time per multiply-add, from which the budget
// (kMaxPatternWork) is set to a few seconds.
void ConvolveEvenSplitBench(benchmark::State& state) {
    const int n1 = 4000, mz = 5000, lz = 4000;
    const int p[10] = {0, 1};
    const double x[10] = {50, 50};
    std::vector<double> mc, scratch;
    long long work = 0;
    for (auto _ : state) {
        mc.assign(3 * lz + mz + 1, 0.0);
        mc[mz] = 300.0;
        PatternSupport planned{mz, mz};
        work = PassWork(planned, static_cast<long long>(mc.size()), mz, lz, n1, IsotopeSlots{p, x},
                        1LL << 60);
        Convolve(mc, mz, lz, n1, IsotopeSlots{p, x}, scratch);
        benchmark::DoNotOptimize(mc.data());
    }
    state.counters["multiplyAdds"] = static_cast<double>(work);
    state.counters["nsPerMultiplyAdd"] = benchmark::Counter(
        static_cast<double>(work) * 1e-9,
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(ConvolveEvenSplitBench)
    ->Name("IsotopeConvolveEvenSplitLarge")
    ->Unit(benchmark::kMillisecond);

#ifdef TESSALINE_HAVE_ISOSPEC
// A note only: all isotopologues up to 99.99 % of the probability, then summed into whole mass
// units.
void IsoSpecTotalProbBench(benchmark::State& state, const IsotopeFormula& f) {
    size_t bins = 0, confs = 0;
    for (auto _ : state) {
        IsoSpec::FixedEnvelope env =
            IsoSpec::FixedEnvelope::FromTotalProb(IsoSpec::Iso(f.formula), 0.9999, false, false);
        confs = env.confs_no();
        IsoSpec::FixedEnvelope binned = env.bin(1.0, 0.0);
        bins = binned.confs_no();
        benchmark::DoNotOptimize(binned.probs());
    }
    state.counters["configurations"] = static_cast<double>(confs);
    state.counters["nonzeroBins"] = static_cast<double>(bins);
}

// The peer: the library's own binned unit-mass mode at 99.99 % coverage.
void IsoSpecBinnedBench(benchmark::State& state, const IsotopeFormula& f) {
    size_t bins = 0;
    for (auto _ : state) {
        IsoSpec::FixedEnvelope binned =
            IsoSpec::FixedEnvelope::Binned(IsoSpec::Iso(f.formula), 0.9999, 1.0, 0.0);
        bins = binned.confs_no();
        benchmark::DoNotOptimize(binned.probs());
    }
    state.counters["nonzeroBins"] = static_cast<double>(bins);
}
#endif

[[maybe_unused]] const bool kRegistered = [] {
    for (const IsotopeFormula& f : kFormulas) {
        const std::string n = f.name;
        const bool large = n.find("Large") != std::string::npos;
        const auto unit = large ? benchmark::kMillisecond : benchmark::kMicrosecond;
        benchmark::RegisterBenchmark(("IsotopeCalculateClickWithTexts/" + n).c_str(),
                                     [&f](benchmark::State& s) { CalculateClickBench(s, f, true); })
            ->Unit(unit);
        benchmark::RegisterBenchmark(
            ("IsotopeCalculateClick/" + n).c_str(),
            [&f](benchmark::State& s) { CalculateClickBench(s, f, false); })
            ->Unit(unit);
        benchmark::RegisterBenchmark(("IsotopeConvolve/" + n).c_str(), [&f](benchmark::State& s) {
            ConvolveBench(s, f, false);
        })->Unit(unit);
        auto* full =
            benchmark::RegisterBenchmark(("IsotopeConvolveFullLoop/" + n).c_str(),
                                         [&f](benchmark::State& s) { ConvolveBench(s, f, true); })
                ->Unit(unit);
        // One pass of the 300 kDa full loop takes about a minute.
        if (n == "Large300kDa") full->Iterations(1);
#ifdef TESSALINE_HAVE_ISOSPEC
        if (!large)
            benchmark::RegisterBenchmark(("IsoSpecTotalProbNote/" + n).c_str(),
                                         [&f](benchmark::State& s) { IsoSpecTotalProbBench(s, f); })
                ->Unit(unit);
        benchmark::RegisterBenchmark(("IsoSpecBinned/" + n).c_str(), [&f](benchmark::State& s) {
            IsoSpecBinnedBench(s, f);
        })->Unit(unit);
#endif
    }
    return true;
}();

}  // namespace
}  // namespace tess
