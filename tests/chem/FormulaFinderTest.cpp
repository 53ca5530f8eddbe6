// Which formula is it? The decomposition against nested loops over every count (the same set),
// the pattern against CentroidPattern, and the ranking against peak lists made from the exact
// pattern with a calibration offset and intensity noise (fixed seeds).
//
// The element data are written here from AME2020 (Wang et al., Chin. Phys. C 45 (2021) 030003)
// and the IUPAC isotopic compositions, independently of the data folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "chem/FormulaFinder.h"
#include "chem/MassDecomposition.h"

namespace tess::chem {
namespace {

// One element as typed in by hand. Table() derives the mass numbers and the monoisotopic mass from
// these figures, so neither is written twice.
struct Raw {
    const char* symbol;
    double weight;
    std::vector<std::pair<double, double>> isotopes;  // mass, abundance %
};

// The order of the rows is the index into every count vector below: H is 0, C is 1, Pt is 13. The
// tests reach it through Index() and Atoms(), so a new row may go anywhere as long as no test
// writes an index by hand.
const std::vector<Raw>& RawTable() {
    static const std::vector<Raw> t = {
        {"H", 1.008, {{1.00782503223, 99.9885}, {2.01410177812, 0.0115}}},
        {"C", 12.011, {{12.0, 98.93}, {13.00335483507, 1.07}}},
        {"N", 14.007, {{14.00307400443, 99.636}, {15.00010889888, 0.364}}},
        {"O", 15.999, {{15.99491461957, 99.757}, {16.99913175650, 0.038}, {17.99915961286, 0.205}}},
        {"F", 18.998, {{18.99840316273, 100}}},
        {"Na", 22.990, {{22.9897692820, 100}}},
        {"Si", 28.085, {{27.97692653465, 92.223}, {28.97649466490, 4.685}, {29.973770136, 3.092}}},
        {"P", 30.974, {{30.97376199842, 100}}},
        {"S",
         32.06,
         {{31.9720711744, 94.99},
          {32.9714589098, 0.75},
          {33.967867004, 4.25},
          {35.96708071, 0.01}}},
        {"Cl", 35.45, {{34.968852682, 75.76}, {36.965902602, 24.24}}},
        {"Br", 79.904, {{78.9183376, 50.69}, {80.9162897, 49.31}}},
        {"Ru",
         101.07,
         {{95.90759025, 5.54},
          {97.9052868, 1.87},
          {98.9059341, 12.76},
          {99.9042143, 12.60},
          {100.9055769, 17.06},
          {101.9043441, 31.55},
          {103.9054275, 18.62}}},
        {"Ir", 192.22, {{190.9605893, 37.3}, {192.9629216, 62.7}}},
        {"Pt",
         195.08,
         {{189.959930, 0.012},
          {191.961039, 0.782},
          {193.962681, 32.86},
          {194.964792, 33.78},
          {195.964952, 25.21},
          {197.967895, 7.356}}},
    };
    return t;
}

// Turns each row into a FinderElement, keeping the order, so position k in the result is row k of
// RawTable(). The weight goes in twice, for the element itself and for its isotope record.
std::vector<FinderElement> Table() {
    std::vector<FinderElement> out;
    for (const Raw& r : RawTable()) {
        FinderElement e;
        e.symbol = r.symbol;
        e.atomicNumber = AtomicNumberOf(r.symbol);
        e.weight = r.weight;
        e.isotopes.symbol = r.symbol;
        e.isotopes.atomicWeight = r.weight;
        // The monoisotopic mass here is that of the most abundant isotope, not the lightest: Ru
        // gets 101.9043441 (31.55 %), not 95.90759025 (5.54 %). Starting at -1 makes the first
        // isotope count whatever its abundance, and on a tie the earlier one stays.
        double best = -1;
        for (const auto& [mass, ab] : r.isotopes) {
            // Rounding the mass gives the mass number, since the mass defects in the table are
            // well below half a unit: 34.968852682 gives 35, 189.959930 gives 190.
            e.isotopes.isotopes.push_back({static_cast<int>(std::lround(mass)), mass, ab});
            if (ab > best) best = ab, e.monoisotopicMass = mass;
        }
        out.push_back(e);
    }
    return out;
}

// Built once and kept for the whole run, so references into it stay valid and every count vector
// in the tests refers to the same order of elements.
const std::vector<FinderElement>& T() {
    static const std::vector<FinderElement> t = Table();
    return t;
}

// An unknown symbol marks the test as failed but does not stop it, and the 0 returned is the index
// of H. Later failures in the same test may only follow from that. FAIL() could not stand here,
// because it needs a function that returns void.
int Index(const std::string& s) {
    for (size_t k = 0; k < T().size(); ++k)
        if (T()[k].symbol == s) return static_cast<int>(k);
    ADD_FAILURE() << s;
    return 0;
}

// One count for each element of the table, zero where the map names none. Counts may be negative:
// {"Cl", -2} describes the loss of two Cl in an ion's delta.
std::vector<int> Atoms(const std::map<std::string, int>& m) {
    std::vector<int> a(T().size(), 0);
    for (const auto& [s, n] : m) a[static_cast<size_t>(Index(s))] += n;
    return a;
}

// The delta is what the ion has beyond the neutral M, as a full count vector, so it can be added
// to M element by element. The braces fill FinderIon by position; a change in the order of its
// fields must be followed here and in the ions spelled out in the tests.
FinderIon Ion(const std::string& label, int charge, const std::map<std::string, int>& delta,
              bool radical = false) {
    return {label, charge, 1, radical, Atoms(delta)};
}

// Expects the counts of the ion itself, with the added H already in them; the charge only corrects
// for electrons and divides. C8H11N4O2 sums to 195.088201, and less one electron mass that is
// 195.087652 at charge 1.
double MonoMz(const std::vector<int>& ion, int charge) {
    double m = 0;
    for (size_t k = 0; k < ion.size(); ++k) m += ion[k] * T()[k].monoisotopicMass;
    return MzOfMass(m, charge);
}

// The measured cluster as an instrument would give it: the exact pattern above 0.3 %, moved by a
// calibration offset, each m/z jittered and each intensity given relative and absolute noise.
PeakList Measure(const std::vector<int>& ion, int charge, double offsetPpm, double noise,
                 std::mt19937& rng) {
    // The peaks come from the same pattern code the finder uses, which
    // ThePatternIsCentroidPatterns checks against CentroidPattern separately.
    PatternCache cache(T());
    std::normal_distribution<double> jitter(0, 0.5), rel(0, noise), abs(0, 0.5);
    PeakList out;
    for (const Peak& p : cache.Pattern(ion, charge)) {
        // The cut looks at the exact intensity, before any noise and before any draw, so which
        // peaks are kept does not depend on the seed.
        if (p.intensity < 0.3) continue;
        // The offset is shared by the whole cluster, while the jitter is drawn anew for each peak.
        // With an offset of 1 and a jitter of 0.5, a peak at 195.0877 moves by 1.5 ppm, about
        // 0.0003.
        const double mz = p.mz * (1 + (offsetPpm + jitter(rng)) * 1e-6);
        // The floor keeps weak peaks positive: an exact 0.3 with an absolute error of -0.5 would
        // otherwise come out near -0.2.
        const double i = std::max(0.05, p.intensity * (1 + rel(rng)) + abs(rng));
        // The factor takes the intensities off the percent scale, a base peak of 100 becoming
        // 123450, so the code under test has to do its own scaling.
        out.push_back({mz, i * 1234.5});
    }
    return out;
}

// Unlike Atoms(), this gives a short list with only the named elements, in the order written. What
// is not listed takes no part in the search.
std::vector<std::pair<int, CountRange>> Ranges(
    const std::vector<std::pair<std::string, CountRange>>& r) {
    std::vector<std::pair<int, CountRange>> out;
    for (const auto& [s, range] : r) out.push_back({Index(s), range});
    return out;
}

// ---------------------------------------------------------------------------------------------

TEST(MassDecomposition, TheSameSetAsNestedLoopsOverEveryCount) {
    struct Case {
        const char* name;
        std::vector<double> masses;
        std::vector<CountRange> ranges;
        double centre, halfWidth;
    };
    // Takes the masses from the shared table, so the cases below use the same most abundant
    // isotopes as the finder tests.
    const auto m = [](const char* s) {
        return T()[static_cast<size_t>(Index(s))].monoisotopicMass;
    };
    // The cases cover different shapes of problem: lower bounds above zero, a count fixed at {1,
    // 1}, and masses of whole fragments. In "nothing there" the heaviest combination, C10H10, is
    // only about 130.08, far below 500, so both sets must be empty. In "one mass" 50 x 12 hits 600
    // exactly, inside a window of a millionth either way.
    const std::vector<Case> cases = {
        {"CHNO near caffeine",
         {m("C"), m("H"), m("N"), m("O")},
         {{0, 20}, {0, 30}, {0, 6}, {0, 6}},
         194.080376,
         0.01},
        {"CHNOS wide",
         {m("C"), m("H"), m("N"), m("O"), m("S")},
         {{0, 30}, {0, 50}, {0, 5}, {0, 8}, {0, 2}},
         400.12,
         0.05},
        {"lower bounds and a heavy atom",
         {m("C"), m("H"), m("Cl"), m("Br"), m("O")},
         {{2, 15}, {1, 20}, {1, 4}, {0, 2}, {0, 3}},
         300.0,
         0.2},
        {"fragment masses",
         {18.0105646837, 41.0265491, 156.0687483, 101.9043441, 34.968852682},
         {{0, 4}, {0, 3}, {0, 3}, {1, 1}, {0, 2}},
         569.0,
         0.3},
        {"nothing there", {m("C"), m("H")}, {{0, 10}, {0, 10}}, 500.0, 0.01},
        {"one mass", {m("C")}, {{0, 100}}, 600.0, 1e-6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::set<std::vector<int>> fast, slow;
        const MassDecomposer d(c.masses, c.ranges);
        // The callback copies each span into a set, and the insertion must succeed, so a count
        // vector reported twice fails here even though the sets would still be equal.
        const long long n = d.Decompose(
            c.centre - c.halfWidth, c.centre + c.halfWidth,
            [&](std::span<const int> v) { EXPECT_TRUE(fast.emplace(v.begin(), v.end()).second); });
        // The plain loops get the same masses, ranges and window, and their set is the expected
        // answer.
        DecomposeByLoops(c.masses, c.ranges, c.centre - c.halfWidth, c.centre + c.halfWidth,
                         [&](std::span<const int> v) { slow.emplace(v.begin(), v.end()); });
        EXPECT_EQ(fast, slow);
        // The returned number must be that of the solutions, not merely match the calls made.
        EXPECT_EQ(n, static_cast<long long>(slow.size()));
    }
}

// One decomposer serves all sixty windows, so this also shows that a search leaves nothing behind
// that changes the next one. The heaviest combination weighs about 372, so centres up to 300 stay
// within reach of the ranges.
TEST(MassDecomposition, RandomWindowsAgreeWithTheLoops) {
    std::mt19937 rng(36);
    const std::vector<double> masses = {12.0,           1.00782503223, 14.00307400443,
                                        15.99491461957, 31.9720711744, 34.968852682};
    const std::vector<CountRange> ranges = {{0, 12}, {0, 20}, {0, 3}, {0, 4}, {0, 1}, {0, 2}};
    const MassDecomposer d(masses, ranges);
    std::uniform_real_distribution<double> centre(20, 300), width(1e-4, 0.1);
    for (int trial = 0; trial < 60; ++trial) {
        // The centre is drawn before the width, as declarators are evaluated in order. Swapping
        // them would give other windows for the same seed.
        const double c = centre(rng), w = width(rng);
        SCOPED_TRACE(c);
        std::set<std::vector<int>> fast, slow;
        d.Decompose(c - w, c + w,
                    [&](std::span<const int> v) { fast.emplace(v.begin(), v.end()); });
        DecomposeByLoops(masses, ranges, c - w, c + w,
                         [&](std::span<const int> v) { slow.emplace(v.begin(), v.end()); });
        EXPECT_EQ(fast, slow);
    }
}

// In turn: no masses at all, more ranges than masses, a mass of zero, and a lower bound above the
// upper one. Each is refused by the constructor, before any search can start.
TEST(MassDecomposition, RefusesWhatIsNoAlphabet) {
    EXPECT_THROW(MassDecomposer({}, {}), std::invalid_argument);
    EXPECT_THROW(MassDecomposer({12.0}, {{0, 1}, {0, 1}}), std::invalid_argument);
    EXPECT_THROW(MassDecomposer({0.0}, {{0, 1}}), std::invalid_argument);
    EXPECT_THROW(MassDecomposer({12.0}, {{3, 1}}), std::invalid_argument);
}

TEST(FormulaFinder, ThePatternIsCentroidPatterns) {
    PatternCache cache(T());
    for (const auto& f : std::vector<std::map<std::string, int>>{
             {{"C", 22}, {"H", 31}, {"N", 6}, {"O", 4}, {"S", 1}},
             {{"C", 30}, {"H", 24}, {"N", 6}, {"Ru", 1}},
             {{"C", 8}, {"H", 4}, {"Br", 3}, {"Cl", 2}, {"Si", 1}}}) {
        const std::vector<int> a = Atoms(f);
        std::vector<Constituent> ion;
        // Only elements that are present go into the reference ion; the cache takes the full
        // vector with its zeros.
        for (size_t k = 0; k < a.size(); ++k)
            if (a[k]) ion.push_back({T()[k].isotopes, a[k]});
        const std::vector<CentroidBin> ref = CentroidPattern(ion, 1, 0.01);
        const PeakList got = cache.Pattern(a, 1);
        // Bins at charge 1 lie about one unit apart, so within 0.3 a peak can belong to one bin
        // only. The count is needed because a bin without a partner would skip both comparisons
        // unnoticed. Extra peaks in the cached pattern are allowed.
        size_t matched = 0;
        for (const CentroidBin& b : ref)
            for (const Peak& p : got)
                if (std::fabs(p.mz - b.mz) < 0.3) {
                    EXPECT_NEAR(p.mz, b.mz, 1e-7);
                    EXPECT_NEAR(p.intensity, b.intensity, 1e-6);
                    ++matched;
                }
        EXPECT_EQ(matched, ref.size());
    }
}

TEST(FormulaFinder, RdbeAndTheFilters) {
    // C - H/2 + N/2 + 1, with O and S adding nothing: C6H6 gives 6 - 3 + 1 = 4, the second formula
    // 22 - 15 + 3 + 1 = 11, and C2H5NO2 gives 2 - 2.5 + 0.5 + 1 = 1, N counting as trivalent.
    EXPECT_DOUBLE_EQ(Rdbe(T(), Atoms({{"C", 6}, {"H", 6}})), 4);
    EXPECT_DOUBLE_EQ(Rdbe(T(), Atoms({{"C", 22}, {"H", 30}, {"N", 6}, {"O", 4}, {"S", 1}})), 11);
    EXPECT_DOUBLE_EQ(Rdbe(T(), Atoms({{"C", 2}, {"H", 5}, {"N", 1}, {"O", 2}})), 1);
}

// The common request for organic [M + H]+ ions. With an empty peak list it searches by mz alone;
// with peaks, mz is ignored and no target is set, which is why callers then pass 0.
FindRequest Organic(double mz, const PeakList& peaks) {
    FindRequest q;
    q.table = T();
    q.elements = Ranges({{"C", {0, 40}},
                         {"H", {0, 80}},
                         {"N", {0, 10}},
                         {"O", {0, 10}},
                         {"S", {0, 2}},
                         {"P", {0, 1}},
                         {"F", {0, 3}},
                         {"Cl", {0, 2}}});
    q.ions = {Ion("[M + H]+", 1, {{"H", 1}})};
    if (peaks.empty()) q.targets = {mz};
    q.peaks = peaks;
    q.ppm = 5;
    // The lower RDBE limit of -0.5 is what a saturated molecule with one H more gives: CH5 is 1 -
    // 2.5 + 1 = -0.5.
    q.filters = {.rdbe = true,
                 .rdbeMin = -0.5,
                 .rdbeMax = 40,
                 .electrons = true,
                 .nitrogenRule = false,
                 .senior = true,
                 .ratios = true};
    q.top = 50;
    return q;
}

// Sildenafil, C22H30N6O4S, as [M+H]+, and the near-isobaric C25H26N6O4.
TEST(FormulaFinder, SulfurSignatureRanksTheRightFormulaFirst) {
    std::mt19937 rng(7);
    // The ion, with 31 H; the finder reports the neutral M, hence the C22H30 expected below.
    const std::vector<int> ion = Atoms({{"C", 22}, {"H", 31}, {"N", 6}, {"O", 4}, {"S", 1}});
    const PeakList measured = Measure(ion, 1, 1.0, 0.03, rng);

    const FindResult byMass = FindFormulas(Organic(MonoMz(ion, 1), {}));
    EXPECT_GE(byMass.passed, 5);  // mass alone cannot tell

    const FindResult r = FindFormulas(Organic(0, measured));
    ASSERT_FALSE(r.candidates.empty());
    EXPECT_EQ(r.candidates[0].formula, "C22H30N6O4S");
    EXPECT_GT(r.candidates[0].score, 0.5);
    // C3 and H4S differ by 0.0034, about 7 ppm at m/z 475, so the rival may drop out of the 5 ppm
    // window altogether. It is only checked if it is listed.
    for (const FoundCandidate& c : r.candidates)
        if (c.formula == "C25H26N6O4") {
            EXPECT_LT(c.score, 0.05);
        }

    // match's score on its own: the wrong formula clearly below.
    PatternCache cache(T());
    // C25H26N6O4 with the added H, since MatchPeaks compares ion patterns and knows nothing of the
    // [M + H]+ step.
    const std::vector<int> wrong = Atoms({{"C", 25}, {"H", 27}, {"N", 6}, {"O", 4}});
    const MatchReport right = MatchPeaks({"right", 1, cache.Pattern(ion, 1)}, measured);
    const MatchReport other = MatchPeaks({"wrong", 1, cache.Pattern(wrong, 1)}, measured);
    EXPECT_TRUE(right.matches) << right.sentence;
    EXPECT_FALSE(other.matches) << other.sentence;
    EXPECT_LT(other.score, right.score / 10);
    // The pattern part is checked by itself, so the rival must fail on its isotope peaks and not
    // just on the mass error.
    EXPECT_LT(other.pattern.probability, 0.05);
}

TEST(FormulaFinder, CoordinationCompoundsFromFragments) {
    // Here m is the expected neutral M, counter-ions included, and text is how the finder should
    // write it as fragments.
    struct Case {
        const char* name;
        std::vector<FinderFragment> fragments;
        FinderIon ion;
        std::vector<int> m;
        const char* text;
    };
    const std::vector<int> bpy = Atoms({{"C", 10}, {"H", 8}, {"N", 2}});
    const std::vector<int> ppy = Atoms({{"C", 11}, {"H", 8}, {"N", 1}});
    const std::vector<int> mecn = Atoms({{"C", 2}, {"H", 3}, {"N", 1}});
    const std::vector<int> pf6 = Atoms({{"P", 1}, {"F", 6}});
    const std::vector<int> cl = Atoms({{"Cl", 1}});
    // Adds up fragments times their numbers, so the expected counts come from the same vectors as
    // the fragments searched.
    auto sum = [](std::vector<std::pair<int, std::vector<int>>> parts) {
        std::vector<int> a(T().size(), 0);
        for (const auto& [n, p] : parts)
            for (size_t k = 0; k < a.size(); ++k) a[k] += n * p[k];
        return a;
    };
    const std::vector<Case> cases = {
        {"[Ru(bpy)3]Cl2 as [M-2Cl]2+",
         {{"Ru", Atoms({{"Ru", 1}}), {1, 1}},
          {"bpy", bpy, {0, 3}},
          {"MeCN", mecn, {0, 2}},
          {"Cl", cl, {0, 2}},
          {"PF6", pf6, {0, 2}}},
         {"[M − 2Cl]2+", 2, 1, false, Atoms({{"Cl", -2}})},
         sum({{1, Atoms({{"Ru", 1}})}, {3, bpy}, {2, cl}}),
         "Ru + 3 bpy + 2 Cl"},
        {"[Ir(ppy)2(bpy)]PF6 as [M-PF6]+",
         {{"Ir", Atoms({{"Ir", 1}}), {1, 1}},
          {"ppy", ppy, {0, 3}},
          {"bpy", bpy, {0, 2}},
          {"MeCN", mecn, {0, 2}},
          {"Cl", cl, {0, 2}},
          {"PF6", pf6, {0, 2}}},
         {"[M − PF6]+", 1, 1, false, Atoms({{"P", -1}, {"F", -6}})},
         sum({{1, Atoms({{"Ir", 1}})}, {2, ppy}, {1, bpy}, {1, pf6}}),
         "Ir + 2 ppy + bpy + PF6"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<int> ion = c.m;
        // The peaks come from the ion, not from M: with a delta of -2 Cl, C30H24Cl2N6Ru is
        // measured as C30H24N6Ru. The finder has to put the two Cl back.
        for (size_t k = 0; k < ion.size(); ++k) ion[k] += c.ion.delta[k];
        std::mt19937 rng(11);
        FindRequest q;
        q.table = T();
        q.fragments = c.fragments;
        // The second ion is a decoy. The right answer must also name the right ion, index 0, which
        // is checked below.
        q.ions = {c.ion, Ion("[M]+", 1, {})};
        q.peaks = Measure(ion, c.ion.charge, -2.0, 0.04, rng);
        q.ppm = 5;
        const FindResult r = FindFormulas(q);
        ASSERT_FALSE(r.candidates.empty());
        EXPECT_EQ(r.candidates[0].atoms, c.m);
        // Fragments appear in the order of the request, and a count of one is left out: "bpy", not
        // "1 bpy".
        EXPECT_EQ(r.candidates[0].fragments, c.text);
        EXPECT_EQ(r.candidates[0].ion, 0u);
        EXPECT_GT(r.candidates[0].score, 0.3);
    }
}

TEST(FormulaFinder, NothingFoundAndOnePeak) {
    // No CH formula near m/z 500.5 within 1 ppm.
    FindRequest q;
    q.table = T();
    // The largest ion these ranges allow, C10H11, lies near m/z 131.09, so 500.5 is out of reach
    // whatever the tolerance in ppm.
    q.elements = Ranges({{"C", {0, 10}}, {"H", {0, 10}}});
    q.ions = {Ion("[M + H]+", 1, {{"H", 1}})};
    q.targets = {500.5};
    q.ppm = 1;
    const FindResult none = FindFormulas(q);
    EXPECT_TRUE(none.candidates.empty());
    EXPECT_EQ(none.inTolerance, 0);

    // One measured peak: the pattern part can only say that the M+1 was not seen; caffeine + H
    // (C8H11N4O2, M+1 about 10 %, below the count threshold) still comes first by mass.
    const std::vector<int> caffeine = Atoms({{"C", 8}, {"H", 11}, {"N", 4}, {"O", 2}});
    FindRequest one = Organic(0, {{MonoMz(caffeine, 1) * (1 + 0.3e-6), 5000}});
    // Replaces the wider element list of Organic(); its filters and the 5 ppm tolerance stay.
    one.elements = Ranges({{"C", {0, 12}}, {"H", {0, 20}}, {"N", {0, 6}}, {"O", {0, 4}}});
    const FindResult r = FindFormulas(one);
    ASSERT_FALSE(r.candidates.empty());
    EXPECT_EQ(r.candidates[0].formula, "C8H10N4O2");
    EXPECT_TRUE(r.candidates[0].hasPattern);
}

TEST(FormulaFinder, FoundAnalysisPicksTheSolvate) {
    // C8H10N4O2 (caffeine) as the hydrate C8H10N4O2·H2O: C 45.28, H 5.70, N 26.40.
    FindRequest q = Organic(MonoMz(Atoms({{"C", 8}, {"H", 11}, {"N", 4}, {"O", 2}}), 1), {});
    q.elements = Ranges({{"C", {0, 12}}, {"H", {0, 20}}, {"N", {0, 6}}, {"O", {0, 4}}});
    // Percentages by average atomic weight: with the water the formula weighs 212.209, and C is
    // 96.088 / 212.209 = 45.28 %. Without it C would be 96.088 / 194.194 = 49.48 %, so the
    // analysis clearly favours the hydrate.
    q.found = {{Index("C"), 45.28}, {Index("H"), 5.70}, {Index("N"), 26.40}};
    q.solvents = {{"H2O", Atoms({{"H", 2}, {"O", 1}})}};
    const FindResult r = FindFormulas(q);
    ASSERT_FALSE(r.candidates.empty());
    // The formula stays that of the compound alone; the water is reported only in the solvate
    // text.
    EXPECT_EQ(r.candidates[0].formula, "C8H10N4O2");
    EXPECT_EQ(r.candidates[0].solvate, "\u00b7H2O");
    EXPECT_TRUE(r.candidates[0].hasAnalysis);
    EXPECT_GT(r.candidates[0].analysis.probability, 0.5);
}

// Twenty compounds measured with an offset of up to 3 ppm, 0.5 ppm jitter and 3 % + 0.5 % of
// the base intensity noise (fixed seeds), searched over C, H, N, O, S, P, F, Cl, Br, Si (and the
// metal): the right formula first in about nine cases of ten, in the top five nearly always.
TEST(FormulaFinder, RealCompoundsRankRight) {
    // The peaks are made from m plus the ion's delta. For the three metal complexes M is already
    // the cation, so their delta is empty.
    struct Compound {
        const char* name;
        std::map<std::string, int> m;
        FinderIon ion;
    };
    const FinderIon h = Ion("[M + H]+", 1, {{"H", 1}});
    const FinderIon na = Ion("[M + Na]+", 1, {{"Na", 1}});
    const std::vector<Compound> compounds = {
        {"caffeine", {{"C", 8}, {"H", 10}, {"N", 4}, {"O", 2}}, h},
        {"sildenafil", {{"C", 22}, {"H", 30}, {"N", 6}, {"O", 4}, {"S", 1}}, h},
        {"reserpine", {{"C", 33}, {"H", 40}, {"N", 2}, {"O", 9}}, h},
        {"diclofenac", {{"C", 14}, {"H", 11}, {"Cl", 2}, {"N", 1}, {"O", 2}}, h},
        {"fluoxetine", {{"C", 17}, {"H", 18}, {"F", 3}, {"N", 1}, {"O", 1}}, h},
        {"omeprazole", {{"C", 17}, {"H", 19}, {"N", 3}, {"O", 3}, {"S", 1}}, h},
        {"glucose", {{"C", 6}, {"H", 12}, {"O", 6}}, na},
        {"cholesterol", {{"C", 27}, {"H", 46}, {"O", 1}}, na},
        {"clopidogrel", {{"C", 16}, {"H", 16}, {"Cl", 1}, {"N", 1}, {"O", 2}, {"S", 1}}, h},
        {"atorvastatin", {{"C", 33}, {"H", 35}, {"F", 1}, {"N", 2}, {"O", 5}}, h},
        {"triphenylphosphine oxide", {{"C", 18}, {"H", 15}, {"O", 1}, {"P", 1}}, h},
        {"bromazepam", {{"C", 14}, {"H", 10}, {"Br", 1}, {"N", 5}, {"O", 1}}, h},
        {"ciprofloxacin", {{"C", 17}, {"H", 18}, {"F", 1}, {"N", 3}, {"O", 3}}, h},
        {"tamoxifen", {{"C", 26}, {"H", 29}, {"N", 1}, {"O", 1}}, h},
        {"penicillin G", {{"C", 16}, {"H", 18}, {"N", 2}, {"O", 4}, {"S", 1}}, h},
        {"chloramphenicol", {{"C", 11}, {"H", 12}, {"Cl", 2}, {"N", 2}, {"O", 5}}, na},
        {"TBDMS-benzyl alcohol", {{"C", 13}, {"H", 22}, {"O", 1}, {"Si", 1}}, na},
        {"[Ru(bpy)3]2+ (M = C30H24N6Ru)",
         {{"C", 30}, {"H", 24}, {"N", 6}, {"Ru", 1}},
         {"[M]2+", 2, 1, false, Atoms({})}},
        {"[Ir(ppy)2(bpy)]+ (M = C32H24IrN4)",
         {{"C", 32}, {"H", 24}, {"N", 4}, {"Ir", 1}},
         {"[M]+", 1, 1, false, Atoms({})}},
        {"cisplatin-like [Pt(bpy)Cl]+ (M)",
         {{"C", 10}, {"H", 8}, {"Cl", 1}, {"N", 2}, {"Pt", 1}},
         {"[M]+", 1, 1, false, Atoms({})}},
    };
    // The counts are nested: a first place also adds to top3 and top5.
    int first = 0, top3 = 0, top5 = 0, total = 0, crowded = 0;
    for (const Compound& c : compounds)
        for (unsigned seed : {1u}) {
            // total is the number of runs so far, so the seeds go 1000, 1001 and so on, and each
            // compound has its own noise. Inserting a compound in the middle changes the noise of
            // all that follow it.
            std::mt19937 rng(seed * 1000 + static_cast<unsigned>(total));
            std::uniform_real_distribution<double> offset(-3, 3);
            const std::vector<int> m = Atoms(c.m);
            std::vector<int> ion = m;
            for (size_t k = 0; k < ion.size(); ++k) ion[k] += c.ion.delta[k];
            const bool metal = c.m.count("Ru") || c.m.count("Ir") || c.m.count("Pt");
            FindRequest q;
            q.table = T();
            // Na is not searched, although some compounds are measured as [M + Na]+; it enters
            // through the ion's delta alone.
            q.elements = Ranges({{"C", {0, 40}},
                                 {"H", {0, 80}},
                                 {"N", {0, 8}},
                                 {"O", {0, 10}},
                                 {"S", {0, 2}},
                                 {"P", {0, 1}},
                                 {"F", {0, 4}},
                                 {"Cl", {0, 3}},
                                 {"Br", {0, 2}},
                                 {"Si", {0, 1}}});
            // Only the compound's own metal is offered, and with a lower bound of 0, so metal-free
            // formulas still compete.
            if (metal)
                q.elements.push_back({Index(c.m.count("Ru")   ? "Ru"
                                            : c.m.count("Ir") ? "Ir"
                                                              : "Pt"),
                                      {0, 1}});
            q.ions = {c.ion};
            q.peaks = Measure(ion, c.ion.charge, offset(rng), 0.03, rng);
            q.ppm = 5;
            // For the metal complexes the electron, Senior and ratio filters are off, leaving the
            // RDBE range as the only filter switched on.
            q.filters = {.rdbe = true,
                         .rdbeMin = -0.5,
                         .rdbeMax = 40,
                         .electrons = !metal,
                         .nitrogenRule = false,
                         .senior = !metal,
                         .ratios = !metal};
            // A long list, so that the right formula can be found at a low rank too.
            q.top = 1000;
            const FindResult r = FindFormulas(q);
            ++total;
            if (r.passed >= 5) ++crowded;
            size_t rank = r.candidates.size();
            for (size_t i = 0; i < r.candidates.size(); ++i)
                if (r.candidates[i].atoms == m) rank = std::min(rank, i);
            if (rank == 0) ++first;
            if (rank < 3) ++top3;
            if (rank < 5) ++top5;
        }
    // Where a wrong formula comes first it differs by F or P for C, H, O (monoisotopic elements
    // whose patterns lie within the noise of the right one's) and lies closer in mass by chance.
    EXPECT_GE(first, 17) << first << " of " << total;
    // These limits are plain numbers for twenty runs. More compounds or seeds need new ones,
    // whereas the crowded check scales with total.
    EXPECT_GE(top3, 18) << top3 << " of " << total;
    EXPECT_GE(top5, 19) << top5 << " of " << total;
    EXPECT_GE(crowded, total / 2);  // mass alone leaves five or more for most of them
}

}  // namespace
}  // namespace tess::chem
