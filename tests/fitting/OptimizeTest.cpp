// The least-squares optimiser behind "Optimize".
//
// Numbers: the worked example of the optimiser's description (C 12.011, H 1.008, O 15.999;
// C6H6 x 1, H2O x 0.5 "Selected", 10 % found for the water): trial Scales 0.51 (worse), 0.501,
// 0.492, 0.483, 0.474 (worse), 0.4821, 0.4902 (worse), 0.48291, end near 0.48178 with 9.99997 %.
// The exact optimum 0.1 * 78.114 / (0.9 * 18.015) = 0.48178369876954... is worked by hand.
// The description's step pattern around a minimum at 2.034 (2.01, 2.02, 2.03, 2.04 worse, ...)
// is reproduced with a unit whose found value is its own percentage at 2.034.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "FittingSetup.h"
#include "core/Errors.h"
#include "fitting/Fitting.h"

namespace tess {
namespace {

using namespace fittingtest;

// The worked example after Found_Matching, water "Selected" with its found value.
void WorkedExample(Session& s, const std::string& waterScale, const std::string& waterFound) {
    SetElements(s.ws, ExampleElements());
    SetFormula(s.ws, {{"1", "C6H6", {"6", "6", "0"}}, {waterScale, "H2O", {"0", "2", "1"}}});
    form1::FoundMatching1Click(s.ws);
    s.ws.Form8.StringGrid1.SetCell(form8::UnitCol::Opt, 2, "Selected");
    s.ws.Form8.StringGrid1.SetCell(form8::UnitCol::FirstFound, 2, loc(waterFound));
}

// Runs Optimize and notes the trial Scale of every step as it stood in the formula table.
std::vector<std::string> OptimizeRecording(Session& s, form8::OptimizeLimits limits = {}) {
    std::vector<std::string> trials;
    limits.afterTrial = [&](int row) {
        trials.push_back(s.ws.Form1.StringGrid1.Cell(form1::FormulaCol::Scale, row));
    };
    form8::OptimizeClick(s.ws, limits);
    return trials;
}

double Num(const std::string& text) { return static_cast<double>(StrToFloat(text)); }

class WorkedExampleLocale : public ::testing::TestWithParam<char> {};

TEST_P(WorkedExampleLocale, TrialSequenceAndFit) {
    ScopedDecimalSeparator sep(GetParam());
    Session s;
    WorkedExample(s, "0.5", "10");
    TForm8& f8 = s.ws.Form8;
    f8.StringGrid3.SetCell(form8::DeviationCol::FirstFound, 1,
                           "keep");  // line 1 has no found value: its deviation stays

    const std::vector<std::string> trials = OptimizeRecording(s);

    const std::vector<std::string> expected = {"0.51",  "0.501",  "0.492",  "0.483",
                                               "0.474", "0.4821", "0.4902", "0.48291"};
    ASSERT_GT(trials.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(trials[i], loc(expected[i])) << i;

    const double scale = Num(s.ws.Form1.StringGrid1.Cell(form1::FormulaCol::Scale, 2));
    EXPECT_NEAR(scale, 0.48178, 1e-5);
    EXPECT_EQ(s.ws.Form1.StringGrid1.Cell(form1::FormulaCol::Scale, form1::kFirstLine), "1");
    // The final refresh shows the fitted Scale and its percentage.
    EXPECT_EQ(f8.StringGrid1.Cell(form8::UnitCol::Scale, 2),
              s.ws.Form1.StringGrid1.Cell(form1::FormulaCol::Scale, 2));
    const double calcd = Num(f8.StringGrid1.Cell(form8::UnitCol::Calcd, 2));
    EXPECT_NEAR(calcd, 9.99997, 2e-5);
    // Squares is the objective of the final tables: one term, ((calcd - 10) / 10)^2.
    EXPECT_NEAR(Num(f8.Squares.Text), (calcd - 10) * (calcd - 10) / 100, 1e-15);
    ASSERT_EQ(f8.StringGrid3.RowCount(), 3);
    ASSERT_EQ(f8.StringGrid3.ColCount(), 1);
    EXPECT_NEAR(Num(f8.StringGrid3.Cell(form8::DeviationCol::FirstFound, 2)), calcd - 10, 1e-12);
    EXPECT_LT(Num(f8.StringGrid3.Cell(form8::DeviationCol::FirstFound, 2)), 0);
    EXPECT_EQ(f8.StringGrid3.Cell(form8::DeviationCol::FirstFound, 1), "keep");
    EXPECT_EQ(f8.StringGrid4.RowCount(), 4);
    EXPECT_EQ(f8.StringGrid4.ColCount(), 3);
    EXPECT_EQ(f8.StringGrid4.Cell(form8::DeviationCol::FirstFound, 1), "");
}

INSTANTIATE_TEST_SUITE_P(Separators, WorkedExampleLocale, ::testing::Values('.', ','));

TEST(Optimize, StepRuleFromTheDescribedPatterns) {
    // Percentage of H2O x s beside C6H6 x 1: 100 * 18.015 s / (78.114 + 18.015 s).
    const long double at2034 = 100 * 18.015L * 2.034L / (78.114L + 18.015L * 2.034L);
    struct Case {
        const char* name;
        std::string start;
        std::string found;
        std::vector<std::string> firstTrials;
    };
    const std::vector<Case> cases = {
        {"minimum at 2.034",
         "2",
         GeneralText(at2034),
         {"2.01", "2.02", "2.03", "2.04", "2.031", "2.022", "2.0301", "2.0382", "2.03091",
          "2.02362", "2.030181"}},
        {"a unit starting at 0 is tried at 0.01 first", "0", "10", {"0.01", "0.02", "0.03"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Session s;
        WorkedExample(s, c.start, c.found);
        const std::vector<std::string> trials = OptimizeRecording(s);
        ASSERT_GE(trials.size(), c.firstTrials.size());
        EXPECT_EQ(std::vector<std::string>(trials.begin(), trials.begin() + c.firstTrials.size()),
                  c.firstTrials);
    }
}

// The element percentages carry two decimals: a step that moves none of them leaves the objective
// as it was, and the loop ends after that one step with the half-step back.
TEST(Optimize, ElementOnlyFitWhoseFirstStepMovesNoDisplayedPercentage) {
    Session s;
    SetElements(s.ws, ExampleElements());
    // C600 (7206.6) dwarfs the water: at 2 and 2.01 the texts stay 99.50, 0.06 and 0.44.
    SetFormula(s.ws, {{"1", "C600", {"600", "0", "0"}}, {"2", "H2O", {"0", "2", "1"}}});
    form1::FoundMatching1Click(s.ws);
    TForm8& f8 = s.ws.Form8;
    f8.StringGrid1.SetCell(form8::UnitCol::Opt, 2, "Selected");
    f8.StringGrid2.SetCell(form8::ElementCol::FirstFound, 1, "99.6");
    f8.StringGrid2.SetCell(form8::ElementCol::FirstFound + 1, 2, "0.05");
    f8.StringGrid2.SetCell(form8::ElementCol::FirstFound, 3, "0.4");

    const std::vector<std::string> trials = OptimizeRecording(s);

    EXPECT_EQ(trials, std::vector<std::string>{"2.01"});
    EXPECT_EQ(s.ws.Form1.StringGrid1.Cell(form1::FormulaCol::Scale, 2), "2.005");
    EXPECT_EQ(f8.StringGrid1.Cell(form8::UnitCol::Scale, 2), "2.005");  // the final refresh ran
    EXPECT_EQ(f8.StringGrid2.Cell(form8::ElementCol::Calcd, 1), "99.50");
    // Element deviations, calculated minus found: C 99.50 - 99.6, H 0.06 - 0.05, O 0.44 - 0.4.
    EXPECT_EQ(f8.StringGrid4.Cell(form8::DeviationCol::FirstFound, 1), "-0.1");
    EXPECT_EQ(f8.StringGrid4.Cell(form8::DeviationCol::FirstFound + 1, 2), "0.01");
    EXPECT_EQ(f8.StringGrid4.Cell(form8::DeviationCol::FirstFound, 3), "0.04");
    EXPECT_EQ(f8.StringGrid4.Cell(form8::DeviationCol::FirstFound, 2), "");
}

// Nothing changes, and one sentence says what is missing.
TEST(Optimize, NothingSelectedOrNothingFoundChangesNothingAndSaysWhy) {
    struct Case {
        const char* name;
        std::string mark;
        std::string found;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"no found value", "Selected", "", kNothingFoundMessage},
        {"no Selected mark", "", "10", kNothingSelectedMessage},
        {"mark in another case", "selected", "10", kNothingSelectedMessage},
        {"mark with a blank", "Selected ", "10", kNothingSelectedMessage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Session s;
        WorkedExample(s, "0.5", c.found);
        TForm8& f8 = s.ws.Form8;
        f8.StringGrid1.SetCell(form8::UnitCol::Opt, 2, c.mark);
        f8.StringGrid1.SetCell(form8::UnitCol::Calcd, 2, "stale");  // any refresh would rewrite it
        EXPECT_NO_THROW(form8::OptimizeClick(s.ws));
        EXPECT_EQ(s.ws.Form1.StringGrid1.Cell(form1::FormulaCol::Scale, 2), "0.5");
        EXPECT_EQ(f8.StringGrid1.Cell(form8::UnitCol::Calcd, 2), "stale");
        EXPECT_EQ(f8.Squares.Text, "Squares");
        EXPECT_EQ(s.platform.messages, std::vector<std::string>{c.message});
    }
}

// Units are fitted in row order, each once; an unselected unit keeps its Scale but its found
// value counts; deviations are calculated minus found.
TEST(Optimize, TwoSelectedUnitsInRowOrder) {
    Session s;
    SetElements(s.ws, {{"C", "12.011"}, {"H", "1.008"}, {"O", "15.999"}, {"Cl", "35.45"}});
    SetFormula(s.ws, {{"1", "C6H6", {"6", "6", "0", "0"}},
                      {"0.5", "H2O", {"0", "2", "1", "0"}},
                      {"0.5", "CH2Cl2", {"1", "2", "0", "2"}}});
    form1::FoundMatching1Click(s.ws);
    TForm8& f8 = s.ws.Form8;
    f8.StringGrid1.SetCell(form8::UnitCol::Opt, 2, "Selected");
    f8.StringGrid1.SetCell(form8::UnitCol::Opt, 3, "Selected");
    f8.StringGrid1.SetCell(form8::UnitCol::FirstFound, 1, "60");
    f8.StringGrid1.SetCell(form8::UnitCol::FirstFound, 2, "8");
    f8.StringGrid1.SetCell(form8::UnitCol::FirstFound, 3, "30");

    auto squaredDeviations = [&] {
        double sum = 0;
        for (int r = 1; r <= 3; ++r) {
            const double rel = (Num(f8.StringGrid1.Cell(form8::UnitCol::Calcd, r)) -
                                Num(f8.StringGrid1.Cell(form8::UnitCol::FirstFound, r))) /
                               Num(f8.StringGrid1.Cell(form8::UnitCol::FirstFound, r));
            sum += rel * rel;
        }
        return sum;
    };
    const double before = squaredDeviations();

    std::vector<int> rows;
    form8::OptimizeLimits limits;
    limits.afterTrial = [&](int row) { rows.push_back(row); };
    form8::OptimizeClick(s.ws, limits);

    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.front(), 2);
    EXPECT_EQ(rows.back(), 3);
    EXPECT_TRUE(std::is_sorted(rows.begin(), rows.end()));
    EXPECT_EQ(s.ws.Form1.StringGrid1.Cell(form1::FormulaCol::Scale, form1::kFirstLine), "1");
    EXPECT_NE(s.ws.Form1.StringGrid1.Cell(form1::FormulaCol::Scale, 2), "0.5");
    EXPECT_NE(s.ws.Form1.StringGrid1.Cell(form1::FormulaCol::Scale, 3), "0.5");
    EXPECT_NEAR(Num(f8.Squares.Text), squaredDeviations(), 1e-12);
    for (int r = 1; r <= 3; ++r) {
        SCOPED_TRACE(r);
        const double calcd = Num(f8.StringGrid1.Cell(form8::UnitCol::Calcd, r));
        const double found = Num(f8.StringGrid1.Cell(form8::UnitCol::FirstFound, r));
        EXPECT_NEAR(Num(f8.StringGrid3.Cell(form8::DeviationCol::FirstFound, r)), calcd - found,
                    1e-9);
    }
    EXPECT_LT(Num(f8.Squares.Text), before);
}

// A found value that does not work stops the run at its first evaluation, after the first refresh:
// the formula keeps its Scale, Squares and the deviation tables stay.
TEST(OptimizeFailure, BadFoundValueStopsTheRun) {
    enum Kind { Conversion, Zero };
    struct Case {
        const char* found;
        Kind kind;
    };
    const std::vector<Case> cases = {
        {"abc", Conversion},
        {"10 %", Conversion},
        {" ", Conversion},
        {"inf", Conversion},
        {"nan", Conversion},
        {"0", Zero},
        {"0.0", Zero},
        {"-0", Zero},
        // Underflows a double, so it is refused as text instead of being read as 0 or dividing
        // past the extended range.
        {"1E-4000", Conversion},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.found);
        Session s;
        WorkedExample(s, "0.5", "10");
        TForm8& f8 = s.ws.Form8;
        f8.StringGrid2.SetCell(form8::ElementCol::FirstFound + 1, 3, c.found);  // Found2 of oxygen
        f8.StringGrid1.SetCell(form8::UnitCol::Calcd, 2, "stale");
        f8.StringGrid3.SetCell(form8::DeviationCol::FirstFound, 1, "old");
        f8.StringGrid4.SetCell(form8::DeviationCol::FirstFound + 1, 1, "old");
        switch (c.kind) {
            case Conversion:
                EXPECT_THROW(form8::OptimizeClick(s.ws), ConversionError);
                break;
            case Zero:
                EXPECT_THROW(form8::OptimizeClick(s.ws), DivisionByZero);
                break;
        }
        EXPECT_EQ(s.ws.Form1.StringGrid1.Cell(form1::FormulaCol::Scale, 2), "0.5");
        EXPECT_NE(f8.StringGrid1.Cell(form8::UnitCol::Calcd, 2),
                  "stale");  // the first refresh had run
        EXPECT_EQ(f8.Squares.Text, "Squares");
        EXPECT_EQ(f8.StringGrid3.RowCount(), 2);
        EXPECT_EQ(f8.StringGrid3.Cell(form8::DeviationCol::FirstFound, 1), "old");
        EXPECT_EQ(f8.StringGrid4.ColCount(), 3);
        EXPECT_EQ(f8.StringGrid4.Cell(form8::DeviationCol::FirstFound + 1, 1), "old");
    }
}

// Failures in the middle of a search: the formula keeps the trial value last written, Squares the
// objective before it, and the deviation tables are not touched.
TEST(OptimizeFailure, MidRunFailureKeepsTheLastTrial) {
    enum Kind { Conversion, TooMany };
    struct Case {
        const char* name;
        int breakAfterTrial;   // 0: nothing injected
        bool breakFoundValue;  // else an atom count, so the next refresh fails
        std::int64_t maxSteps;
        Kind kind;
        std::string lastTrial;
        int squaresAfterTrial;  // Squares shows the objective after this trial
        std::string waterFound = "10";
    };
    const std::vector<Case> cases = {
        {"found value turns non-numeric", 3, true, 1'000'000, Conversion, "0.483", 3},
        {"composition fails on the next refresh", 2, false, 1'000'000, Conversion, "0.492", 2},
        {"step limit", 0, false, 3, TooMany, "0.492", 3},
        // 100 % for the water can only be approached as its Scale grows without end.
        {"a Scale that walks off hits the step limit", 0, false, 100, TooMany, "1.5", 100, "100"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Session s;
        WorkedExample(s, "0.5", c.waterFound);
        TForm8& f8 = s.ws.Form8;
        f8.StringGrid3.SetCell(form8::DeviationCol::FirstFound, 1, "old");
        std::vector<std::string> squares;  // Squares after each trial
        form8::OptimizeLimits limits;
        limits.maxStepsPerLine = c.maxSteps;
        limits.afterTrial = [&](int) {
            squares.push_back(f8.Squares.Text);
            if (static_cast<int>(squares.size()) != c.breakAfterTrial) return;
            if (c.breakFoundValue)
                f8.StringGrid1.SetCell(form8::UnitCol::FirstFound, 2, "n/a");
            else
                s.ws.Form1.StringGrid3.SetCell(1, form1::kFirstLine, "");
        };
        if (c.kind == Conversion) {
            EXPECT_THROW(form8::OptimizeClick(s.ws, limits), ConversionError);
        } else {
            try {
                form8::OptimizeClick(s.ws, limits);
                ADD_FAILURE() << "no TooLarge";
            } catch (const TooLarge& e) {
                EXPECT_NE(std::string(e.what()).find("line 2"), std::string::npos) << e.what();
            }
        }
        EXPECT_EQ(s.ws.Form1.StringGrid1.Cell(form1::FormulaCol::Scale, 2), loc(c.lastTrial));
        ASSERT_EQ(squares.size(), static_cast<size_t>(c.squaresAfterTrial));
        EXPECT_EQ(f8.Squares.Text, squares.back());
        EXPECT_EQ(f8.StringGrid3.Cell(form8::DeviationCol::FirstFound, 1), "old");
        EXPECT_EQ(f8.StringGrid3.RowCount(), 2);
    }
}

// A found value near the bottom of the double range makes every term huge; the search still
// ends (the step shrinks below the Scale's 15 digits) with a finite sum, and no infinity appears.
TEST(Optimize, TinyFoundValueStillEndsWithFiniteTexts) {
    Session s;
    WorkedExample(s, "0.5", "1E-30");
    const std::vector<std::string> trials = OptimizeRecording(s);
    EXPECT_GT(trials.size(), 10u);
    const double squares = Num(s.ws.Form8.Squares.Text);
    EXPECT_TRUE(std::isfinite(squares));
    EXPECT_LT(std::fabs(Num(s.ws.Form1.StringGrid1.Cell(form1::FormulaCol::Scale, 2))), 1e-20);
}

}  // namespace
}  // namespace tess
