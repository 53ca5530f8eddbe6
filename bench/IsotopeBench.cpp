// The isotope pattern: CalculateClick on formulas from benzene to a 1 MDa protein, with and
// without making every text of the raw-pattern table; the pattern alone (IsotopePattern: parse,
// compute, normalise); the convolution passes alone, fast and as the plain full loop that defines
// them. All from the shipped data set.
//
// The peer is a published isotope library in each of its modes (IsoSpecBinned, IsoSpecTotalProb,
// IsoSpecThreshold), given the same abundances as Tessaline (its user isotope tables, nominal
// masses) and doing the same work: the formula text parsed by the same code inside the timed loop
// on both sides, the pattern normalised to a base peak of 100 into a fresh array on both. Each
// mode runs at the loosest of its settings that keeps every bin of at least 0.001 % of the base
// within 0.1 % of its value, found before timing (counters setting and coverage). The modes that
// list every configuration of the fine structure run up to the 70 kDa protein only: beyond, they
// would need gigabytes. bench/isotope_table.py prints the whole table from one run, with the npm
// peer of bench/peers/ beside it.
//
// Counters: arrayLength is the length of the pattern array (3 lz + mz + 1 bins), nonzeroBins the
// bins of the normalised pattern that are not 0, multiplyAdds the products' work of the element
// powers (the arithmetic floor divides it by the machine's rate).
//
// IsotopeCalculateClickAlternating/<formula>: the same click after the formula changed by one
// carbon atom (outside the timing), so that nothing of the click before serves again.
//
// IsotopeWindowClick/<formula> is the user's click in the program: Calculate pressed in the
// isotope window (the hand-off from the main window, the calculation, every window brought up to
// date, the plot drawn on the window's picture) and the window's repaint() called, on Qt's
// offscreen platform. The window is never shown there (the event loop does not run), so the
// repaint paints nothing. The same click again draws the same picture, which the canvas keeps.
// For the 300 kDa protein, WindowClickMode below names the other ways of measuring it:
//   IsotopeWindowClickAlternating: the formula changes by one carbon atom before every click
//     (outside the timing), so that every click draws a picture that differs;
//   IsotopeWindowClickShown[Alternating]: the window shown, and after the click Qt paints what it
//     changed, as the event loop does: the click the user waits for;
//   IsotopeWindowClickShownRepaint: the window shown and repainted whole after every click;
//   IsotopeWindowRepaint: only the whole window repainted, no click.
//
// Cases named ...Large or ...FullLoop are too slow for the quick CTest run under sanitizers. The
// figures come from a Release build:
//     tessaline_bench --benchmark_filter='Isotope|IsoSpec'
// IsotopeConvolveFullLoop/Large300kDa takes about a minute. TESSALINE_VECTOR_WIDTH=512, 256 or
// 128 forces the vector width.
#include <benchmark/benchmark.h>
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Recording.h"
#include "app/Workspace.h"
#include "chem/NominalPattern.h"
#include "chem/PatternRoad.h"
#include "chem/UnitMassPattern.h"
#include "composition/Calculate.h"
#include "composition/HandOff.h"
#include "core/Canvas.h"
#include "core/FolderWatch.h"
#include "core/NumberText.h"
#include "isotopes/Pattern.h"
#include "isotopes/VectorWidth.h"

#ifdef TESSALINE_HAVE_UI
#include <QApplication>
#include <QPushButton>
#include <QWindow>

#include "Binding.h"
// Qt's keyword, and a variable's name below.
#undef slots
#endif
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
    {"Large1MDa",
     "C43000H70000N12000O13000S330",
     {{"C", 43000}, {"H", 70000}, {"N", 12000}, {"O", 13000}, {"S", 330}}},
};

