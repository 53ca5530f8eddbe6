// The isotope pattern calculation. The worked example's numbers are hand-computed: two atoms with
// 75 % at offset 0 and 25 % at +2 from a start peak of 300 give 300 * (0.75^2, 2 * 0.75 * 0.25,
// 0.25^2) = 168.75, 112.5, 18.75; normalised 100, 66.667, 11.111; their sum 1600/9 and centroid
// (71 * 9 + 73 * 6 + 75 * 1) / 16 = 72.
#include <gtest/gtest.h>

#include <cmath>

#include "PatternTestSupport.h"
#include "chem/AtomPasses.h"
#include "core/Errors.h"
#include "isotopes/Abundance.h"
#include "isotopes/MassOfBin.h"
#include "isotopes/Pattern.h"
#include "isotopes/Plot.h"

namespace tess::testing {
namespace {

TEST(PatternTest, WorkedExample) {
    for (char sep : {'.', ','}) {
        SCOPED_TRACE(std::string("decimal separator ") + sep);
        ScopedDecimalSeparator locale(sep);
        PatternFixture t;
        TestElement cl = WorkedExampleElement();
        cl.weight = sep == '.' ? "35.5" : "35,5";
        t.setElements({{"H", sep == '.' ? "1.008" : "1,008", 1, {{0, "100"}}, "0"}, cl}, 71.0);
        form11::CalculateClick(t.ws);

        EXPECT_EQ(t.f.mz, 71);
        EXPECT_EQ(t.f.lz, 4);
        ASSERT_EQ(t.f.mc.size(), 84u);  // 3 lz + mz + 1
        // Raw values, as the raw-pattern table keeps them.
        EXPECT_EQ(t.f.StringGrid2.Value(71), 168.75);
        EXPECT_EQ(t.f.StringGrid2.Value(73), 112.5);
        EXPECT_EQ(t.f.StringGrid2.Value(75), 18.75);
        EXPECT_EQ(t.f.StringGrid2.Cell(1, 71), std::string("168") + sep + "750000000000000000");
        // Normalised pattern, zero elsewhere.
        for (int ii = 0; ii < 84; ++ii) {
            const double expected = ii == 71   ? 100.0
                                    : ii == 73 ? 200.0 / 3
                                    : ii == 75 ? 100.0 / 9
                                               : 0.0;
            EXPECT_NEAR(t.f.mc[ii], expected, 1e-12) << "bin " << ii;
        }
        EXPECT_EQ(t.f.mc[71], 100.0);
        EXPECT_NEAR(t.f.popsum, 1600.0 / 9, 1e-12);
        EXPECT_EQ(t.f.wcal, 72.0);
        // Bin 71 lies at fw - 1, bin 75 at fw + 3.
        EXPECT_DOUBLE_EQ(MassOfBin(t.ws, 71), 70.0);
        EXPECT_DOUBLE_EQ(MassOfBin(t.ws, 75), 74.0);

        // Working-element table: only Cl, element number 2.
        const CellGrid& we = t.f.StringGrid1;
        EXPECT_EQ(t.f.nwelem, 1);
        EXPECT_EQ(we.RowCount(), 2);
        const std::vector<std::string> row{"", "1", "Cl", "2", std::string("35") + sep + "5", "2"};
        for (int c = 0; c < 6; ++c) EXPECT_EQ(we.Cell(c, 1), row[c]) << "column " << c;
        EXPECT_EQ(t.f.workelemnum.size(), 4u);  // nwelem + 3 slots
        EXPECT_EQ(t.f.Edit5.Text, "63");        // mz - 2 lz
        EXPECT_EQ(t.f.Edit6.Text, "79");        // mz + 2 lz
        EXPECT_EQ(t.f.fw1.Text, "71");
    }
}

TEST(PatternTest, RawPatternTableListsEveryBin) {
    PatternFixture t;
    t.setElements({WorkedExampleElement()}, 71.0);
    form11::CalculateClick(t.ws);
    const RawPatternGrid& g = t.f.StringGrid2;
    ASSERT_EQ(g.RowCount(), 84);
    ASSERT_EQ(g.ColCount(), 3);
    for (int c = 0; c < 3; ++c) EXPECT_EQ(g.Cell(c, 0), "") << "the header row stays empty";
    int calcd = 0;
    for (int r = 1; r < 84; ++r) {
        EXPECT_EQ(g.Cell(0, r), std::to_string(r));
        if (g.Cell(2, r) == "Calcd") ++calcd;
        if (r != 71 && r != 73 && r != 75) {
            EXPECT_EQ(g.Cell(1, r), "0") << r;
            EXPECT_EQ(g.Cell(2, r), "") << r;
        }
    }
    EXPECT_EQ(calcd, 3);
    EXPECT_EQ(g.Cell(1, 84), "") << "beyond the last row";
}

// The value texts of the raw-pattern table: 18 decimals, general text below 1e-18.
TEST(PatternTest, RawPatternValueTexts) {
    struct Case {
        double v;
        std::string value, calcd;
    };
    const std::vector<Case> cases{
        {0.0, "0", ""},
        {2e-20, "2E-20", "Calcd"},
        {168.75, "168.750000000000000000", "Calcd"},
        {300.0, "300.000000000000000000", "Calcd"},
    };
    RawPatternGrid g;
    EXPECT_EQ(g.RowCount(), 2);
    EXPECT_EQ(g.Cell(0, 1), "") << "empty before the first pattern";
    std::vector<double> mc{0.0};
    for (const Case& c : cases) mc.push_back(c.v);
    g.Assign(mc, 0, static_cast<long long>(mc.size()) - 1);
    ASSERT_EQ(g.RowCount(), static_cast<int>(mc.size()));
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].value);
        const int row = static_cast<int>(i) + 1;
        EXPECT_EQ(g.Cell(1, row), cases[i].value);
        EXPECT_EQ(g.Cell(2, row), cases[i].calcd);
    }
}

