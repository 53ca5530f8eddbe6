// One Scale on show everywhere: after Optimize, after Apply best fit, after a nearest formula and
// after a Scale typed into the amount dialog, the formula, both data tables, Squares, the
// deviation tables and the verdict all belong to the same Scales, and the verdict says where
// Optimize's walk and the least-squares best fit part.
//
// The road: "[Ru(bpy)3]Cl2·6H2O" typed into the formula box on the shipped data set (C 12.011,
// H 1.008, N 14.007, O 15.999, Cl 35.45, Ru 101.07), found C 47.0, H 4.6, N 11.0, water
// "Selected". From 7 waters Optimize's walk stops at 7.0029 (C 47.00, H 5.00, N 10.96: every
// element within 0.40), from 6 at 6.0713 (C 48.05: 1.05 off), where a step no longer moves a
// two-decimal percentage; the least-squares best fit of the relative deviations is 5.70567 water
// from any start (C 48.48, H 4.80, N 11.31). The percentages at both
// Scales are worked in exact rational arithmetic below (Python's fractions, by hand), not by the
// code under test.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>

#include "FittingSetup.h"
#include "chem/VerdictText.h"
#include "composition/Editing.h"
#include "composition/TypedFormula.h"
#include "fitting/Fitting.h"
#include "fitting/Verdict.h"

namespace tess {
namespace {

using fittingtest::Session;
using form8::ElementCol;
using form8::UnitCol;
using testing::loc;

constexpr int kWater = 4;  // formula line of the water: Ru, bpy, Cl, water

struct Road {
    testing::RecordingPlatform platform;
    Workspace ws{platform, TESSALINE_DATAFILES_DIR};

