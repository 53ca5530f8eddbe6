// The composition calculation: totals, formula weight, percentages and the results table.
//
// Every case runs in a '.' and a ',' locale: the case data are written with '.', and loc()
// puts the separator in force into scales, weights and expected texts.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "Locale.h"
#include "Recording.h"
#include "app/Workspace.h"
#include "composition/Calculate.h"
#include "core/Errors.h"
#include "core/NumberText.h"

namespace tess {
namespace {

using form1::ElementRow;
using form1::FormulaCol;
using form1::kFirstLine;
using form1::kHeaderRow;
using form1::ResultsCol;
using form1::TotalsRow;
using testing::RecordingPlatform;

using testing::loc;

struct Element {
    std::string symbol;
    std::string weight;  // with '.'
};

struct Line {
    std::string scale;  // with '.'
    std::vector<std::string> counts;
};

using ResultRow = std::array<std::string, 3>;  // with '.'

// The element list as the loader leaves it: nelem+1 columns in every element-indexed table.
void setElements(Workspace& ws, const std::vector<Element>& elems) {
    const int cols = static_cast<int>(elems.size()) + 1;
    ws.nelem = cols - 1;
    ws.Form1.StringGrid2.SetColCount(cols);
    ws.Form1.StringGrid3.SetColCount(cols);
    ws.Form1.StringGrid4.SetColCount(cols);
    for (int k = 1; k < cols; ++k) {
        ws.Form1.StringGrid2.SetCell(k, ElementRow::Number, IntToStr(k));
        ws.Form1.StringGrid2.SetCell(k, ElementRow::Symbol, elems[k - 1].symbol);
        ws.Form1.StringGrid2.SetCell(k, ElementRow::Weight, loc(elems[k - 1].weight));
    }
}

// The formula table and the atom-count table, one row per line, as placing fragments leaves them.
void setFormula(Workspace& ws, const std::vector<Line>& lines) {
    const int rows = static_cast<int>(lines.size()) + 1;
    ws.Form1.StringGrid1.SetRowCount(rows);
    ws.Form1.StringGrid3.SetRowCount(rows);
    for (int r = 1; r < rows; ++r) {
        ws.Form1.StringGrid1.SetCell(FormulaCol::Scale, r, loc(lines[r - 1].scale));
        for (size_t k = 0; k < lines[r - 1].counts.size(); ++k)
            ws.Form1.StringGrid3.SetCell(static_cast<int>(k) + 1, r, lines[r - 1].counts[k]);
    }
}

std::vector<std::string> row(const CellGrid& g, int r) {
    std::vector<std::string> out;
    for (int k = 1; k < g.ColCount(); ++k) out.push_back(g.Cell(k, r));
    return out;
}

std::vector<std::string> locAll(std::vector<std::string> v) {
    for (auto& s : v) s = loc(s);
    return v;
}

std::vector<ResultRow> results(const CellGrid& g) {
    std::vector<ResultRow> out;
    for (int r = 0; r < g.RowCount(); ++r)
        out.push_back({g.Cell(ResultsCol::Element, r), g.Cell(ResultsCol::Content, r),
                       g.Cell(ResultsCol::Percent, r)});
    return out;
}

std::vector<ResultRow> withHeader(std::vector<ResultRow> rows) {
    for (auto& r : rows)
        for (auto& s : r) s = loc(s);
    rows.insert(rows.begin(), ResultRow{"Element", "Content", "Weight (%)"});
    return rows;
}

// The worked example of the calculation's description; weights chosen for the example.
const std::vector<Element> kCHO = {{"C", "12.011"}, {"H", "1.008"}, {"O", "15.999"}};
const std::vector<Line> kBenzeneHalfWater = {{"1", {"6", "6", "0"}}, {"0.5", {"0", "2", "1"}}};

class Calculate : public ::testing::TestWithParam<char> {
  protected:
    Calculate() : sep_(GetParam()), ws(platform, "/nonexistent") {}
    ScopedDecimalSeparator sep_;
    RecordingPlatform platform;
    Workspace ws;
};

INSTANTIATE_TEST_SUITE_P(Locales, Calculate, ::testing::Values('.', ','),
                         [](const auto& info) { return info.param == '.' ? "Point" : "Comma"; });

TEST_P(Calculate, WorkedExampleBenzeneAndHalfWater) {
    setElements(ws, kCHO);
    setFormula(ws, kBenzeneHalfWater);
    form1::Calculate1Click(ws);

    EXPECT_EQ(row(ws.Form1.StringGrid4, 0), (std::vector<std::string>{"C", "H", "O"}));
    EXPECT_EQ(row(ws.Form1.StringGrid4, 1), locAll({"6", "7", "0.5"}));
    // 6 x 12.011 + 7 x 1.008 + 0.5 x 15.999 = 72.066 + 7.056 + 7.9995 = 87.1215.
    EXPECT_DOUBLE_EQ(ws.fw, 87.1215);
    EXPECT_EQ(ws.Form1.Weight.Text, loc("87.1215"));
    // Percentages from 40-digit decimal arithmetic: 82.71896145038825..., 8.09903410753947073...,
    // 9.18200444207227836... . C lies too near a 15th-digit half to pin its text; H and O do not.
    const auto pct = row(ws.Form1.StringGrid4, 2);
    EXPECT_NEAR(static_cast<double>(StrToFloat(pct[0])), 82.718961450388251, 1e-12);
    EXPECT_EQ(pct[1], loc("8.09903410753947"));
    EXPECT_EQ(pct[2], loc("9.18200444207228"));
    EXPECT_EQ(results(ws.Form1.StringGrid5),
              withHeader({{"C", "6", "82.72"}, {"H", "7", "8.10"}, {"O", "0.5", "9.18"}}));
}

// Each partial total is written as general text and read back before the next line is added, so
// it is rounded to 15 significant digits in between. With Scale 0.1234567890123456 on two lines:
// the first sum is written 0.123456789012346, the second 0.123456789012346 + 0.1234567890123456
// = 0.2469135780246916 gives 0.246913578024692; summing without the round trip would give
// 0.2469135780246912, written 0.246913578024691.
TEST_P(Calculate, PartialTotalsGoThroughTheirText) {
    setElements(ws, {{"C", "12.011"}});
    setFormula(ws, {{"0.1234567890123456", {"1"}}, {"0.1234567890123456", {"1"}}});
    form1::Calculate1Click(ws);
    EXPECT_EQ(ws.Form1.StringGrid4.Cell(1, TotalsRow::Total), loc("0.246913578024692"));
}

struct EdgeCase {
    const char* name;
    std::vector<Element> elems;
    std::vector<Line> lines;
    std::vector<std::string> totals;       // row 1 of the totals table, with '.'
    std::vector<std::string> percentages;  // row 2, with '.'; empty: not checked
    std::string weight;                    // with '.'
    std::vector<ResultRow> listed;         // results rows below the header, with '.'
};

TEST_P(Calculate, EdgeCases) {
    const std::vector<EdgeCase> cases = {
        {"no formula lines", kCHO, {}, {"0", "0", "0"}, {"0", "0", "0"}, "0", {}},
        {"only counts 0",
         kCHO,
         {{"1", {"0", "0", "0"}}, {"2", {"0", "0", "0"}}},
         {"0", "0", "0"},
         {"0", "0", "0"},
         "0",
         {}},
        // Only the exact text "0" is skipped; with an empty Scale it is never converted.
        {"count 0 skips an empty Scale",
         kCHO,
         {{"", {"0", "0", "0"}}, {"1", {"0", "2", "1"}}},
         {"0", "2", "1"},
         {},
         "18.015",
         {{"H", "2", "11.19"}, {"O", "1", "88.81"}}},
        // Scale 0 adds 0; H and O still come in from the second line. fw = 1.008 + 7.9995.
        {"Scale 0 contributes nothing",
         kCHO,
         {{"0", {"6", "6", "0"}}, {"0.5", {"0", "2", "1"}}},
         {"0", "1", "0.5"},
         {},
         "9.0075",
         {{"H", "1", "11.19"}, {"O", "0.5", "88.81"}}},
        // O comes out at -1: left out of the weight (72.066 + 6.048), percentage "0", not listed.
        {"negative total left out",
         kCHO,
         {{"1", {"6", "6", "0"}}, {"-1", {"0", "0", "1"}}},
         {"6", "6", "-1"},
         {},
         "78.114",
         {{"C", "6", "92.26"}, {"H", "6", "7.74"}}},
        // A negative count subtracts as a negative Scale does.
        {"negative count subtracts",
         kCHO,
         {{"1", {"6", "6", "0"}}, {"1", {"0", "-2", "0"}}},
         {"6", "4", "0"},
         {},
         "76.098",
         {{"C", "6", "94.70"}, {"H", "4", "5.30"}}},
        // The first and the last column of the list count like any other:
        // CuCl2 = 63.546 + 2 x 35.45 = 134.446; Cu 47.2651..., Cl 52.7349...
        {"first and last element columns",
         {{"Cu", "63.546"}, {"H", "1.008"}, {"N", "14.007"}, {"O", "15.999"}, {"Cl", "35.45"}},
         {{"1", {"1", "0", "0", "0", "2"}}},
         {"1", "0", "0", "0", "2"},
         {},
         "134.446",
         {{"Cu", "1", "47.27"}, {"Cl", "2", "52.73"}}},
        // A symbol keeps its trailing blank in the results table.
        {"symbol with a trailing blank",
         {{"C ", "12.011"}, {"H", "1.008"}},
         {{"1", {"1", "4"}}},
         {"1", "4"},
         {},
         "16.043",
         {{"C ", "1", "74.87"}, {"H", "4", "25.13"}}},
        // Scientific Scale text converts; 2E-5 x 6 = 0.00012.
        {"tiny Scale",
         kCHO,
         {{"2e-5", {"6", "0", "0"}}},
         {"0.00012", "0", "0"},
         {"100", "0", "0"},
         "0.00144132",
         {{"C", "0.00012", "100.00"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingPlatform p;
        Workspace w(p, "/nonexistent");
        setElements(w, c.elems);
        setFormula(w, c.lines);
        form1::Calculate1Click(w);
        EXPECT_EQ(row(w.Form1.StringGrid4, 1), locAll(c.totals));
        if (!c.percentages.empty()) {
            EXPECT_EQ(row(w.Form1.StringGrid4, 2), locAll(c.percentages));
        }
        EXPECT_EQ(w.Form1.Weight.Text, loc(c.weight));
        EXPECT_EQ(results(w.Form1.StringGrid5), withHeader(c.listed));
    }
}

// The percentages of the listed elements add up to 100: [Cu(bpy)2(H2O)](ClO4)2 . 1.5 MeCN with
// current standard weights; each general-text percentage carries 15 digits, each two-decimal one
// is off by at most 0.005.
TEST_P(Calculate, PercentagesAddUpTo100) {
    setElements(ws, {{"H", "1.008"},
                     {"C", "12.011"},
                     {"N", "14.007"},
                     {"O", "15.999"},
                     {"Cl", "35.45"},
                     {"Cu", "63.546"}});
    setFormula(ws, {{"1", {"0", "0", "0", "0", "0", "1"}},
                    {"2", {"8", "10", "2", "0", "0", "0"}},
                    {"1", {"2", "0", "0", "1", "0", "0"}},
                    {"2", {"0", "0", "0", "4", "1", "0"}},
                    {"1.5", {"3", "2", "1", "0", "0", "0"}}});
    form1::Calculate1Click(ws);
    long double sum = 0, sum2 = 0;
    const int listed = ws.Form1.StringGrid5.RowCount() - 1;
    ASSERT_EQ(listed, 6);
    for (int k = 1; k <= 6; ++k)
        sum += StrToFloat(ws.Form1.StringGrid4.Cell(k, TotalsRow::Percent));
    for (int r = 1; r <= listed; ++r)
        sum2 += StrToFloat(ws.Form1.StringGrid5.Cell(ResultsCol::Percent, r));
    EXPECT_NEAR(static_cast<double>(sum), 100.0, 1e-11);
    EXPECT_NEAR(static_cast<double>(sum2), 100.0, 0.005 * listed);
}

struct FailureCase {
    const char* name;
    std::vector<Line> lines;        // replaces the worked example's formula
    std::vector<std::string> sums;  // totals row after the failure, with '.'
};

// A conversion error in the summing step stops the calculation: the totals row holds the partial
// sums written so far, while the percentages, fw, Weight and the results table still show the
// previous calculation (the worked example).
TEST_P(Calculate, FailureWhileSummingKeepsPartialSumsAndPreviousResults) {
    const std::vector<FailureCase> cases = {
        // A line appended and not filled yet: its first count cell is empty.
        {"empty line below a filled one",
         {{"1", {"6", "6", "0"}}, {"", {"", "", ""}}},
         {"6", "6", "0"}},
        // C of line 2 is already added when H fails.
        {"count not an integer", {{"1", {"6", "6", "0"}}, {"1", {"1", "x", "0"}}}, {"7", "6", "0"}},
        {"count with a decimal part",
         {{"1", {"6", "6", "0"}}, {"1", {"1.0", "1", "0"}}},
         {"6", "6", "0"}},
        // The Scale is converted at the first count that is not "0".
        {"Scale not a number", {{"1", {"6", "6", "0"}}, {"abc", {"0", "2", "1"}}}, {"6", "6", "0"}},
        // "00" is not skipped, so the empty Scale of line 1 is converted and fails at once.
        {"count 00 is converted",
         {{"", {"00", "0", "0"}}, {"1", {"6", "6", "0"}}},
         {"0", "0", "0"}},
        {"count with a blank in front", {{"", {" 0", "0", "0"}}}, {"0", "0", "0"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingPlatform p;
        Workspace w(p, "/nonexistent");
        setElements(w, kCHO);
        setFormula(w, kBenzeneHalfWater);
        form1::Calculate1Click(w);
        const auto pct = row(w.Form1.StringGrid4, 2);
        const auto res = results(w.Form1.StringGrid5);

        setFormula(w, c.lines);
        EXPECT_THROW(form1::Calculate1Click(w), ConversionError);
        EXPECT_EQ(row(w.Form1.StringGrid4, 1), locAll(c.sums));
        EXPECT_EQ(row(w.Form1.StringGrid4, 2), pct);
        EXPECT_DOUBLE_EQ(w.fw, 87.1215);
        EXPECT_EQ(w.Form1.Weight.Text, loc("87.1215"));
        EXPECT_EQ(results(w.Form1.StringGrid5), res);
    }
}

// A missing atomic weight of an element in use stops the weight step: the totals are complete,
// fw holds what was summed before that element (the order of effects of the calculation), and
// Weight, the percentages and the results table keep the previous calculation.
TEST_P(Calculate, MissingWeightStopsAtTheWeightStep) {
    setElements(ws, kCHO);
    setFormula(ws, kBenzeneHalfWater);
    form1::Calculate1Click(ws);
    const auto pct = row(ws.Form1.StringGrid4, 2);
    const auto res = results(ws.Form1.StringGrid5);

    ws.Form1.StringGrid2.SetCell(2, ElementRow::Weight, "");  // H
    setFormula(ws, {{"1", {"6", "6", "0"}}});
    EXPECT_THROW(form1::Calculate1Click(ws), ConversionError);
    EXPECT_EQ(row(ws.Form1.StringGrid4, 1), locAll({"6", "6", "0"}));
    EXPECT_DOUBLE_EQ(ws.fw, 72.066);
    EXPECT_EQ(ws.Form1.Weight.Text, loc("87.1215"));
    EXPECT_EQ(row(ws.Form1.StringGrid4, 2), pct);
    EXPECT_EQ(results(ws.Form1.StringGrid5), res);
}

// An element list loaded from a table with one line has no weights: a calculation that needs one
// stops with a conversion error; one that needs none (nothing present) runs through.
TEST_P(Calculate, NoWeightsLoaded) {
    setElements(ws, {{"C", ""}, {"H", ""}});
    setFormula(ws, {{"1", {"0", "0"}}});
    EXPECT_NO_THROW(form1::Calculate1Click(ws));
    EXPECT_EQ(ws.Form1.Weight.Text, "0");
    setFormula(ws, {{"1", {"1", "0"}}});
    EXPECT_THROW(form1::Calculate1Click(ws), ConversionError);
}

// Weights that cancel out to a formula weight of 0 must not put an infinity into a cell.
TEST_P(Calculate, ZeroFormulaWeightWithElementsPresentIsADivisionByZero) {
    setElements(ws, {{"X", "0"}});
    setFormula(ws, {{"1", {"3"}}});
    EXPECT_THROW(form1::Calculate1Click(ws), DivisionByZero);
    EXPECT_EQ(ws.Form1.Weight.Text, "0");
    EXPECT_EQ(ws.Form1.StringGrid4.Cell(1, TotalsRow::Percent), "");
}

// A total beyond the range of a double stops the command instead of writing an infinity, in words
// that name the element, the line and its Scale (not "Floating point overflow").
TEST_P(Calculate, OverflowingTotalStops) {
    setElements(ws, {{"C", "12.011"}});
    setFormula(ws, {{"1e308", {"10"}}});
    try {
        form1::Calculate1Click(ws);
        ADD_FAILURE() << "no error";
    } catch (const PlatformError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "The number of C atoms is too large to calculate: formula line 1 has the Scale "
                  "1e308 times 10 atoms. Check the Scale.");
    }
    EXPECT_EQ(ws.Form1.StringGrid4.Cell(1, TotalsRow::Total), "0");
    EXPECT_EQ(ws.fw, 0);
}

// With Correlate_with_MS ticked the isotope hand-off runs as the last step, and only after a
// calculation that completed. With no positive total the hand-off shows its message and stops,
// which makes its run visible here without an abundance file.
TEST_P(Calculate, HandOffRunsLastWhenCorrelateWithMsIsChecked) {
    struct Case {
        const char* name;
        bool checked;
        std::vector<Line> lines;
        bool fails;
        std::vector<std::string> messages;
    };
    const std::vector<Case> cases = {
        {"checked", true, {{"1", {"0", "0", "0"}}}, false, {"Define your formula first!!"}},
        {"not checked", false, {{"1", {"0", "0", "0"}}}, false, {}},
        {"checked, calculation fails", true, {{"1", {"0", "x", "0"}}}, true, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingPlatform p;
        Workspace w(p, "/nonexistent");
        w.Form1.Correlate_with_MS.Checked = c.checked;
        setElements(w, kCHO);
        setFormula(w, c.lines);
        if (c.fails) {
            EXPECT_THROW(form1::Calculate1Click(w), ConversionError);
        } else {
            form1::Calculate1Click(w);
            EXPECT_EQ(w.Form1.StringGrid5.Cell(ResultsCol::Element, kHeaderRow), "Element");
        }
        EXPECT_EQ(p.messages, c.messages);
    }
}

// The design-time tables (45 columns, one empty formula line) are what Mass_Spec and the
// optimiser may calculate on before anything is loaded: the empty count cells do not convert.
TEST_P(Calculate, DesignTimeTablesStopAtTheEmptyLine) {
    EXPECT_THROW(form1::Calculate1Click(ws), ConversionError);
    EXPECT_EQ(ws.Form1.StringGrid4.Cell(44, TotalsRow::Total), "0");
    EXPECT_EQ(ws.Form1.Weight.Text, "Weight");
}

}  // namespace
}  // namespace tess