// n1 = RoundEven(count): halves go to the even neighbour, and a count of 0.5 runs no pass while
// it still adds RoundEven(0.5 * 35.5) to mz. Width 2 times the count, rounded, gives lz.
TEST(PatternTest, PassesMzAndLzFromFractionalCounts) {
    struct Case {
        std::string count;
        int n1, mz, lz;
        std::vector<int> peaks;  // bins with intensity
    };
    const std::vector<Case> cases{
        {"0.5", 0, 18, 1, {18}},  // 17.75 -> 18; 1.0 -> 1
        // 53.25 -> 53; lz 3: the window 50..56 is narrower than two atoms' reach, so the 18.75 of
        // bin 57 is lost.
        {"1.5", 2, 53, 3, {53, 55}},
        {"2.5", 2, 89, 5, {89, 91, 93}},         // 88.75 -> 89; 5.0
        {"3", 3, 106, 6, {106, 108, 110, 112}},  // 106.5 -> 106 (even)
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("count " + c.count);
        PatternFixture t;
        t.setElements({WorkedExampleElement(c.count)}, 1.0);
        form11::CalculateClick(t.ws);
        EXPECT_EQ(t.f.n1, c.n1);
        EXPECT_EQ(t.f.mz, c.mz);
        EXPECT_EQ(t.f.lz, c.lz);
        std::vector<int> peaks;
        for (size_t ii = 0; ii < t.f.mc.size(); ++ii)
            if (t.f.mc[ii] != 0) peaks.push_back(static_cast<int>(ii));
        EXPECT_EQ(peaks, c.peaks);
        // The range boxes are written by the passes only.
        EXPECT_EQ(t.f.Edit5.Text, c.n1 > 0 ? std::to_string(c.mz - 2 * c.lz) : "");
    }
}