    explicit Road(const std::string& water = "6") {
        formatSettings().DecimalSeparator = '.';  // the shipped files are written with '.'
        form1::BuildFormulaClick(ws, "[Ru(bpy)3]Cl2\xC2\xB7" + water + "H2O");
        form1::FoundMatching1Click(ws);
        ws.Form8.StringGrid1.SetCell(UnitCol::Opt, kWater, "Selected");
        for (const auto& [symbol, value] :
             {std::pair<std::string, std::string>{"C", "47.0"}, {"H", "4.6"}, {"N", "11.0"}})
            ws.Form8.StringGrid2.SetCell(ElementCol::FirstFound, Row(symbol), value);
    }
    int Row(const std::string& symbol) const {
        const CellGrid& elem = ws.Form8.StringGrid2;
        for (int r = 1; r < elem.RowCount(); ++r)
            if (elem.Cell(ElementCol::Elem, r) == symbol) return r;
        ADD_FAILURE() << "no row for " << symbol;
        return 1;
    }
    std::string Scale() const {
        return ws.Form1.StringGrid1.Cell(form1::FormulaCol::Scale, kWater);
    }
    std::string Deviation(const std::string& symbol) const {
        return ws.Form8.StringGrid4.Cell(0, Row(symbol));
    }
    std::string Calcd(const std::string& symbol) const {
        return ws.Form8.StringGrid2.Cell(ElementCol::Calcd, Row(symbol));
    }
};

// Everything the window shows belongs to the formula's Scales: the unit data table's Scale
// column, the element percentages of the results, the deviation tables (Calcd − Found of the
// texts shown), Squares (the sum over those texts) and the verdict table.
void ExpectOneScale(const Road& road, const verdict::State& state) {
    const Workspace& ws = road.ws;
    const CellGrid& formula = ws.Form1.StringGrid1;
    const CellGrid& unit = ws.Form8.StringGrid1;
    for (int r = 1; r < formula.RowCount(); ++r)
        EXPECT_EQ(unit.Cell(UnitCol::Scale, r), formula.Cell(form1::FormulaCol::Scale, r)) << r;
    long double squares = 0;
    const verdict::Report rep = verdict::MakeReport(ws, state);
    ASSERT_EQ(rep.table.rows.size(), 3u);
    for (const verdict::Row& row : rep.table.rows) {
        SCOPED_TRACE(row.symbol);
        const long double calcd = StrToFloat(road.Calcd(row.symbol));
        const long double found =
            StrToFloat(ws.Form8.StringGrid2.Cell(ElementCol::FirstFound, road.Row(row.symbol)));
        squares += (calcd - found) * (calcd - found) / found / found;
        EXPECT_EQ(row.calcdText, road.Calcd(row.symbol));
        EXPECT_NEAR(static_cast<double>(StrToFloat(road.Deviation(row.symbol))),
                    static_cast<double>(calcd - found), 1e-12);
        // The verdict's sign is the deviation table's.
        EXPECT_NEAR(static_cast<double>(row.cells[0].deviation), static_cast<double>(calcd - found),
                    1e-9);
    }
    EXPECT_NEAR(static_cast<double>(StrToFloat(ws.Form8.Squares.Text)),
                static_cast<double>(squares), 1e-15);
}

TEST(ScalesAgree, OptimizeThenApplyBestFit) {
    struct Case {
        std::string start;  // water
        std::string walked;
        std::map<std::string, std::string> calcd, deviation;  // after Optimize
        bool passes;
        std::string line;
    };
    const std::string why =
        " Optimize stops where a step no longer changes a shown percentage; the best fit "
        "minimises the same sum at full precision.";
    const std::vector<Case> cases = {
        {"7",
         "7.0029",
         {{"C", "47.00"}, {"H", "5.00"}, {"N", "10.96"}},
         {{"C", "0"}, {"H", "0.4"}, {"N", "-0.04"}},
         true,
         "Optimize stopped at 7.0029; the least-squares best fit is 5.7 \xC2\xB1 0.9 (5.7057): "
         "1.2972 lower. Largest |Calcd \xE2\x88\x92 Found|: 0.40 (H) at Optimize's Scale, 1.48 (C) "
         "at the best fit." +
             why},
        {"6",
         "6.0713",
         {{"C", "48.05"}, {"H", "4.86"}, {"N", "11.21"}},
         {{"C", "1.05"}, {"H", "0.26"}, {"N", "0.21"}},
         false,
         "Optimize stopped at 6.0713; the least-squares best fit is 5.7 \xC2\xB1 0.9 (5.7057): "
         "0.3656 lower. Largest |Calcd \xE2\x88\x92 Found|: 1.05 (C) at Optimize's Scale, 1.48 (C) "
         "at the best fit." +
             why},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("from " + c.start);
        Road road(c.start);
        form8::OptimizeClick(road.ws);
        ASSERT_TRUE(road.platform.messages.empty()) << road.platform.messages.front();
        verdict::State state;
        verdict::NoteOptimized(road.ws, state);
        // Optimize's walk, as described, and its tables.
        EXPECT_EQ(verdict::FixedDecimals(StrToFloat(road.Scale()), 4), c.walked) << road.Scale();
        for (const auto& [symbol, calcd] : c.calcd) {
            EXPECT_EQ(road.Calcd(symbol), calcd) << symbol;
            EXPECT_EQ(road.Deviation(symbol), c.deviation.at(symbol)) << symbol;
        }
        ExpectOneScale(road, state);

        // The verdict says where the walk and the best fit part, by how much and why.
        verdict::Report rep = verdict::MakeReport(road.ws, state);
        ASSERT_TRUE(rep.fitCurrent);
        ASSERT_TRUE(rep.best.found) << rep.best.problem;
        EXPECT_NEAR(static_cast<double>(rep.best.scales[kWater - 1]), 5.70567, 5e-6);
        EXPECT_TRUE(rep.offerBestFit);
        EXPECT_EQ(rep.bestFitLine, c.line);
        EXPECT_EQ(rep.table.passes, c.passes) << rep.table.summary;

        // Apply best fit: the formula, the data tables, Squares, the deviation tables and the
        // verdict all move to the best fit together, and nothing is offered any more.
        verdict::ApplyBestFit(road.ws, rep.best);
        EXPECT_EQ(road.Scale().substr(0, 7), "5.70567");
        EXPECT_EQ(road.Calcd("C"), "48.48");
        EXPECT_EQ(road.Calcd("H"), "4.80");
        EXPECT_EQ(road.Calcd("N"), "11.31");
        EXPECT_EQ(road.Deviation("C"), "1.48");
        EXPECT_EQ(road.Deviation("H"), "0.2");
        EXPECT_EQ(road.Deviation("N"), "0.31");
        ExpectOneScale(road, state);
        rep = verdict::MakeReport(road.ws, state);
        EXPECT_FALSE(rep.fitCurrent);
        EXPECT_FALSE(rep.offerBestFit);
        EXPECT_EQ(rep.bestFitLine, "");
        EXPECT_FALSE(rep.table.passes);
        EXPECT_EQ(rep.table.summary,
                  "Fails the \xC2\xB1"
                  "0.4 criterion: C in Found1 (%) is 1.48 below the calculated value.");
    }
}

TEST(ScalesAgree, TheTablesFollowEveryChangeOfScale) {
    struct Case {
        const char* name;
        std::function<void(Road&)> change;
        std::string scale;  // of the water afterwards
    };
    const std::vector<Case> cases = {
        {"a nearest formula applied",
         [](Road& road) {
             // 7 H2O ranks first (largest deviation 0.40, as at 7.0029); 6 H2O moves the
             // shown percentages.
             const verdict::Report rep = verdict::MakeReport(road.ws, {});
             int six = -1;
             for (size_t i = 0; i < rep.alternatives.list.size(); ++i)
                 if (rep.alternatives.list[i].label == "6 \xC3\x97 water")
                     six = static_cast<int>(i);
             ASSERT_GE(six, 0);
             verdict::ApplyAlternative(road.ws, rep.alternatives, six);
         },
         "6"},
        {"the amount dialog",
         [](Road& road) {
             form1::StringGrid1SelectCell(road.ws, 0, kWater);
             road.ws.Form2.Edit1.Text = "6.5";
             form2::OK1Click(road.ws);
             EXPECT_TRUE(form8::FollowScales(road.ws));
         },
         "6.5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Road road;
        form8::OptimizeClick(road.ws);
        const std::string squares = road.ws.Form8.Squares.Text;
        c.change(road);
        EXPECT_EQ(road.Scale(), c.scale);
        EXPECT_NE(road.ws.Form8.Squares.Text, squares);
        ExpectOneScale(road, {});
        // Nothing more to follow.
        EXPECT_FALSE(form8::FollowScales(road.ws));
    }
}

TEST(ScalesAgree, WhatDoesNotFollow) {
    // Before any fit, the data tables follow a new Scale but no Squares or deviation appears.
    {
        Road road;
        form1::StringGrid1SelectCell(road.ws, 0, kWater);
        road.ws.Form2.Edit1.Text = "7";
        form2::OK1Click(road.ws);
        EXPECT_TRUE(form8::FollowScales(road.ws));
        EXPECT_EQ(road.ws.Form8.StringGrid1.Cell(UnitCol::Scale, kWater), "7");
        EXPECT_EQ(road.Calcd("C"), "47.00");
        EXPECT_EQ(road.ws.Form8.Squares.Text, "Squares");
        EXPECT_EQ(road.Deviation("C"), "");
    }
    // Another formula altogether: the tables wait for Found_Matching.
    {
        Road road;
        form8::OptimizeClick(road.ws);
        const std::string squares = road.ws.Form8.Squares.Text;
        form1::BuildFormulaClick(road.ws, "C6H6");
        EXPECT_FALSE(form8::FollowScales(road.ws));
        EXPECT_EQ(road.ws.Form8.Squares.Text, squares);
    }
    // A found value that is not a number: Optimize would stop at it; after Apply the sum has no
    // value and that element's deviation is empty, the others are shown.
    {
        Road road;
        form8::OptimizeClick(road.ws);
        road.ws.Form8.StringGrid2.SetCell(ElementCol::FirstFound, road.Row("N"), "11.O");
        verdict::ApplyBestFit(road.ws, verdict::MakeBestFit([&] {
                                  verdict::Input in = verdict::ReadInput(road.ws);
                                  in.elementFound.pop_back();  // the N value
                                  return in;
                              }()));
        EXPECT_EQ(road.ws.Form8.Squares.Text, "");
        EXPECT_EQ(road.Deviation("N"), "");
        EXPECT_NE(road.Deviation("C"), "");
    }
}

}  // namespace
}  // namespace tess
