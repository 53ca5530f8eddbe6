// The elemental-analysis verdict over the fitting window's tables: the ±0.4 criterion, the text
// for the paper byte for byte, the statistics' edge cases, the nearest formulas and applying one.
//
// Numbers: [Ru(bpy)3]Cl2·6H2O with the shipped atomic weights (C 12.011, H 1.008, N 14.007,
// O 15.999, Cl 35.45, Ru 101.07): C30H36Cl2N6O6Ru, fw 748.624, C 48.1323 %, H 4.8473 %,
// N 11.2262 %, so the calculated values read 48.13, 4.85 and 11.23 (worked by hand and by
// tools/verdict_reference.py).
#include <gtest/gtest.h>

#include "VerdictSetup.h"
#include "fitting/Verdict.h"

namespace tess {
namespace {

using namespace fittingtest;

// Weights are held as text, as a user would enter them. With water at 6 they sum to 360.33 +
// 36.288 + 84.042 + 95.994 + 70.90 + 101.07 = 748.624, so changing a digit here changes the
// percentages expected throughout the tests below.
std::vector<Element> RuElements() {
    return {{"C", "12.011"}, {"H", "1.008"},  {"N", "14.007"},
            {"O", "15.999"}, {"Cl", "35.45"}, {"Ru", "101.07"}};
}

// [Ru(bpy)3]Cl2·nH2O as four library lines; water selected, C/H/N found in Found1.
RefCase RuCase(const std::string& water,
               std::vector<RefFound> found = {
                   {"C", 1, "48.10"}, {"H", 1, "4.88"}, {"N", 1, "11.20"}}) {
    // The order of the four lines is part of the contract. Tests replace or unselect lines[3], and
    // the grids show the same line as row 4 below their header. Water is the only selected line,
    // so it is the one whose Scale is fitted and the one split off as solvent.
    RefCase c;
    c.elements = RuElements();
    c.lines = {{"1", "Ru", false, {{"Ru", 1}}},
               {"3", "bpy", false, {{"C", 10}, {"H", 8}, {"N", 2}}},
               {"2", "Cl", false, {{"Cl", 1}}},
               {water, "water", true, {{"H", 2}, {"O", 1}}}};
    c.elementFound = std::move(found);
    return c;
}

// Each call builds the whole report from the workspace as it stands, so a test that changes a cell
// or a Scale has to call it again. An earlier report does not follow the change.
verdict::Report ReportOf(const Workspace& ws, verdict::State state = {}) {
    return verdict::MakeReport(ws, state);
}

TEST(VerdictCriterion, FoundAgainstCalculatedWithinPointFour) {
    // Calculated at 6 H2O: C 48.13, H 4.85, N 11.23.
    struct Case {
        const char* name;
        // Values are listed in C, H, N order because the checks below pair found[i] with table row
        // i.
        std::vector<RefFound> found;
        bool passes;
        // Calcd − Found per found value, in table order; "" = n.d.
        std::vector<std::string> deviations;
    };
    // An element without a found value gets no row at all, while a found 0 counts as a
    // measurement: nitrogen then deviates by 11.23 − 0 = +11.23 and fails the table. An unreadable
    // text also fails it, although no deviation can be given.
    const std::vector<Case> cases = {
        {"the road",
         {{"C", 1, "48.10"}, {"H", 1, "4.88"}, {"N", 1, "11.20"}},
         true,
         {"+0.03", "-0.03", "+0.03"}},
        {"exactly 0.40 above and below passes",
         {{"C", 1, "48.53"}, {"H", 1, "4.45"}, {"N", 1, "11.63"}},
         true,
         {"-0.40", "+0.40", "-0.40"}},
        {"0.41 fails", {{"C", 1, "48.54"}, {"H", 1, "4.85"}}, false, {"-0.41", "0.00"}},
        {"a third decimal shows", {{"C", 1, "48.535"}}, false, {"-0.405"}},
        {"not determined is skipped, 0 is a value",
         {{"C", 1, "48.13"}, {"N", 1, "0"}},
         false,
         {"0.00", "+11.23"}},
        {"text that is no number fails", {{"C", 1, "48.1x"}}, false, {""}},
    };
    for (char sep : {'.', ','}) {
        // The separator has to be in force before the workspace is built and stay so until the
        // last comparison, because both the cells' texts and the expected deviations depend on it.
        ScopedDecimalSeparator s(sep);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " sep " + sep);
            Session session;
            Build(session.ws, RuCase("6", c.found));
            const verdict::Table t = ReportOf(session.ws).table;
            EXPECT_EQ(t.passes, c.passes) << t.summary;
            // rfind with position 0 tests for a prefix, leaving the rest of the summary free. The
            // literal is split after \xB1 because a hex escape takes in the digits that follow it,
            // and the 0 of 0.4 would become part of it. The criterion keeps its decimal point
            // under both separators.
            EXPECT_EQ(t.summary.rfind(c.passes ? "Passes the \xC2\xB1"
                                                 "0.4 criterion"
                                               : "Fails the \xC2\xB1"
                                                 "0.4 criterion",
                                      0),
                      0u)
                << t.summary;
            // Stops the case here on a wrong row count, since the loop indexes the rows by the
            // found values.
            ASSERT_EQ(t.rows.size(), c.found.size());
            for (size_t i = 0; i < c.found.size(); ++i) {
                const verdict::Cell& cell = t.rows[i].cells[0];
                EXPECT_TRUE(cell.determined);
                // An empty expected deviation marks a found text that cannot be read. Such a cell
                // is determined but not readable, and its deviation is not looked at.
                if (c.deviations[i].empty()) {
                    EXPECT_FALSE(cell.readable);
                    continue;
                }
                EXPECT_EQ(verdict::DifferenceText(cell.deviation), loc(c.deviations[i]));
                // Only checks that the cell's flag agrees with the shared rule. Where the limit
                // itself lies is pinned by the expected passes of the 0.40 and 0.41 cases.
                EXPECT_EQ(cell.within, verdict::Within(cell.deviation));
            }
        }
    }
}