TEST(PatternTest, MzAndLzSumOverTheWorkingElements) {
    PatternFixture t;
    // C 12.011 x 6 = 72.066 -> 72; H 1.008 x 7 = 7.056 -> 7; O 15.999 x 0.5 = 7.9995 -> 8; an
    // element of weight 2.5 x 1 -> 2 (half to even); one with total 0 and one negative take no
    // part.
    t.setElements({{"C", "12.011", 1, {{0, "98.9"}, {1, "1.1"}}, "6"},
                   {"H", "1.008", 1, {{0, "99.99"}, {1, "0.01"}}, "7"},
                   {"N", "14.007", 1, {{0, "99.6"}, {1, "0.4"}}, "0"},
                   {"O", "15.999", 2, {{0, "99.76"}, {1, "0.04"}, {2, "0.2"}}, "0.5"},
                   {"Xx", "2.5", 3, {{0, "100"}}, "1"},
                   {"Yy", "9", 1, {{0, "100"}}, "-2"}},
                  87.1215);
    form11::CalculateClick(t.ws);
    EXPECT_EQ(t.f.nwelem, 4);
    EXPECT_EQ(t.f.mz, 72 + 7 + 8 + 2);
    EXPECT_EQ(t.f.lz, 6 + 7 + 1 + 3);  // RoundEven(2 * 0.5) = 1
    EXPECT_EQ(t.f.StringGrid1.RowCount(), 5);
    const std::vector<std::string> symbols{"C", "H", "O", "Xx"};
    const std::vector<std::string> numbers{"1", "2", "4", "5"};
    for (int i = 1; i <= 4; ++i) {
        EXPECT_EQ(t.f.StringGrid1.Cell(form11::WorkingCol::Symbol, i), symbols[i - 1]);
        EXPECT_EQ(t.f.StringGrid1.Cell(form11::WorkingCol::Element, i), numbers[i - 1]);
    }
    EXPECT_EQ(t.f.StringGrid1.Cell(form11::WorkingCol::Atoms, 3), "0.5");
    EXPECT_EQ(t.f.fw1.Text, "87.1215");
}

// fw1 shows the first 8 characters of fw / z, cut, not rounded.
TEST(PatternTest, FormulaWeightPerCharge) {
    struct Case {
        std::string charge, fw1;
    };
    const std::vector<Case> cases{{"1", "71"}, {"2", "35.5"}, {"3", "23.66666"}, {"7", "10.14285"}};
    for (const Case& c : cases) {
        SCOPED_TRACE("charge " + c.charge);
        PatternFixture t;
        t.setElements({WorkedExampleElement()}, 71.0);
        form11::CalculateClick(t.ws);  // a pattern first, so that the charge's own redraw has one
        t.f.SpinEdit1.SetText(c.charge);
        form11::CalculateClick(t.ws);
        EXPECT_EQ(t.f.fw1.Text, c.fw1);
        EXPECT_EQ(t.f.wcal, 72.0) << "the charge takes no part in the pattern";
    }
}

TEST(PatternTest, ChargeZeroStopsAtTheFormulaWeight) {
    PatternFixture t;
    t.setElements({WorkedExampleElement()}, 71.0);
    form11::CalculateClick(t.ws);
    const std::vector<double> before = t.f.mc;
    t.setTotal(1, "3");
    try {
        t.f.SpinEdit1.SetText("0");  // the charge's own redraw may refuse it too
    } catch (const PlatformError&) {
    }
    EXPECT_THROW(form11::CalculateClick(t.ws), DivisionByZero);
    EXPECT_EQ(t.f.StringGrid1.Cell(form11::WorkingCol::Atoms, 1), "3")
        << "the working elements are written before";
    EXPECT_EQ(t.f.fw1.Text, "71");
    EXPECT_EQ(t.f.mz, 71) << "nothing after the fw1 step runs";
    EXPECT_EQ(t.f.mc, before);
}

