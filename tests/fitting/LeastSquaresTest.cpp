// The least-squares best fit against tools/verdict_reference.py, which finds the optimum by its own
// method (damped Newton on the gradient in 80-digit arithmetic, every set of lines held at 0 in
// turn): the same Scales from every start, the bound and the flat direction; then the verdict of
// the fitting window judged at the best fit, not where Optimize's walk stopped.
#include <gtest/gtest.h>

#include <cmath>

#include "VerdictSetup.h"
#include "chem/LeastSquares.h"
#include "chem/VerdictText.h"
#include "fitting/Verdict.h"

namespace tess {
namespace {

using namespace fittingtest;

// Turns the texts of a reference case into the numbers the solver takes. Elements keep their
// order, so position k means the same element in weights, in each line's counts and in a found
// value. The reference numbers formula lines from 1, the problem from 0.
chem::FitProblem ProblemOf(const RefCase& c) {
    chem::FitProblem p;
    for (const Element& e : c.elements) p.weights.push_back(std::stold(e.weight));
    for (const RefLine& l : c.lines) {
        chem::FitLine line;
        line.scale = std::stold(l.scale);
        line.fitted = l.selected;
        for (const Element& e : c.elements) {
            // An element the line does not mention gets an explicit 0, so that counts stays as
            // long as weights.
            const auto it = l.counts.find(e.symbol);
            line.counts.push_back(it == l.counts.end() ? 0 : it->second);
        }
        p.lines.push_back(line);
    }
    for (const RefFound& f : c.elementFound) {
        // k ends as the position of the found symbol. The symbol has to be one of the case's
        // elements, since only a match ends the search.
        int k = 0;
        while (c.elements[static_cast<size_t>(k)].symbol != f.where) ++k;
        p.found.push_back({chem::FoundValue::Of::Element, k, std::stold(f.value)});
    }
    // Here f.where is a line number as text: "4" becomes index 3.
    for (const RefFound& f : c.unitFound)
        p.found.push_back(
            {chem::FoundValue::Of::Line, std::stoi(f.where) - 1, std::stold(f.value)});
    return p;
}

TEST(LeastSquares, TheOptimumFromEveryStart) {
    int cases = 0;
    for (const RefCase& c : ReadReference()) {
        // Cases with neither a start nor the flat mark give nothing to compare here and are not
        // counted.
        if (c.starts.empty() && !c.flat) continue;
        ++cases;
        SCOPED_TRACE(c.name);
        const chem::FitProblem p = ProblemOf(c);
        // Along a flat direction no single set of Scales is best, so only the status and the lines
        // involved are compared, not the Scales.
        if (c.flat) {
            const chem::FitResult r = chem::FitScales(p);
            EXPECT_EQ(r.status, chem::FitStatus::Flat);
            EXPECT_EQ(r.involved, (std::vector<int>{3, 4}));  // both isomers
            continue;
        }
        for (const std::vector<std::string>& start : c.starts) {
            std::vector<long double> from;
            std::string where;
            for (const std::string& v : start) {
                from.push_back(std::stold(v));
                where += v + " ";
            }
            SCOPED_TRACE("from " + where);
            const chem::FitResult r = chem::FitScalesFrom(p, from);
            // A failed ASSERT leaves the whole test, so later starts and cases do not run; the
            // checks below index into the result and need a converged one.
            ASSERT_EQ(r.status, chem::FitStatus::Converged) << r.message;
            // The tolerance is absolute near 0 and relative for large Scales: 1e-9 for an expected
            // 0, about 7.1e-9 for an expected 6.13.
            for (const auto& [row, value] : c.optimum) {
                const long double expected = std::stold(value);
                EXPECT_NEAR(static_cast<double>(r.scales[static_cast<size_t>(row - 1)]),
                            static_cast<double>(expected),
                            static_cast<double>(1e-9L * (1 + std::fabs(expected))))
                    << "line " << row;
            }
            // Near the minimum the sum changes only with the square of a Scale error, so it can be
            // held to a tighter bound than the Scales themselves.
            EXPECT_NEAR(static_cast<double>(r.squares),
                        static_cast<double>(std::stold(c.figures.at("optimum_squares"))),
                        static_cast<double>(1e-12L * std::stold(c.figures.at("optimum_squares"))));
            // atBound runs parallel to fittedLines, not to all lines, so j has to be translated to
            // a line number first. Comparing in both directions also catches a line wrongly
            // reported as held.
            for (size_t j = 0; j < r.fittedLines.size(); ++j) {
                const int row = r.fittedLines[j] + 1;
                const bool bound =
                    std::find(c.atBound.begin(), c.atBound.end(), row) != c.atBound.end();
                EXPECT_EQ(r.atBound[j], bound) << "line " << row;
                // A held line has to be exactly 0, not merely close to it.
                if (bound) EXPECT_EQ(r.scales[static_cast<size_t>(row - 1)], 0.0L);
            }
            // Quadratic convergence: a handful of Gauss–Newton steps, never the walk's hundreds.
            EXPECT_LE(r.iterations, 25);
            // Either criterion may end the iteration: the gradient has vanished, or the step has
            // become too small to matter.
            EXPECT_TRUE(r.gradientCosine <= chem::kGradientTolerance ||
                        r.relativeStep <= chem::kResolvedStep);
            RecordProperty(c.name + " from " + where, r.iterations);
        }
    }
    // Without this count the test would pass if the reference held no usable case.
    EXPECT_GE(cases, 6);
}

// Each problem is the same solvable case with one obstacle put in, so the status can be traced to
// that change.
TEST(LeastSquares, WhenThereIsNoOptimum) {
    const RefCase ru = Find(ReadReference(), "opt_ru_water");
    struct Case {
        const char* name;
        chem::FitProblem p;
        chem::FitStatus status;
        const char* message;  // a part of it
    };
    chem::FitProblem zero = ProblemOf(ru);
    zero.found[1].value = 0;
    chem::FitProblem none = ProblemOf(ru);
    // Index 3 is the water, the one line this case fits.
    none.lines[3].fitted = false;
    chem::FitProblem noFound = ProblemOf(ru);
    noFound.found.clear();
    chem::FitProblem fewer = ProblemOf(ru);
    // One found value is left while a second line joins the fit, giving the 1 against 2 of the
    // message.
    fewer.found.resize(1);
    fewer.lines[2].fitted = true;
    // A found element the formula lacks (index -1) alone: the Scale moves nothing it sees.
    chem::FitProblem blind = ProblemOf(ru);
    // The value is not 0 and there is one found value for one fitted line, so neither the zero
    // check nor the count check can answer before the flat one.
    blind.found = {{chem::FoundValue::Of::Element, -1, 5}};
    const std::vector<Case> cases = {
        {"a found value of 0", zero, chem::FitStatus::ZeroFound,
         "A found value of 0 % cannot be fitted: leave the cell empty for not determined."},
        {"nothing fitted", none, chem::FitStatus::NothingToFit, "No line"},
        {"no found value", noFound, chem::FitStatus::NothingToFit, "no found values"},
        {"fewer found values than lines", fewer, chem::FitStatus::Underdetermined,
         "1 found value cannot determine 2 fitted lines."},
        {"a Scale nothing depends on", blind, chem::FitStatus::Flat, "do not depend"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const chem::FitResult r = chem::FitScales(c.p);
        EXPECT_EQ(r.status, c.status);
        EXPECT_NE(r.message.find(c.message), std::string::npos) << r.message;
    }
}

// [Ru(bpy)3]Cl2·nH2O, found C 48.10, H 4.88, N 11.20: Optimize's walk from 6 stops at 6.0273 and
// from 10 at 9.9965, where C is off by 4.19 and the formula fails; the best fit is 6.1323 (standard
// error 0.057) from both, and passes.
TEST(LeastSquares, TheVerdictJudgesTheBestFitNotWhereTheWalkStopped) {
    const RefCase ru = Find(ReadReference(), "opt_ru_water");
    struct Case {
        std::string start;
        std::string walked;  // where Optimize stops
        bool walkPasses;
        std::string line;
    };
    const std::string why =
        " Optimize stops where a step no longer changes a shown percentage; the best fit "
        "minimises the same sum at full precision.";
    // The differences follow from the four-decimal Scales: 6.1323 - 6.0273 = 0.105 and 9.9965 -
    // 6.1323 = 3.8642.
    const std::vector<Case> cases = {
        {"6", "6.0273", true,
         "Optimize stopped at 6.0273; the least-squares best fit is 6.13 \xC2\xB1 0.06 (6.1323): "
         "0.105 higher. Largest |Calcd \xE2\x88\x92 Found|: 0.03 (H) at Optimize's Scale, 0.12 (C) "
         "at the best fit." +
             why},
        {"10", "9.9965", false,
         "Optimize stopped at 9.9965; the least-squares best fit is 6.13 \xC2\xB1 0.06 (6.1323): "
         "3.8642 lower. Largest |Calcd \xE2\x88\x92 Found|: 4.19 (C) at Optimize's Scale, 0.12 (C) "
         "at the best fit." +
             why},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("from " + c.start);
        // A fresh copy for each start; index 3 here is row 4 of the formula table.
        RefCase at = ru;
        at.lines[3].scale = c.start;
        Session s;
        Build(s.ws, at);
        form8::OptimizeClick(s.ws);
        verdict::State state;
        // The stop has to be noted after Optimize and before the report, which compares it with
        // the best fit.
        verdict::NoteOptimized(s.ws, state);
        const std::string walked = s.ws.Form1.StringGrid1.Cell(form1::FormulaCol::Scale, 4);
        EXPECT_EQ(verdict::FixedDecimals(StrToFloat(walked), 4), loc(c.walked));

        verdict::Report rep = verdict::MakeReport(s.ws, state);
        // The table is judged at the Scale still in the formula, so it fails from 10, while the
        // statistics below already belong to the best fit.
        EXPECT_EQ(rep.table.passes, c.walkPasses) << rep.table.summary;
        ASSERT_TRUE(rep.best.found) << rep.best.problem;
        ASSERT_TRUE(rep.statisticsAtBest);
        EXPECT_NEAR(static_cast<double>(rep.best.scales[3]), 6.1322996555071586, 1e-12);
        // The statistics list starts with the fitted line, so the water is entry 0 here but index
        // 3 in best.scales.
        EXPECT_NEAR(static_cast<double>(rep.statistics.lines[0].standardError), 0.057, 0.0005);
        EXPECT_EQ(rep.statistics.lines[0].scale3, loc("6.132"));
        EXPECT_TRUE(rep.offerBestFit);
        EXPECT_EQ(rep.bestFitLine, loc(c.line));
        // The nearest formulas around 6.13 and the sentence for the paper: six waters.
        ASSERT_FALSE(rep.alternatives.list.empty());
        EXPECT_EQ(rep.alternatives.list[0].label, "6 \xC3\x97 water");
        // Calculated for six whole waters, not for 6.1323: three bpy give C30H24N6, and 6 H2O add
        // H12O6.
        EXPECT_EQ(rep.analysis.text,
                  "Anal. Calcd for C30H36Cl2N6O6Ru: C, 48.13; H, 4.85; N, 11.23. "
                  "Found: C, 48.10; H, 4.88; N, 11.20.");

        // Applying the best fit writes it to the formula table, so a new report with the same
        // state passes from both starts and has nothing left to offer. The cell holds 12
        // significant digits of the Scale.
        verdict::ApplyBestFit(s.ws, rep.best);
        rep = verdict::MakeReport(s.ws, state);
        EXPECT_TRUE(rep.table.passes) << rep.table.summary;
        EXPECT_FALSE(rep.offerBestFit);
        EXPECT_EQ(rep.bestFitLine, "");
        EXPECT_EQ(s.ws.Form1.StringGrid1.Cell(form1::FormulaCol::Scale, 4), loc("6.13229965551"));
    }
}

// Two solvents of [Ru(bpy)3](PF6)2·H2O·CH2Cl2: the walk moves water 0.005 (no displayed
// percentage moves in its first step) and leaves the rest to the dichloromethane.
TEST(LeastSquares, TwoLinesTheWalkCannotFit) {
    const RefCase pf6 = Find(ReadReference(), "opt_pf6_two");
    Session s;
    Build(s.ws, pf6);
    form8::OptimizeClick(s.ws);
    verdict::State state;
    verdict::NoteOptimized(s.ws, state);
    const verdict::Report rep = verdict::MakeReport(s.ws, state);
    ASSERT_TRUE(rep.best.found) << rep.best.problem;
    // The reference keys are line numbers, so 4 and 5 match indexes 3 and 4.
    EXPECT_NEAR(static_cast<double>(rep.best.scales[3]), std::stod(pf6.optimum.at(4)), 1e-11);
    EXPECT_NEAR(static_cast<double>(rep.best.scales[4]), std::stod(pf6.optimum.at(5)), 1e-11);
    EXPECT_TRUE(rep.offerBestFit);
    RecordProperty("best fit line", rep.bestFitLine);
    // rfind from position 0 tests for a prefix. With two fitted lines the sentence names each one,
    // unlike the bare number for a single line; only its fixed parts are compared.
    EXPECT_EQ(rep.bestFitLine.rfind("Optimize stopped at water ", 0), 0u) << rep.bestFitLine;
    EXPECT_NE(rep.bestFitLine.find("; the least-squares best fit is water 1."), std::string::npos)
        << rep.bestFitLine;
}

}  // namespace
}  // namespace tess