class ScopedDir {
  public:
    explicit ScopedDir(const std::string& dir) : saved_(std::filesystem::current_path()) {
        ChangeWorkingDirectory(dir);
    }
    ~ScopedDir() { ChangeWorkingDirectory(saved_.string()); }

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

#ifdef TESSALINE_HAVE_UI
// One QApplication for the whole run, on the offscreen platform unless another is asked for.
void EnsureQApplication() {
    static int argc = 1;
    static char name[] = "tessaline_bench";
    static char* argv[] = {name, nullptr};
    if (QApplication::instance()) return;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    new QApplication(argc, argv);
}

// How a window click is measured.
//   alternate: before every click, outside the timing, the formula changes by one carbon atom
//     (C13000... and C13001... in turn) as the user would change it, by a command of its own in
//     the main window: every click then draws a picture that differs from the one shown.
//   shown: the window is on the (offscreen) screen. Without it Qt paints nothing: the window is
//     shown by the event loop, which the plain benchmark never runs, so that its repaint() finds
//     nothing to paint and it measures the click up to the picture, not the window's painting.
//   paintChanges: after the click, Qt paints what the click changed, as the event loop would
//     (its update request), instead of repainting the whole window.
//   repaintOnly: no click, only the whole window repainted: what Qt's widgets cost to paint.
struct WindowClickMode {
    bool alternate = false;
    bool shown = false;
    bool paintChanges = false;
    bool repaintOnly = false;
};

void WindowClickBench(benchmark::State& state, const IsotopeFormula& f, WindowClickMode how = {}) {
    EnsureQApplication();
    testing::TempDir dir;
    for (const auto& entry : std::filesystem::directory_iterator(TESSALINE_DATAFILES_DIR)) {
        const std::string to = dir.file(entry.path().filename().string());
        std::filesystem::copy_file(entry.path(), to);
        std::filesystem::last_write_time(to, std::filesystem::last_write_time(entry.path()));
    }
    ScopedDir cwd(dir.path());
    auto app = std::make_unique<ui::App>(dir.path());
    int carbonColumn = -1;
    app->runCommand([&] {
        TForm1& m = app->ws.Form1;
        LazyLoadGuard(app->ws);
        m.StringGrid1.SetCell(0, 1, "1");
        for (int k = 1; k < m.StringGrid2.ColCount(); ++k) {
            const auto it = f.counts.find(m.StringGrid2.Cell(k, 1));
            m.StringGrid3.SetCell(k, 1, it == f.counts.end() ? "0" : IntToStr(it->second));
            if (m.StringGrid2.Cell(k, 1) == "C") carbonColumn = k;
        }
        form1::Calculate1Click(app->ws);
        form1::Mass_SpecClick(app->ws);
    });
    QWidget* window = app->window(11);
    auto* calculate = window->findChild<QPushButton*>(QStringLiteral("Calculate"));
    if (!window->isVisible() || !calculate || (how.alternate && carbonColumn < 0)) {
        state.SkipWithError("the isotope window did not open");
        return;
    }
    if (how.shown) {
        // Qt shows the windows when the event loop first runs; until then nothing is painted.
        QCoreApplication::processEvents();
        if (!window->windowHandle() || !window->windowHandle()->isExposed()) {
            state.SkipWithError("the isotope window is not shown");
            return;
        }
    }
    const int carbon = f.counts.count("C") ? f.counts.at("C") : 0;
    long long clicks = 0;
    for (auto _ : state) {
        if (how.repaintOnly) {
            window->repaint();
            continue;
        }
        if (how.alternate) {
            state.PauseTiming();
            app->runCommand([&] {
                app->ws.Form1.StringGrid3.SetCell(carbonColumn, 1,
                                                  IntToStr(carbon + static_cast<int>(clicks % 2)));
                form1::Calculate1Click(app->ws);
            });
            ++clicks;
            state.ResumeTiming();
        }
        calculate->click();
        if (how.paintChanges)
            QCoreApplication::sendPostedEvents(window, QEvent::UpdateRequest);
        else
            window->repaint();
    }
    state.counters["arrayLength"] = static_cast<double>(app->ws.Form11.mc.size());
}
#endif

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

// alternate: before every click, outside the timing, the formula changes by one carbon atom (the
// count in the main window and its composition calculated again), so that no text, conversion or
// layout of the click before can serve again: the click after the user changed the formula.
void CalculateClickBench(benchmark::State& state, const IsotopeFormula& f, bool texts,
                         bool alternate = false) {
    LoadedFormula t(f);
    ScopedDir cwd(t.dir.path());
    int carbonColumn = -1;
    for (int k = 1; k < t.ws.Form1.StringGrid2.ColCount(); ++k)
        if (t.ws.Form1.StringGrid2.Cell(k, 1) == "C") carbonColumn = k;
    const int carbon = f.counts.count("C") ? f.counts.at("C") : 0;
    if (alternate && carbonColumn < 0) {
        state.SkipWithError("no carbon column");
        return;
    }
    long long clicks = 0;
    for (auto _ : state) {
        if (alternate) {
            state.PauseTiming();
            t.ws.Form1.StringGrid3.SetCell(carbonColumn, 1,
                                           IntToStr(carbon + 1 - static_cast<int>(clicks % 2)));
            form1::Calculate1Click(t.ws);
            ++clicks;
            state.ResumeTiming();
        }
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
                chem::ConvolveFullLoop(mc, passes.mz, passes.lz, e.n1,
                                       chem::IsotopeSlots{e.p, e.x});
            else
                chem::Convolve(mc, passes.mz, passes.lz, e.n1, chem::IsotopeSlots{e.p, e.x},
                               scratch, nullptr, {}, nullptr, ActiveVectorWidth());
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
        chem::PatternSupport planned{mz, mz};
        work = chem::PassWork(planned, static_cast<long long>(mc.size()), mz, lz, n1,
                              chem::IsotopeSlots{p, x}, 1LL << 60);
        chem::Convolve(mc, mz, lz, n1, chem::IsotopeSlots{p, x}, scratch, nullptr, {}, nullptr,
                       ActiveVectorWidth());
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

// The shipped abundances by symbol, as both sides are given them: the slots with an abundance.
using IsotopeTable = std::map<std::string, std::vector<chem::IsotopeSlot>>;

IsotopeTable ShippedIsotopes() {
    auto lines = [](const std::string& name) {
        std::ifstream in(std::string(TESSALINE_DATAFILES_DIR) + "/" + name);
        std::vector<std::vector<std::string>> rows;
        std::string line;
        while (std::getline(in, line)) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (line.empty()) continue;
            std::vector<std::string> fields;
            std::istringstream f(line);
            std::string field;
            while (std::getline(f, field, '\t')) fields.push_back(field);
            rows.push_back(fields);
        }
        return rows;
    };
    const auto elems = lines("elems.txt");
    const auto abund = lines("abundances.txt");
    IsotopeTable table;
    for (size_t r = 0; r < abund.size() && r + 1 < elems[0].size(); ++r) {
        std::vector<chem::IsotopeSlot> slots;
        for (int k = 0; k <= 9; ++k) {
            const double x = std::stod(abund[r][10 + k]);
            if (x != 0) slots.push_back({k == 0 ? 0 : std::stoll(abund[r][k]), x});
        }
        table[elems[0][r + 1]] = slots;
    }
    return table;
}

// "C254H377N65O75S6": symbol and count, in the order written. The same on both sides.
std::vector<std::pair<std::string, long long>> ParseCounts(const std::string& text) {
    std::vector<std::pair<std::string, long long>> counts;
    size_t i = 0;
    while (i < text.size()) {
        std::string symbol(1, text[i++]);
        while (i < text.size() && std::islower(static_cast<unsigned char>(text[i])))
            symbol += text[i++];
        long long n = 0;
        bool digits = false;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
            n = n * 10 + (text[i++] - '0');
            digits = true;
        }
        counts.emplace_back(symbol, digits ? n : 1);
    }
    return counts;
}

// A normalised unit-mass pattern: intensity in percent of the base peak, bins counted from the
// start peak (the sum of the elements' reference positions).
struct NormalisedPattern {
    long long first = 0;
    std::vector<double> percent;
};

// What the click computes, without the windows: atom by atom for small formulas, element powers
// for the others, the same way CalculateClick chooses; normalised to 100.
NormalisedPattern TessalinePattern(const std::string& formula, const IsotopeTable& table,
                                   std::vector<double>& scratch, double* multiplyAdds = nullptr) {
    std::vector<chem::ElementAtoms> elements;
    long long lz = 0;
    for (const auto& [symbol, n] : ParseCounts(formula)) {
        const auto& slots = table.at(symbol);
        long long reach = 0;
        for (const chem::IsotopeSlot& s : slots) reach = std::max(reach, std::llabs(s.offset));
        lz += n * reach;
        elements.push_back({slots, n});
    }
    static_cast<void>(scratch);  // the passes keep their own
    const long long mz = lz, bins = 3 * lz + mz + 1;
    std::vector<chem::RoadElement> road;
    for (const chem::ElementAtoms& e : elements) {
        chem::RoadElement r;
        r.atoms = e.atoms;
        for (size_t k = 0; k < e.isotopes.size(); ++k) {
            r.offsets[k] = static_cast<int>(e.isotopes[k].offset);
            r.percent[k] = e.isotopes[k].percent;
        }
        road.push_back(r);
    }
    const chem::PatternRoad plan =
        chem::PlanPatternRoad(road, mz, lz, bins, chem::kMaxNominalPatternWork);
    NormalisedPattern out;
    if (!plan.powers) {
        std::vector<double> mc(static_cast<size_t>(bins), 0.0);
        const chem::PatternSupport known =
            chem::PatternOnBins(mc, road, mz, lz, plan, 300.0, ActiveVectorWidth());
        out.first = known.lo - mz;
        out.percent.assign(mc.begin() + known.lo, mc.begin() + known.hi + 1);
    } else {
        chem::UnitMassPattern p =
            chem::UnitMassPatternOf(plan.elements, 300.0, ActiveVectorWidth());
        if (multiplyAdds) *multiplyAdds = p.multiplyAdds;
        out.first = p.first;
        out.percent = std::move(p.intensity);
    }
    const double top = *std::max_element(out.percent.begin(), out.percent.end());
    for (double& v : out.percent) v = v * 100 / top;
    return out;
}

void PatternBench(benchmark::State& state, const IsotopeFormula& f) {
    const IsotopeTable table = ShippedIsotopes();
    const std::string formula = f.formula;
    std::vector<double> scratch;
    double multiplyAdds = 0;
    size_t bins = 0;
    for (auto _ : state) {
        NormalisedPattern p = TessalinePattern(formula, table, scratch, &multiplyAdds);
        bins = p.percent.size();
        benchmark::DoNotOptimize(p.percent.data());
    }
    state.counters["multiplyAdds"] = multiplyAdds;
    state.counters["bins"] = static_cast<double>(bins);
}

// The machine's rate of multiply-adds at the widest vector width, with nothing else to do: twelve
// independent sums in registers. The arithmetic floor of a pattern is its multiplyAdds counter
// divided by this rate (counter multiplyAddsPerNs).
#if defined(__x86_64__) && defined(__GNUC__)
__attribute__((noinline, target("avx512f"))) double FmaPeak512(long long rounds) {
    __m512d acc[12];
    for (int r = 0; r < 12; ++r) acc[r] = _mm512_set1_pd(r);
    const __m512d a = _mm512_set1_pd(0.999999), b = _mm512_set1_pd(1e-9);
    for (long long i = 0; i < rounds; ++i) {
        for (int r = 0; r < 12; ++r) acc[r] = _mm512_fmadd_pd(acc[r], a, b);
        // Keeps the sums in registers and the loop from being folded away.
        asm volatile("" : "+v"(acc[0]), "+v"(acc[5]), "+v"(acc[11]));
    }
    double sum = 0;
    for (int r = 0; r < 12; ++r) sum += _mm512_reduce_add_pd(acc[r]);
    return sum;
}
__attribute__((noinline, target("avx2,fma"))) double FmaPeak256(long long rounds) {
    __m256d acc[12];
    for (int r = 0; r < 12; ++r) acc[r] = _mm256_set1_pd(r);
    const __m256d a = _mm256_set1_pd(0.999999), b = _mm256_set1_pd(1e-9);
    for (long long i = 0; i < rounds; ++i) {
        for (int r = 0; r < 12; ++r) acc[r] = _mm256_fmadd_pd(acc[r], a, b);
        asm volatile("" : "+x"(acc[0]), "+x"(acc[5]), "+x"(acc[11]));
    }
    double out[4], sum = 0;
    for (int r = 0; r < 12; ++r) {
        _mm256_storeu_pd(out, acc[r]);
        sum += out[0] + out[1] + out[2] + out[3];
    }
    return sum;
}

void FmaPeakBench(benchmark::State& state) {
    const int bits = ActiveVectorWidth();
    if (bits == 128) {
        state.SkipWithError("no fused multiply-add at 128 bits");
        return;
    }
    long long rounds = 1 << 16;
    benchmark::DoNotOptimize(rounds);
    const double lanes = bits == 512 ? 8 : 4;
    for (auto _ : state)
        benchmark::DoNotOptimize(bits == 512 ? FmaPeak512(rounds) : FmaPeak256(rounds));
    state.counters["multiplyAddsPerNs"] =
        benchmark::Counter(static_cast<double>(rounds) * 12 * lanes * 1e-9,
                           benchmark::Counter::kIsIterationInvariantRate);
    state.counters["bits"] = bits;
}
BENCHMARK(FmaPeakBench)->Name("IsotopeFmaPeak")->Unit(benchmark::kMicrosecond);
#endif

#ifdef TESSALINE_HAVE_ISOSPEC
enum class PeerMode { Binned, TotalProb, Threshold };

// The peer with the same abundances: each element's isotopes at nominal masses 1000 + offset, so
// that every configuration falls on its whole-mass bin; the pattern normalised to 100.
NormalisedPattern PeerPattern(const std::string& formula, const IsotopeTable& table, PeerMode mode,
                              double setting) {
    std::vector<int> isotopes, atoms;
    std::vector<double> masses, probs;
    long long start = 0;
    for (const auto& [symbol, n] : ParseCounts(formula)) {
        const auto& slots = table.at(symbol);
        isotopes.push_back(static_cast<int>(slots.size()));
        atoms.push_back(static_cast<int>(n));
        for (const chem::IsotopeSlot& s : slots) {
            masses.push_back(1000.0 + static_cast<double>(s.offset));
            probs.push_back(s.percent / 100.0);
        }
        start += 1000 * n;
    }
    IsoSpec::Iso iso(static_cast<int>(atoms.size()), isotopes.data(), atoms.data(), masses.data(),
                     probs.data());
    // The fine-structure modes' configurations are summed into whole masses below (every mass is
    // a whole number here), as the binned mode's are by the library.
    IsoSpec::FixedEnvelope env =
        mode == PeerMode::Binned ? IsoSpec::FixedEnvelope::Binned(std::move(iso), setting, 1.0, 0.0)
        : mode == PeerMode::TotalProb
            ? IsoSpec::FixedEnvelope::FromTotalProb(std::move(iso), setting, false)
            : IsoSpec::FixedEnvelope::FromThreshold(std::move(iso), setting, false);
    NormalisedPattern out;
    const size_t n = env.confs_no();
    if (n == 0) return out;
    long long lo = LLONG_MAX, hi = LLONG_MIN;
    for (size_t i = 0; i < n; ++i) {
        const long long bin = std::llround(env.masses()[i]);
        lo = std::min(lo, bin);
        hi = std::max(hi, bin);
    }
    out.first = lo - start;
    out.percent.assign(static_cast<size_t>(hi - lo + 1), 0.0);
    double top = 0;
    for (size_t i = 0; i < n; ++i) {
        double& v = out.percent[std::llround(env.masses()[i]) - lo];
        v += env.probs()[i];
        top = std::max(top, v);
    }
    for (double& v : out.percent) v = v * 100 / top;
    return out;
}

// The share of the reference's bins of at least 0.001 % that `p` has within 0.1 % of their value.
double Coverage(const NormalisedPattern& reference, const NormalisedPattern& p) {
    int wanted = 0, kept = 0;
    for (size_t i = 0; i < reference.percent.size(); ++i) {
        const double r = reference.percent[i];
        if (r < 0.001) continue;
        ++wanted;
        const long long j = reference.first + static_cast<long long>(i) - p.first;
        if (j >= 0 && j < static_cast<long long>(p.percent.size()) &&
            std::fabs(p.percent[j] - r) <= 1e-3 * r)
            ++kept;
    }
    return wanted ? static_cast<double>(kept) / wanted : 1.0;
}

// The loosest setting of the mode whose pattern covers the reference, else the strictest tried.
double LoosestSetting(const std::string& formula, const IsotopeTable& table, PeerMode mode,
                      const NormalisedPattern& reference, double& coverage) {
    double setting = 0;
    for (int k = 1; k <= 14; ++k) {
        setting = mode == PeerMode::Threshold ? std::pow(10.0, -k - 1) : 1 - std::pow(10.0, -k);
        coverage = Coverage(reference, PeerPattern(formula, table, mode, setting));
        if (coverage >= 1.0) break;
    }
    return setting;
}

void PeerBench(benchmark::State& state, const IsotopeFormula& f, PeerMode mode) {
    const IsotopeTable table = ShippedIsotopes();
    const std::string formula = f.formula;
    std::vector<double> scratch;
    // Found once per formula and mode, not again for every repetition.
    static std::map<std::pair<std::string, PeerMode>, std::pair<double, double>> found;
    auto known = found.find({formula, mode});
    if (known == found.end()) {
        const NormalisedPattern reference = TessalinePattern(formula, table, scratch);
        double coverage = 0;
        const double setting = LoosestSetting(formula, table, mode, reference, coverage);
        known = found.emplace(std::pair{formula, mode}, std::pair{setting, coverage}).first;
    }
    const auto [setting, coverage] = known->second;
    size_t bins = 0;
    for (auto _ : state) {
        NormalisedPattern p = PeerPattern(formula, table, mode, setting);
        bins = p.percent.size();
        benchmark::DoNotOptimize(p.percent.data());
    }
    state.counters["setting"] = setting;
    state.counters["coverage"] = coverage;
    state.counters["bins"] = static_cast<double>(bins);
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
        benchmark::RegisterBenchmark(
            ("IsotopeCalculateClickAlternating/" + n).c_str(),
            [&f](benchmark::State& s) { CalculateClickBench(s, f, false, true); })
            ->Unit(unit);
#ifdef TESSALINE_HAVE_UI
        benchmark::RegisterBenchmark(("IsotopeWindowClick/" + n).c_str(), [&f](
                                                                              benchmark::State& s) {
            WindowClickBench(s, f);
        })->Unit(unit);
        if (n == "Large300kDa") {
            const std::pair<const char*, WindowClickMode> modes[] = {
                {"IsotopeWindowClickAlternating/", {.alternate = true}},
                {"IsotopeWindowClickShown/", {.shown = true, .paintChanges = true}},
                {"IsotopeWindowClickShownAlternating/",
                 {.alternate = true, .shown = true, .paintChanges = true}},
                {"IsotopeWindowClickShownRepaint/", {.shown = true}},
                {"IsotopeWindowRepaint/", {.shown = true, .repaintOnly = true}}};
            for (const auto& [name, how] : modes)
                benchmark::RegisterBenchmark((name + n).c_str(), [&f,
                                                                  how = how](benchmark::State& s) {
                    WindowClickBench(s, f, how);
                })->Unit(unit);
        }
#endif
        benchmark::RegisterBenchmark(("IsotopePattern/" + n).c_str(), [&f](benchmark::State& s) {
            PatternBench(s, f);
        })->Unit(unit);
        benchmark::RegisterBenchmark(("IsotopeConvolve/" + n).c_str(), [&f](benchmark::State& s) {
            ConvolveBench(s, f, false);
        })->Unit(unit);
        auto* full =
            benchmark::RegisterBenchmark(("IsotopeConvolveFullLoop/" + n).c_str(),
                                         [&f](benchmark::State& s) { ConvolveBench(s, f, true); })
                ->Unit(unit);
        // One pass of the 300 kDa full loop takes about a minute.
        if (n == "Large300kDa" || n == "Large1MDa") full->Iterations(1);
#ifdef TESSALINE_HAVE_ISOSPEC
        const bool fineStructure = n != "Large300kDa" && n != "Large1MDa";
        for (const auto& [name, mode] : {std::pair{"IsoSpecBinned/", PeerMode::Binned},
                                         std::pair{"IsoSpecTotalProb/", PeerMode::TotalProb},
                                         std::pair{"IsoSpecThreshold/", PeerMode::Threshold}}) {
            if (mode != PeerMode::Binned && !fineStructure) continue;
            // Its binned mode takes minutes from 300 kDa on, for each setting tried (a run of the
            // table spent over 20 minutes in it at 300 kDa).
            if (n == "Large1MDa" || n == "Large300kDa") continue;
            benchmark::RegisterBenchmark((name + n).c_str(), [&f,
                                                              mode = mode](benchmark::State& s) {
                PeerBench(s, f, mode);
            })->Unit(unit);
        }
#endif
    }
    return true;
}();

}  // namespace
}  // namespace tess