// A line whose abundances are all 0 leaves the window without intensity: refused by the sum of
// its line before the passes, with the raw pattern and the picture left as they were.
TEST(PatternTest, AllZeroAbundancesAreRefusedBeforeThePasses) {
    PatternFixture t;
    t.setElements({{"Zz", "10", 1, {{0, "0"}, {1, "0"}}, "2"}}, 20.0);
    EXPECT_THROW(form11::CalculateClick(t.ws), InOutError);
    EXPECT_EQ(t.f.mz, 20);
    EXPECT_FALSE(form11::PatternReady(t.f));
    EXPECT_TRUE(t.platform.canvas.calls.empty()) << "no redraw";
}

// An element whose offsets reach beyond the window loses what falls outside it; what is left is
// still normalised to 100. Offsets that reach beyond the array, or a window that starts below
// bin 0, drop their contributions instead of writing outside the array.
TEST(PatternTest, ContributionsOutsideTheWindowOrArrayAreDropped) {
    struct Case {
        std::string name;
        TestElement e;
        int mz, lz;
        std::vector<std::pair<int, double>> normalised;  // bins with intensity
    };
    const std::vector<Case> cases{
        // Width 1 but an isotope at +2: window 18..22; 300 -> 150 / 150 at 20 / 22, then the
        // 75 that bin 22 sends to 24 is lost: 75 / 150.
        {"offset beyond the window",
         {"Aa", "10", 1, {{0, "50"}, {2, "50"}}, "2"},
         20,
         2,
         {{20, 50.0}, {22, 100.0}}},
        // Width 0, isotope at +1000: far beyond the array of 3 lz + mz + 1 = 6 bins.
        {"offset beyond the array",
         {"Bb", "5", 0, {{0, "40"}, {1000, "60"}}, "1"},
         5,
         0,
         {{5, 100.0}}},
        // Isotope at -9 from bin 5: below bin 0.
        {"offset below bin 0", {"Cc", "5", 0, {{0, "40"}, {-9, "60"}}, "1"}, 5, 0, {{5, 100.0}}},
        // Weight 0.4: mz 0 while lz is 3, so the window -3..3 starts below the array.
        {"window below bin 0",
         {"Dd", "0.4", 3, {{0, "50"}, {-1, "25"}, {1, "25"}}, "1"},
         0,
         3,
         {{0, 100.0}, {1, 50.0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PatternFixture t;
        t.setElements({c.e}, 20.0);
        form11::CalculateClick(t.ws);
        EXPECT_EQ(t.f.mz, c.mz);
        EXPECT_EQ(t.f.lz, c.lz);
        std::vector<std::pair<int, double>> got;
        for (size_t ii = 0; ii < t.f.mc.size(); ++ii)
            if (t.f.mc[ii] != 0) got.emplace_back(static_cast<int>(ii), t.f.mc[ii]);
        EXPECT_EQ(got, c.normalised);
    }
}

// What a calculation that stops part-way leaves: the working-element rows, fw1 and the passes of
// the elements before the failing one; the raw table shows the last completed element.
TEST(PatternTest, FailurePartWayKeepsWhatWasWritten) {
    PatternFixture t;
    TestElement bad{"Qq", "3", 1, {{0, "90"}, {1, "x"}}, "1"};  // x1 does not convert
    t.setElements({WorkedExampleElement(), bad}, 74.0);
    EXPECT_THROW(form11::CalculateClick(t.ws), ConversionError);
    EXPECT_EQ(t.f.nwelem, 2);
    EXPECT_EQ(t.f.StringGrid1.Cell(form11::WorkingCol::Symbol, 2), "Qq");
    EXPECT_EQ(t.f.fw1.Text, "74");
    EXPECT_EQ(t.f.mz, 74);
    EXPECT_EQ(t.f.lz, 5);
    // Element 1's two passes from bin 74 are in mc, raw; the raw table shows the same.
    EXPECT_EQ(t.f.mc[74], 168.75);
    EXPECT_EQ(t.f.mc[78], 18.75);
    EXPECT_EQ(t.f.StringGrid2.RowCount(), 3 * 5 + 74 + 1);
    EXPECT_EQ(t.f.StringGrid2.Value(76), 112.5);
    EXPECT_EQ(t.f.x[0], 90.0) << "x0 was read before x1 failed";
}

TEST(PatternTest, NoWorkingElementGivesTheStartPeakAlone) {
    PatternFixture t;
    t.setElements({{"Cl", "35.5", 2, {{0, "75"}, {2, "25"}}, "0"}}, 0.0);
    form11::CalculateClick(t.ws);
    EXPECT_EQ(t.f.nwelem, 0);
    EXPECT_EQ(t.f.mz, 0);
    EXPECT_EQ(t.f.lz, 0);
    EXPECT_EQ(t.f.mc, std::vector<double>{100.0});
    EXPECT_EQ(t.f.popsum, 100.0);
    EXPECT_EQ(t.f.wcal, 0.0);
    EXPECT_EQ(t.f.StringGrid1.RowCount(), 2) << "keeps its previous rows";
}

// Sizes come from the data, so they are bounded before anything is allocated.
TEST(PatternTest, OversizedOrMisplacedPatternsAreRefusedBeforeAllocating) {
    struct Case {
        std::string name;
        std::vector<TestElement> elements;
        bool tooLarge;  // else InvalidOperation
    };
    const std::vector<Case> cases{
        {"array beyond the bound", {{"C", "12", 1, {{0, "99"}, {1, "1"}}, "1000000"}}, true},
        {"mz beyond int",
         {{"A", "1e9", 0, {{0, "100"}}, "2"}, {"B", "1e9", 0, {{0, "100"}}, "2"}},
         true},
        {"lz beyond int", {{"C", "1", 2000000000, {{0, "100"}}, "2"}}, true},
        {"too many atoms", {{"E", "1e-6", 0, {{0, "100"}}, "20000000"}}, true},
        {"negative Width", {{"C", "12", -1, {{0, "100"}}, "2"}}, false},
        {"negative weight", {{"C", "-12", 1, {{0, "100"}}, "2"}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PatternFixture t;
        t.setElements({WorkedExampleElement()}, 71.0);
        form11::CalculateClick(t.ws);
        const std::vector<double> before = t.f.mc;
        t.setElements(c.elements, 1.0);
        if (c.tooLarge)
            EXPECT_THROW(form11::CalculateClick(t.ws), TooLarge);
        else
            EXPECT_THROW(form11::CalculateClick(t.ws), InvalidOperation);
        EXPECT_EQ(t.f.mc, before) << "nothing allocated, the old pattern stays";
    }
}

// Abundances that would overflow a double add up to far beyond 100 %: the command stops before
// any pass, with no infinity in the pattern.
TEST(PatternTest, OverflowingAbundancesStopWithoutInfinities) {
    struct Case {
        std::string name;
        TestElement e;
    };
    const std::vector<Case> cases{
        // 300 * 1e308 overflows in the first pass.
        {"in a pass", {"Ww", "10", 1, {{0, "1e308"}, {1, "1e308"}}, "2"}},
        // The raw 3e306 is a double, 100 times it is not.
        {"in the normalisation", {"Ww", "10", 1, {{0, "1e306"}}, "1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PatternFixture t;
        t.setElements({c.e}, 10.0);
        // Such lines add up to far more than 100 %: refused by their sum, before any pass.
        EXPECT_THROW(form11::CalculateClick(t.ws), InOutError);
        for (double v : t.f.mc) EXPECT_TRUE(std::isfinite(v));
        EXPECT_TRUE(t.platform.canvas.calls.empty()) << "no redraw";
    }
}

// Lines of abundances.txt are matched to elements by position, and each line's symbol must be
// the element's: a file in another order (O, C, H for C, H, O) would give ethanol an M+1 peak of
// 6.81 % instead of 2.37 % without a word.
TEST(PatternTest, AbundanceLineForAnotherElementIsRefused) {
    struct Case {
        std::string name;
        std::string file;  // for the elements H, C, O (ethanol C2H6O)
        std::string message;
    };
    const std::string h = AbundanceLine(1, {{0, "99.984426"}, {1, "0.015574"}}, "H");
    const std::string c = AbundanceLine(1, {{0, "98.8922"}, {1, "1.1078"}}, "C");
    const std::string o = AbundanceLine(2, {{0, "99.76206"}, {1, "0.0379"}, {2, "0.20004"}}, "O");
    const std::string noSymbol = h.substr(0, h.rfind('\t'));
    const std::vector<Case> cases{
        {"lines in another order", o + "\n" + c + "\n" + h + "\n",
         "Line 1 of abundances.txt is for the element \"O\", but element 1 of the element table is "
         "\"H\": the "
         "lines of abundances.txt must follow the element table's order."},
        {"a line without its symbol", noSymbol + "\n" + c + "\n" + o + "\n",
         "Line 1 of abundances.txt is for the element \"\", but element 1 of the element table is "
         "\"H\": the "
         "lines of abundances.txt must follow the element table's order."},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        PatternFixture t;
        t.setElements({{"H", "1.008", 1, {{0, "99.984426"}, {1, "0.015574"}}, "6"},
                       {"C", "12.011", 1, {{0, "98.8922"}, {1, "1.1078"}}, "2"},
                       {"O", "15.999", 2, {{0, "99.76206"}, {1, "0.0379"}, {2, "0.20004"}}, "1"}},
                      46.069);
        form11::CalculateClick(t.ws);
        ASSERT_NEAR(t.f.mc[t.f.mz + 1], 2.37, 0.01) << "M+1 of ethanol from a file in order";
        const size_t drawn = t.platform.canvas.calls.size();
        t.dir.write("abundances.txt", k.file);
        try {
            form11::CalculateClick(t.ws);
            ADD_FAILURE() << "no error";
        } catch (const InOutError& e) {
            EXPECT_EQ(std::string(e.what()), k.message);
        }
        EXPECT_FALSE(form11::PatternReady(t.f));
        EXPECT_EQ(t.platform.canvas.calls.size(), drawn) << "no redraw";
    }
}

// A negative abundance moved ethanol's centroid by 44 u; it is refused, naming the line.
TEST(PatternTest, NegativeAbundanceIsRefused) {
    PatternFixture t;
    t.setElements({{"H", "1.008", 1, {{0, "99.984426"}, {1, "0.015574"}}, "6"},
                   {"C", "12.011", 1, {{0, "98.8922"}, {1, "1.1078"}}, "2"},
                   {"O", "15.999", 2, {{0, "99.76206"}, {1, "-0.0379"}, {2, "0.20004"}}, "1"}},
                  46.069);
    try {
        form11::CalculateClick(t.ws);
        ADD_FAILURE() << "no error";
    } catch (const InOutError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Line 3 of abundances.txt (O) has a negative abundance, -0.0379 %: abundances "
                  "must be 0 or more.");
    }
    EXPECT_FALSE(form11::PatternReady(t.f));
    EXPECT_TRUE(t.platform.canvas.calls.empty());
}

// The strongest bin is exactly 100 and no bin is above it: x * 100 / max gives 100.00000000000001
// or 99.99999999999999 for the strongest bin of three atoms of these two-isotope elements.
TEST(PatternTest, StrongestBinIsExactly100) {
    struct Case {
        std::string x0, x1;
    };
    const std::vector<Case> cases{
        {"13.9", "86.1"}, {"14.05", "85.95"}, {"14.09", "85.91"}, {"75", "25"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x0 + " / " + c.x1);
        PatternFixture t;
        t.setElements({{"Xx", "10", 1, {{0, c.x0}, {1, c.x1}}, "3"}}, 30.0);
        form11::CalculateClick(t.ws);
        double top = 0;
        for (double v : t.f.mc) top = std::max(top, v);
        EXPECT_EQ(Bits(top), Bits(100.0)) << top;
    }
}

// The Formula box is for display only: Calculate reads the main window's tables.
TEST(PatternTest, CalculateReadsTheTablesNotTheFormulaBox) {
    PatternFixture t;
    t.setElements({WorkedExampleElement()}, 71.0);
    t.f.Formula.Text = "Cl2";
    t.setTotal(1, "1");
    t.ws.fw = 35.5;
    form11::CalculateClick(t.ws);
    EXPECT_EQ(t.f.Formula.Text, "Cl2");
    EXPECT_EQ(t.f.mz, 36);  // 35.5 -> 36
    EXPECT_EQ(t.f.mc[36], 100.0);
    EXPECT_NEAR(t.f.mc[38], 100.0 / 3, 1e-12);
}

// The abundances of a line in use must add up to 100 % within 0.5: a line adding up to 500 % or
// 50 % gave a pattern without a word. The reference compositions add up to 100 within 0.011.
TEST(PatternTest, AbundanceLinesInUseAddUpTo100) {
    struct Case {
        const char* name;
        std::vector<std::pair<int, std::string>> carbon;  // the C line, element 2
        std::string cTotal;
        const char* message;  // nullptr: the pattern is calculated
    };
    const std::vector<Case> cases = {
        {"500 %", {{0, "498.9"}, {1, "1.1"}}, "2", "add up to 500 %, where 100 % (within 0"},
        {"50 %", {{0, "48.9"}, {1, "1.1"}}, "2", "add up to 50 %, where 100 % (within 0"},
        {"an isotope left out", {{0, "98.9"}}, "2", "add up to 98"},
        {"all zero", {{0, "0"}, {1, "0"}}, "2", "add up to 0 %"},
        {"the reference's rounding, 100.011", {{0, "98.911"}, {1, "1.1"}}, "2", nullptr},
        {"99.6", {{0, "98.5"}, {1, "1.1"}}, "2", nullptr},
        {"a damaged line of an element not in use", {{0, "498.9"}, {1, "1.1"}}, "0", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PatternFixture t;
        t.setElements({{"H", "1.008", 1, {{0, "99.984426"}, {1, "0.015574"}}, "6"},
                       {"C", "12.011", 1, c.carbon, c.cTotal}},
                      c.cTotal == "0" ? 6.048 : 30.07);
        if (!c.message) {
            form11::CalculateClick(t.ws);
            EXPECT_TRUE(form11::PatternReady(t.f));
            continue;
        }
        try {
            form11::CalculateClick(t.ws);
            ADD_FAILURE() << "no error";
        } catch (const InOutError& e) {
            const std::string msg = e.what();
            EXPECT_EQ(msg.rfind("Line 2 of abundances.txt (C): its abundances x0 .. x9 ", 0), 0u)
                << msg;
            EXPECT_NE(msg.find(c.message), std::string::npos) << msg;
        }
        EXPECT_FALSE(form11::PatternReady(t.f));
        EXPECT_TRUE(t.platform.canvas.calls.empty()) << "no redraw";
    }
}

// 10^18 carbon atoms: too large, said with the element and its count, not as an invalid floating
// point operation.
TEST(PatternTest, AnAtomCountBeyondAnyPatternIsNamed) {
    PatternFixture t;
    t.setElements({{"C", "12.011", 1, {{0, "98.9"}, {1, "1.1"}}, "1E18"}}, 12.011e18);
    try {
        form11::CalculateClick(t.ws);
        ADD_FAILURE() << "no error";
    } catch (const TooLarge& e) {
        const std::string msg = e.what();
        EXPECT_NE(msg.find("too large to calculate: it holds 1E18 atoms of C"), std::string::npos)
            << msg;
    }
}

}  // namespace
}  // namespace tess::testing