// Carbon is found in both determinations and hydrogen only in the first, so the table has two rows
// and two columns with one gap. The gap must not count as a failure: the remaining deviations,
// 0.03, −0.03 and 48.13 − 48.20 = −0.07, are all within the limit.
TEST(VerdictCriterion, NotDeterminedInOneDeterminationIsNeitherPassNorFail) {
    Session s;
    Build(s.ws, RuCase("6", {{"C", 1, "48.10"}, {"H", 1, "4.88"}, {"C", 2, "48.20"}}));
    const verdict::Table t = ReportOf(s.ws).table;
    EXPECT_EQ(t.determinations, (std::vector<int>{1, 2}));
    ASSERT_EQ(t.rows.size(), 2u);
    EXPECT_EQ(t.rows[0].symbol, "C");
    EXPECT_EQ(t.rows[0].calcdText, "48.13");
    EXPECT_TRUE(t.rows[0].cells[1].determined);
    EXPECT_EQ(t.rows[1].symbol, "H");
    EXPECT_FALSE(t.rows[1].cells[1].determined);  // H not determined in Found2
    EXPECT_TRUE(t.passes);

    // With nothing found there is nothing that fails, yet the table must not claim a pass. Callers
    // can tell this state from a real failure by anyFound.
    Session none;
    Build(none.ws, RuCase("6", {}));
    const verdict::Table empty = ReportOf(none.ws).table;
    EXPECT_FALSE(empty.anyFound);
    EXPECT_FALSE(empty.passes);
    EXPECT_TRUE(empty.rows.empty());
}

