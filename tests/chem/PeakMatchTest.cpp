// Measured against calculated. The calculated clusters and the measured lists come from
// tools/peaklist_reference.py, which computes the exact bin centroids in rational arithmetic from
// the AME2020 masses and IUPAC abundances, and makes the measured lists from them with a
// calibration offset (+1.5 ppm for [Ru(bpy)3]2+, -2 ppm for [Pt(bpy)Cl]+), a +-0.8 ppm jitter
// and +-4 % intensity noise.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "chem/PeakMatch.h"

namespace tess::chem {
namespace {

// Two numeric columns, header and comment lines skipped: the fixtures' own plain shape.
PeakList Load(const std::string& name) {
    std::ifstream in(std::string(TESSALINE_FIXTURES_DIR) + "/peaks/" + name);
    EXPECT_TRUE(in.good()) << name;
    PeakList out;
    for (std::string line; std::getline(in, line);) {
        std::istringstream f(line);
        Peak p;
        if (f >> p.mz >> p.intensity) out.push_back(p);
    }
    return out;
}

CalculatedPattern Calc(const std::string& name, int charge, const std::string& file) {
    return {name, charge, Load(file)};
}

const CalculatedPattern& Ru2() {
    static const CalculatedPattern p = Calc("[Ru(bpy)3]2+", 2, "calc_Ru_bpy3_2plus.tsv");
    return p;
}

TEST(PeakMatch, TheMeasuredClusterMatchesItsOwnIon) {
    struct Case {
        CalculatedPattern calc;
        const char* measured;
        double offset;
    };
    const std::vector<Case> cases = {
        {Ru2(), "ru_tab_mz_I.txt", 1.5},
        {Calc("[Pt(bpy)Cl]+", 1, "calc_Pt_bpyCl_1plus.tsv"), "pt_tab.txt", -2.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.calc.name);
        const MatchReport r = MatchPeaks(c.calc, Load(c.measured));
        EXPECT_GE(r.score, 0.98);
        EXPECT_TRUE(r.matches);
        EXPECT_GT(r.counted, 3);
        EXPECT_EQ(r.countedMatched, r.counted);
        for (const PeakPair& p : r.pairs) {
            if (!p.counted) continue;
            EXPECT_TRUE(p.matched) << p.mzCalculated;
            EXPECT_LE(std::fabs(p.ppm), 10) << p.mzCalculated;
            // Without the offset only the jitter and the list's 4 or 5 digits remain.
            EXPECT_LE(std::fabs(p.ppmCorrected), 1.5) << p.mzCalculated;
        }
        EXPECT_NEAR(r.offsetPpm, c.offset, 0.5);
        EXPECT_TRUE(r.extra.empty());
        EXPECT_TRUE(r.outside.empty());
        EXPECT_TRUE(r.sentence.starts_with("Measured pattern matches " + c.calc.name + ": score "))
            << r.sentence;
        EXPECT_NE(r.sentence.find("(mean offset " + SignedPpmText(r.offsetPpm) + ")."),
                  std::string::npos)
            << r.sentence;
    }
}

TEST(PeakMatch, TheSentenceOfAGoodMatch) {
    const MatchReport r = MatchPeaks(Ru2(), Load("ru_tab_mz_I.txt"));
    // 10 calculated bins reach 5 % of the base; the largest error is below 3 ppm.
    EXPECT_EQ(r.counted, 10);
    char score[16];
    std::snprintf(score, sizeof score, "%.3f", r.score);
    EXPECT_EQ(r.sentence, "Measured pattern matches [Ru(bpy)3]2+: score " + std::string(score) +
                              ", 10 of 10 peaks within " +
                              std::to_string(static_cast<int>(std::ceil(r.maxAbsPpm))) +
                              " ppm (mean offset " + SignedPpmText(r.offsetPpm) + ").");
    EXPECT_LE(r.maxAbsPpm, 3);
}

TEST(PeakMatch, AnotherMetalOrChargeScoresClearlyLower) {
    const PeakList ru = Load("ru_tab_mz_I.txt");
    const PeakList pt = Load("pt_tab.txt");
    struct Case {
        CalculatedPattern calc;
        const PeakList* measured;
    };
    const std::vector<Case> cases = {
        {Calc("[Os(bpy)3]2+", 2, "calc_Os_bpy3_2plus.tsv"), &ru},
        {Calc("[Ru(bpy)3]+", 1, "calc_Ru_bpy3_1plus.tsv"), &ru},
        {Calc("[Pd(bpy)Cl]+", 1, "calc_Pd_bpyCl_1plus.tsv"), &pt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.calc.name);
        const MatchReport r = MatchPeaks(c.calc, *c.measured);
        EXPECT_LT(r.score, 0.5);
        EXPECT_FALSE(r.matches);
        EXPECT_TRUE(r.sentence.starts_with("Measured pattern does not match " + c.calc.name))
            << r.sentence;
        EXPECT_NE(r.sentence.find("found within 10 ppm."), std::string::npos) << r.sentence;
    }
}

// The same charge state at the same nominal masses but with the Ru cluster moved by +0.25: the
// chemist's list belongs to something else in the same range.
TEST(PeakMatch, ShiftedByAQuarterUnitNothingMatchesAndTheExtraPeaksAreNamed) {
    PeakList moved = Load("ru_tab_mz_I.txt");
    for (Peak& p : moved) p.mz += 0.25;
    const MatchReport r = MatchPeaks(Ru2(), moved);
    EXPECT_EQ(r.score, 0);
    EXPECT_EQ(r.countedMatched, 0);
    EXPECT_NE(r.sentence.find("Missing: m/z 285.0552 (100 %)"), std::string::npos) << r.sentence;
    EXPECT_NE(r.sentence.find("Extra peaks in the pattern's range (another species, or another "
                              "charge?): m/z "),
              std::string::npos)
        << r.sentence;
}

TEST(PeakMatch, AnotherSpeciesBesideItIsReportedAsPeaksOutsideThePattern) {
    const PeakList both = Load("ru_with_MminusCl.txt");
    const MatchReport r2 = MatchPeaks(Ru2(), both);
    EXPECT_TRUE(r2.matches) << r2.sentence;
    EXPECT_GE(r2.score, 0.98);
    ASSERT_FALSE(r2.outside.empty());
    for (const Peak& p : r2.outside) {
        EXPECT_GT(p.mz, 600);
        EXPECT_LT(p.mz, 612);
    }
    EXPECT_NE(r2.sentence.find(" Outside the pattern's range (another species?): m/z 602.08 to "
                               "609.08 (8 peaks, the strongest 605.07"),
              std::string::npos)
        << r2.sentence;

    // The other way round: [M-Cl]+ is found, and the 2+ ion is the extra species.
    const MatchReport r1 = MatchPeaks(Calc("[M-Cl]+", 1, "calc_Ru_bpy3Cl_1plus.tsv"), both);
    EXPECT_TRUE(r1.matches) << r1.sentence;
    ASSERT_FALSE(r1.outside.empty());
    EXPECT_LT(r1.outside.back().mz, 290);
}

TEST(PeakMatch, ExtraPeaksInsideTheWindowLowerTheScore) {
    // A 1+ species interleaved with the 2+ cluster, a quarter unit off every calculated peak.
    PeakList mixed = Load("ru_tab_mz_I.txt");
    const PeakList clean = mixed;
    for (const Peak& p : clean)
        if (p.intensity > 3e5) mixed.push_back({p.mz + 0.25, p.intensity / 2});
    const MatchReport r = MatchPeaks(Ru2(), mixed);
    EXPECT_EQ(r.countedMatched, r.counted);
    EXPECT_LT(r.score, 0.95);
    EXPECT_FALSE(r.matches);
    EXPECT_EQ(r.extra.size(), 6u);
    EXPECT_NE(
        r.sentence.find(
            "Extra peaks in the pattern's range (another species, or another charge?): m/z 283.80"),
        std::string::npos)
        << r.sentence;
}

TEST(PeakMatch, AMissingPeakIsNamed) {
    PeakList holed;
    for (const Peak& p : Load("ru_tab_mz_I.txt"))
        if (std::fabs(p.mz - 284.0553) > 0.01) holed.push_back(p);
    const MatchReport r = MatchPeaks(Ru2(), holed);
    EXPECT_EQ(r.countedMatched, r.counted - 1);
    EXPECT_FALSE(r.matches);
    EXPECT_NE(r.sentence.find("Missing: m/z 284.0553 ("), std::string::npos) << r.sentence;
}

// A worked example by hand: calculated 100 and 50 one unit apart, measured 80 and 40 on them and
// an extra 30 half a unit above the first. cos = (100*80 + 50*40) / (|(100,50,0)| |(80,40,30)|)
// = 10000 / (sqrt(12500) sqrt(8900)).
TEST(PeakMatch, TheCosineIsTakenOverTheUnion) {
    const CalculatedPattern calc{"X+", 1, {{100.0, 100}, {101.0, 50}}};
    const PeakList measured = {{100.0005, 80}, {100.4, 30}, {101.0005, 40}};
    const MatchReport r = MatchPeaks(calc, measured);
    EXPECT_NEAR(r.cosine, 10000 / (std::sqrt(12500.0) * std::sqrt(8900.0)), 1e-12);
    ASSERT_EQ(r.extra.size(), 1u);
    EXPECT_DOUBLE_EQ(r.extra[0].intensity, 37.5);  // 30 of the strongest matched 80
    EXPECT_NEAR(r.pairs[0].ppm, 5.0, 1e-6);
    EXPECT_NEAR(r.pairs[1].ppm, 0.0005 / 101 * 1e6, 1e-6);
    // Weighted by the calculated 100 and 50.
    EXPECT_NEAR(r.offsetPpm, (100 * 5.0 + 50 * (0.0005 / 101 * 1e6)) / 150, 1e-6);
    EXPECT_DOUBLE_EQ(r.pairs[1].intensityCalculated, 50);
    EXPECT_DOUBLE_EQ(r.pairs[1].intensityMeasured, 50);
}

// The same example scored: the mass part with the 2 x 2 covariance inverted directly
// (sigma_cal 5 ppm, sigma 2.5 and 3.54 ppm for the peaks of 100 and 50), the pattern part with the
// least-squares scale of (80, 40, 30) onto (100, 50, 0) and sigma^2 = 1 + (0.05 c)^2; the tails in
// closed form (2 degrees of freedom: exp(-x/2); 4: exp(-x/2)(1 + x/2)). Numbers from a separate
// Python computation.
TEST(PeakMatch, TheScoreByHand) {
    const CalculatedPattern calc{"X+", 1, {{100.0, 100}, {101.0, 50}}};
    const PeakList measured = {{100.0005, 80}, {100.4, 30}, {101.0005, 40}};
    const MatchReport r = MatchPeaks(calc, measured);
    EXPECT_NEAR(r.mass.chi2, 0.8516251908076237, 1e-9);
    EXPECT_EQ(r.mass.dof, 2);
    EXPECT_NEAR(r.mass.probability, 0.6532387505946317, 1e-9);
    EXPECT_NEAR(r.pattern.chi2, 480.3027362701339, 1e-7);
    EXPECT_EQ(r.pattern.dof, 2);
    EXPECT_NEAR(r.pattern.probability / 5.053427011690926e-105, 1, 1e-7);
    EXPECT_NEAR(r.score / 7.974690657552419e-103, 1, 1e-7);
    EXPECT_FALSE(r.matches);

    // Without the unexplained peak the same two peaks fit: the scale is exact and only the mass
    // part remains.
    const MatchReport clean = MatchPeaks(calc, {{100.0005, 80}, {101.0005, 40}});
    EXPECT_NEAR(clean.pattern.chi2, 0, 1e-12);
    // 3 degrees of freedom (2 masses, 2 intensities less the scale): Q = erfc(sqrt(x / 2)) +
    // sqrt(2 x / pi) exp(-x / 2).
    const double x = 0.8516251908076237;
    EXPECT_EQ(clean.pattern.dof, 1);
    EXPECT_NEAR(clean.score,
                std::erfc(std::sqrt(x / 2)) + std::sqrt(2 * x / M_PI) * std::exp(-x / 2), 1e-9);
    EXPECT_TRUE(clean.matches);
}

TEST(PeakMatch, ChiSquareTailAgainstClosedForms) {
    struct Case {
        double chi2, dof, expected;
    };
    const std::vector<Case> cases = {
        {3.841458820694124, 1, 0.05},  // the 5 % point of one degree of freedom
        {6.634896601021214, 1, 0.01},
        {2.0, 1, std::erfc(1.0)},   // erfc(sqrt(x / 2))
        {0.5, 2, std::exp(-0.25)},  // exp(-x / 2)
        {40.0, 2, std::exp(-20.0)},
        {7.0, 4, std::exp(-3.5) * (1 + 3.5)},
        {18.307038053275146, 10, 0.05},
        {0.0, 3, 1.0},
        {5.0, 0, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chi2);
        EXPECT_NEAR(ChiSquareTail(c.chi2, c.dof) / c.expected, 1, 1e-9);
    }
    // Far in the tail the logarithm stays exact: ln(exp(-x/2)) for 2 degrees of freedom.
    EXPECT_NEAR(LogChiSquareTail(20000, 2), -10000, 1e-6);
    EXPECT_NEAR(LogChiSquareTail(3000, 4), -1500 + std::log(1501.0), 1e-6);
}

TEST(PeakMatchProperty, OneForThePatternItselfAndBlindToEitherScale) {
    const CalculatedPattern& calc = Ru2();
    const MatchReport self = MatchPeaks(calc, calc.peaks);
    EXPECT_NEAR(self.score, 1, 1e-12);
    EXPECT_EQ(self.offsetPpm, 0);
    EXPECT_TRUE(self.matches);

    const PeakList measured = Load("ru_tab_mz_I.txt");
    const MatchReport base = MatchPeaks(calc, measured);
    for (double scale : {1e-9, 0.37, 3.0, 1e12}) {
        SCOPED_TRACE(scale);
        PeakList m = measured;
        for (Peak& p : m) p.intensity *= scale;
        CalculatedPattern c = calc;
        for (Peak& p : c.peaks) p.intensity *= scale;
        using Side = std::pair<const CalculatedPattern*, const PeakList*>;
        for (const auto& [cc, mm] : {Side{&calc, &m}, Side{&c, &measured}}) {
            const MatchReport r = MatchPeaks(*cc, *mm);
            EXPECT_NEAR(r.score, base.score, 1e-12);
            EXPECT_NEAR(r.offsetPpm, base.offsetPpm, 1e-9);
            ASSERT_EQ(r.pairs.size(), base.pairs.size());
            for (size_t k = 0; k < r.pairs.size(); ++k)
                EXPECT_NEAR(r.pairs[k].intensityMeasured, base.pairs[k].intensityMeasured, 1e-9);
        }
        // Swapping the roles keeps the cosine where both see the same peaks.
        const MatchReport swapped = MatchPeaks({"", 2, m}, calc.peaks);
        EXPECT_NEAR(swapped.score, base.score, 0.01);
    }

    // A pure calibration shift leaves the score at 1 and the corrected errors at 0.
    PeakList shifted = calc.peaks;
    for (Peak& p : shifted) p.mz *= 1 + 4e-6;
    const MatchReport s = MatchPeaks(calc, shifted);
    EXPECT_NEAR(s.score, 1, 1e-12);
    EXPECT_NEAR(s.offsetPpm, 4, 1e-6);
    for (const PeakPair& p : s.pairs) EXPECT_NEAR(p.ppmCorrected, 0, 1e-6);
}

TEST(PeakMatch, ToleranceInPpmOrMilliDalton) {
    PeakList shifted = Ru2().peaks;
    for (Peak& p : shifted) p.mz *= 1 + 12e-6;  // 3.4 mDa at m/z 285
    struct Case {
        MatchSettings settings;
        bool matches;
        const char* words;
    };
    const std::vector<Case> cases = {
        {{}, false, "0 of 10 peaks found within 10 ppm."},
        {{.tolerance = 15}, true, "10 of 10 peaks within 12 ppm (mean offset +12.0 ppm)."},
        {{.tolerance = 3, .unit = ToleranceUnit::MilliDalton}, false, "found within 3 mDa."},
        {{.tolerance = 5, .unit = ToleranceUnit::MilliDalton}, true, "within 3.5 mDa"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.words);
        const MatchReport r = MatchPeaks(Ru2(), shifted, c.settings);
        EXPECT_EQ(r.matches, c.matches);
        EXPECT_NE(r.sentence.find(c.words), std::string::npos) << r.sentence;
    }
}

TEST(PeakMatch, RankingPutsTheRightIonFirst) {
    const std::vector<CalculatedPattern> candidates = {
        Calc("[Os(bpy)3]2+", 2, "calc_Os_bpy3_2plus.tsv"),
        Calc("[Ru(bpy)3]+", 1, "calc_Ru_bpy3_1plus.tsv"),
        Ru2(),
        Calc("[M-Cl]+", 1, "calc_Ru_bpy3Cl_1plus.tsv"),
    };
    const std::vector<MatchReport> ranked =
        RankCandidates(candidates, Load("ru_with_MminusCl.txt"));
    ASSERT_EQ(ranked.size(), 4u);
    EXPECT_TRUE(ranked[0].name == "[Ru(bpy)3]2+" || ranked[0].name == "[M-Cl]+");
    EXPECT_TRUE(ranked[1].name == "[Ru(bpy)3]2+" || ranked[1].name == "[M-Cl]+");
    EXPECT_GE(ranked[1].score, 0.98);
    EXPECT_LT(ranked[2].score, 0.5);
}

TEST(PeakMatch, InputThatIsNoPatternIsRefused) {
    const PeakList ok = {{285.05, 100}};
    EXPECT_THROW(MatchPeaks({"X", 1, {}}, ok), std::invalid_argument);
    EXPECT_THROW(MatchPeaks({"X", 0, ok}, ok), std::invalid_argument);
    EXPECT_THROW(MatchPeaks({"X", 1, {{285.05, 0}}}, ok), std::invalid_argument);
    EXPECT_THROW(MatchPeaks({"X", 1, ok}, {{285.05, -1}}), std::invalid_argument);
    EXPECT_THROW(MatchPeaks({"X", 1, ok}, {{std::nan(""), 1}}), std::invalid_argument);
    EXPECT_THROW(MatchPeaks({"X", 1, ok}, ok, {.tolerance = 0}), std::invalid_argument);
    // An empty measured list matches nothing, and says so.
    const MatchReport r = MatchPeaks({"X", 1, ok}, {});
    EXPECT_EQ(r.score, 0);
    EXPECT_NE(r.sentence.find("No measured peak lies between m/z"), std::string::npos)
        << r.sentence;
}

}  // namespace
}  // namespace tess::chem