// Found elements alone decide which percentages are listed, and their order in the line does not
// follow the order of entry. Found values are padded to two decimals, so 48.1 is printed as 48.10.
TEST(VerdictAnalysis, TheLineForThePaperByteForByte) {
    struct Case {
        const char* name;
        std::string water;
        std::vector<RefFound> found;
        // Which determination supplies the found values. Cases with 0 fill determination 1 only
        // and get its values; asking for 3 when it is empty also gives those of determination 1.
        int determination;
        bool solvate;
        std::string text;
        long double step = 1;  // of the nearest formulas, whose best one the line is written for
    };
    // The percentages belong to the formula that is printed, not to the Scale in the grid. At
    // Scale 6.03 carbon would read 48.10, but the line is written for 6 waters and must say 48.13.
    // In halves, found C 47.60 and H 4.95 favour 6.5 waters, with 47.56 and 4.92, over 6, where
    // carbon is off by 0.53.
    const std::vector<Case> cases = {
        {"the road",
         "6",
         {{"N", 1, "11.2"}, {"H", 1, "4.88"}, {"C", 1, "48.1"}},
         0,
         false,
         "Anal. Calcd for C30H36Cl2N6O6Ru: C, 48.13; H, 4.85; N, 11.23. "
         "Found: C, 48.10; H, 4.88; N, 11.20."},
        {"the solvate form",
         "6",
         {{"C", 1, "48.10"}, {"H", 1, "4.88"}, {"N", 1, "11.20"}},
         0,
         true,
         "Anal. Calcd for C30H24Cl2N6Ru\xC2\xB7"
         "6H2O: C, 48.13; H, 4.85; N, 11.23. "
         "Found: C, 48.10; H, 4.88; N, 11.20."},
        {"half a water, solvate",
         "0.5",
         {{"C", 1, "55.4"}},
         0,
         true,
         "Anal. Calcd for C30H24Cl2N6Ru\xC2\xB7"
         "0.5H2O: C, 55.47. Found: C, 55.40.",
         0.5L},
        {"one water has no multiplier",
         "1",
         {{"C", 1, "54.6"}},
         0,
         true,
         "Anal. Calcd for C30H24Cl2N6Ru\xC2\xB7H2O: C, 54.72. Found: C, 54.60."},
        {"only the found elements, C H N then alphabetically, second determination",
         "6",
         {{"C", 1, "48.10"},
          {"Ru", 2, "13.40"},
          {"Cl", 2, "9.50"},
          {"H", 2, "4.90"},
          {"C", 2, "48.00"}},
         2,
         false,
         "Anal. Calcd for C30H36Cl2N6O6Ru: C, 48.13; H, 4.85; Cl, 9.47; Ru, 13.50. "
         "Found: C, 48.00; H, 4.90; Cl, 9.50; Ru, 13.40."},
        {"a determination without values falls back to the first",
         "6",
         {{"C", 1, "48.10"}},
         3,
         false,
         "Anal. Calcd for C30H36Cl2N6O6Ru: C, 48.13. Found: C, 48.10."},
        {"a fitted Scale that is not round: the nearest whole formula, with its own Calcd",
         "6.03",
         {{"C", 1, "48.10"}},
         0,
         false,
         "Anal. Calcd for C30H36Cl2N6O6Ru: C, 48.13. Found: C, 48.10."},
        {"the same in halves",
         "6.03",
         {{"C", 1, "47.60"}, {"H", 1, "4.95"}},
         0,
         true,
         "Anal. Calcd for C30H24Cl2N6Ru\xC2\xB7"
         "6.5H2O: C, 47.56; H, 4.92. Found: C, 47.60; H, 4.95.",
         0.5L},
    };
    for (char sep : {'.', ','}) {
        ScopedDecimalSeparator s(sep);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " sep " + sep);
            Session session;
            // Built afresh for every case, so no Scale or found value is carried from one line of
            // text to the next.
            Build(session.ws, RuCase(c.water, c.found));
            verdict::State state;
            state.determination = c.determination;
            state.solvate = c.solvate;
            state.step = c.step;
            const verdict::Analysis a = ReportOf(session.ws, state).analysis;
            EXPECT_EQ(a.problem, "");
            // Compared without loc(), unlike the deviations above: the text for the paper has
            // decimal points whatever separator the program runs with.
            EXPECT_EQ(a.text, c.text);
        }
    }
}

// Asking for the solvate form is a wish, not a guarantee. When no line is selected the solvate
// formula stays empty and the text falls back to the summed formula, with the percentages still
// given.
TEST(VerdictAnalysis, SolvateFormOnlyWhenTheLinesSeparate) {
    Session s;
    RefCase c = RuCase("6");
    c.lines[3].selected = false;  // nothing selected: no solvent part
    Build(s.ws, c);
    verdict::State state;
    state.solvate = true;
    const verdict::Analysis a = ReportOf(s.ws, state).analysis;
    EXPECT_EQ(a.solvateFormula, "");
    EXPECT_EQ(a.text.rfind("Anal. Calcd for C30H36Cl2N6O6Ru: ", 0), 0u);

    // Without found values there is no sentence to write. The text is then empty and a problem is
    // reported in its place, so the reader is never left with neither.
    Session none;
    Build(none.ws, RuCase("6", {}));
    EXPECT_EQ(ReportOf(none.ws).analysis.text, "");
    EXPECT_NE(ReportOf(none.ws).analysis.problem, "");
}

// Runs the statistics directly on the input read from the workspace, without a report around them.
// A problem means no statistics at all; a line error leaves the fit standing but gives no
// uncertainty; a warning accompanies a usable result.
TEST(VerdictStatistics, WhatCannotBeSaid) {
    struct Case {
        const char* name;
        RefCase c;
        std::string problem;  // empty: statistics are given
        std::string lineError;
        std::string warningStart;
    };
    // Both propanols are C3H8O, so adding either changes every percentage in the same way and no
    // found value can divide the amount between them.
    RefCase isomers = RuCase("0.5", {{"C", 1, "48.0"}, {"H", 1, "5.0"}});
    isomers.lines[3] = {"0.5", "1-propanol", true, {{"C", 3}, {"H", 8}, {"O", 1}}};
    isomers.lines.push_back({"0.5", "2-propanol", true, {{"C", 3}, {"H", 8}, {"O", 1}}});
    // Acetone C3H6O and ether C4H10O differ, so two found values do determine two Scales. They
    // pull carbon and hydrogen in nearly the same direction, though, which earns a warning, and 2
    // − 2 = 0 degrees of freedom leave no error estimate.
    RefCase ether = RuCase("0.5", {{"C", 1, "52.0"}, {"H", 1, "4.5"}});
    ether.lines[3] = {"0.5", "acetone", true, {{"C", 3}, {"H", 6}, {"O", 1}}};
    ether.lines.push_back({"0.5", "diethyl_ether", true, {{"C", 4}, {"H", 10}, {"O", 1}}});
    // The zero is a readable value and would take part in the fit, but a deviation relative to it
    // would mean dividing by 0.
    RefCase zero = RuCase("6", {{"C", 1, "48.10"}, {"N", 1, "0"}});
    RefCase oneValue = RuCase("6", {{"H", 1, "4.88"}});
    // One found value against two selected lines is refused outright, whereas the same value with
    // one line, as in oneValue, can be fitted and merely lacks an error.
    RefCase fewer = RuCase("6", {{"H", 1, "4.88"}});
    fewer.lines.push_back({"0.5", "methanol", true, {{"C", 1}, {"H", 4}, {"O", 1}}});
    const std::vector<Case> cases = {
        {"one found value for one line", oneValue, "", "no degree of freedom left", ""},
        {"isomers", isomers,
         "The Scales of 1-propanol and 2-propanol cannot be told apart from the found values (C "
         "and H) alone.",
         "", ""},
        {"acetone and ether from C and H", ether, "", "no degree of freedom left",
         "acetone and diethyl_ether are nearly interchangeable from the found values (C and H) "
         "alone (r = "},
        {"a found value of 0", zero, "A found value of 0 (N) has no relative deviation.", "", ""},
        {"fewer found values than lines", fewer, "1 found value cannot determine 2 fitted lines.",
         "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Session s;
        Build(s.ws, c.c);
        const verdict::Statistics st = verdict::MakeStatistics(verdict::ReadInput(s.ws));
        EXPECT_EQ(st.problem, c.problem);
        // Where a problem is expected, the lines and warnings are not part of what the test
        // promises.
        if (!c.problem.empty()) continue;
        for (const verdict::LineStatistic& ls : st.lines) EXPECT_EQ(ls.errorText, c.lineError);
        if (c.warningStart.empty()) {
            EXPECT_TRUE(st.warnings.empty());
        } else {
            ASSERT_EQ(st.warnings.size(), 1u);
            // Only the start is compared because the text goes on with the computed correlation,
            // which this test does not fix.
            EXPECT_EQ(st.warnings[0].rfind(c.warningStart, 0), 0u) << st.warnings[0];
        }
    }
}

// The statistics belong to the least-squares best fit, whatever the Scales the formula holds; one
// line says where those differ from it (at the four decimals shown), after Optimize or before.
TEST(VerdictStatistics, AtTheBestFitWhateverTheScales) {
    Session s;
    Build(s.ws, RuCase("1"));
    verdict::State state;
    verdict::Report rep = ReportOf(s.ws, state);
    // Nothing has been optimized yet, so the Scale of 1 cannot count as a fitted one, but the best
    // fit and its statistics are available all the same.
    EXPECT_FALSE(rep.fitCurrent);
    ASSERT_TRUE(rep.statisticsAtBest);
    EXPECT_EQ(rep.statistics.lines[0].scale3, loc("6.132"));
    EXPECT_TRUE(rep.offerBestFit);
    // The figures follow from the shown percentages. At Scale 1 carbon is 54.72 − 48.10 = 6.62
    // off; at 6.1323 it is 47.98, so 0.12 off. The distance is 6.1323 − 1 = 5.1323.
    EXPECT_EQ(rep.bestFitLine,
              loc("The formula has 1; the least-squares best fit is 6.13 \xC2\xB1 0.06 (6.1323): "
                  "5.1323 higher. Largest |Calcd \xE2\x88\x92 Found|: 6.62 (C) at the formula's "
                  "Scale, 0.12 (C) at the best fit."));

    // Optimize changes the Scale in the workspace, and NoteOptimized then records that result in
    // the state. The note has to come second, or the report would not recognise the Scale as the
    // one Optimize left.
    form8::OptimizeClick(s.ws);
    verdict::NoteOptimized(s.ws, state);
    rep = ReportOf(s.ws, state);
    ASSERT_TRUE(rep.fitCurrent);
    EXPECT_TRUE(rep.statistics.lines[0].hasError);
    EXPECT_EQ(rep.bestFitLine,
              loc("Optimize stopped at 6.0273; the least-squares best fit is 6.13 \xC2\xB1 0.06 "
                  "(6.1323): 0.105 higher. Largest |Calcd \xE2\x88\x92 Found|: 0.03 (H) at "
                  "Optimize's Scale, 0.12 (C) at the best fit. Optimize stops where a step no "
                  "longer changes a shown percentage; the best fit minimises the same sum at full "
                  "precision."));

    // A found value changes: the statistics follow the new best fit at once.
    s.ws.Form8.StringGrid2.SetCell(form8::ElementCol::FirstFound, ElementRow(s.ws, "H"),
                                   loc("4.90"));
    // The state still holds the note from before the edit. Although the Scale has not moved, the
    // fit no longer counts as current because the found hydrogen has.
    rep = ReportOf(s.ws, state);
    EXPECT_FALSE(rep.fitCurrent);
    ASSERT_TRUE(rep.statisticsAtBest);
    EXPECT_NE(rep.statistics.lines[0].scale3, loc("6.132"));

    // Nothing selected: no best fit, and the panel says what to do.
    s.ws.Form8.StringGrid1.SetCell(form8::UnitCol::Opt, 4, "");
    // Row 4 is the water line, the only one selected, so clearing its mark leaves no Scale to fit.
    rep = ReportOf(s.ws, state);
    EXPECT_FALSE(rep.best.found);
    EXPECT_FALSE(rep.offerBestFit);
    EXPECT_EQ(rep.statisticsNote.rfind("Mark the lines to fit \"Selected\"", 0), 0u);
}

// The road without windows: Scale 1 from the library, found C 48.10, H 4.88, N 11.20, water
// selected, Optimize, the half-step formulas, apply the best, the text for the paper.
TEST(VerdictRoad, RutheniumTrisBipyridineHydrate) {
    Session s;
    Build(s.ws, RuCase("1"));
    form8::OptimizeClick(s.ws);
    verdict::State state;
    verdict::NoteOptimized(s.ws, state);
    state.step = 0.5L;
    // Read back from row 4 of the formula table, where Optimize has put the water line's new
    // Scale.
    const std::string fitted = s.ws.Form1.StringGrid1.Cell(form1::FormulaCol::Scale, 4);
    EXPECT_NEAR(static_cast<double>(StrToFloat(fitted)), 6.03, 0.005) << fitted;

    verdict::Report rep = ReportOf(s.ws, state);
    ASSERT_TRUE(rep.fitCurrent);
    // Three found values less one fitted line leave 2 degrees of freedom.
    EXPECT_EQ(rep.statistics.dof, 2);
    // The statistics are those of the least-squares best fit, not of where the walk stopped.
    EXPECT_EQ(rep.statistics.lines[0].scaleText, loc("6.13229965551"));
    EXPECT_EQ(rep.statistics.lines[0].scale3, loc("6.132"));
    EXPECT_TRUE(rep.table.passes);
    // Half steps around the fitted Scale of about 6.03 give 5.5, 6 and 6.5 waters, listed best
    // first. Carbon is off by 0.03 at 6, by 0.54 at 6.5 and by 0.62 at 5.5, so only 6 meets the
    // criterion.
    ASSERT_EQ(rep.alternatives.list.size(), 3u);
    EXPECT_EQ(rep.alternatives.list[0].label, "6 \xC3\x97 water");
    EXPECT_EQ(rep.alternatives.list[0].formula, "C30H36Cl2N6O6Ru");
    EXPECT_TRUE(rep.alternatives.list[0].passes);
    EXPECT_EQ(rep.alternatives.list[1].label, "6.5 \xC3\x97 water");
    EXPECT_FALSE(rep.alternatives.list[1].passes);

    // Applying writes the Scale and recalculates as well: the formula weight and the calculated
    // column of the fitting window must already match 6 waters, without another click.
    verdict::ApplyAlternative(s.ws, rep.alternatives, 0);
    EXPECT_EQ(s.ws.Form1.StringGrid1.Cell(form1::FormulaCol::Scale, 4), "6");
    EXPECT_EQ(s.ws.Form1.Weight.Text, "748.624");
    EXPECT_EQ(s.ws.Form8.StringGrid2.Cell(form8::ElementCol::Calcd, ElementRow(s.ws, "C")),
              "48.13");
    rep = ReportOf(s.ws, state);
    EXPECT_FALSE(rep.fitCurrent);  // the Scale is no longer the fitted one
    EXPECT_EQ(rep.analysis.text,
              "Anal. Calcd for C30H36Cl2N6O6Ru: C, 48.13; H, 4.85; N, 11.23. "
              "Found: C, 48.10; H, 4.88; N, 11.20.");
    EXPECT_EQ(rep.alternatives.list[0].label, "6 \xC3\x97 water");  // still the best
}

// Candidates are the multiple of the step nearest to the formula's Scale and its neighbour on
// either side, none below 0. For 6.3 in halves that is 6.5 with 6 and 7.
TEST(VerdictAlternatives, StepsAndTheFloorAtZero) {
    struct Case {
        std::string water;
        long double step;
        std::vector<double> candidates;  // sorted
    };
    // At 0.1 in quarters the nearest multiple is 0 and −0.25 is not offered, which leaves 0 and
    // 0.25. At −0.6 in halves the multiples are −1, −0.5 and 0, so just 0 remains.
    const std::vector<Case> cases = {
        {"6.03", 0.25L, {5.75, 6, 6.25}}, {"6.03", 1, {5, 6, 7}}, {"6.3", 0.5L, {6, 6.5, 7}},
        {"0.1", 0.25L, {0, 0.25}},        {"-0.6", 0.5L, {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.water);
        Session s;
        Build(s.ws, RuCase(c.water));
        const verdict::Alternatives alts =
            verdict::MakeAlternatives(verdict::ReadInput(s.ws), c.step);
        std::vector<double> got;
        // Water is the only selected line, so each alternative carries a single Scale, at index 0.
        for (const verdict::Alternative& a : alts.list)
            got.push_back(static_cast<double>(a.scales[0]));
        // The list comes ranked by fit, while the expected values are in ascending order. All
        // steps used are exact in binary, so the doubles can be compared for equality.
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, c.candidates);
    }
}

}  // namespace
}  // namespace tess
