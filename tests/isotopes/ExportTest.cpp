// The pattern as a table: the CSV of File > Export Table..., the text Copy puts beside the
// picture, with the plot's m/z (charge applied) and a full stop in any locale.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PlotFixture.h"
#include "core/Errors.h"
#include "isotopes/Export.h"
#include "isotopes/Plot.h"

namespace tess::testing {
namespace {

using form11::TableRows;

// Without exact masses (these patterns come from no formula) nominal_mass and mz stay empty.
// The worked example: bins 71, 73, 75 at 100, 66.667, 11.111 (9 : 6 : 1), fw 71, wcal 72, so
// bin ii lies at mass ii - 1. Three bins are significant: the plotted bins are 68 .. 74.
constexpr const char* kWorkedPlotted =
    "m/z,intensity_percent,bin,nominal_mass,mz\r\n"
    "67.0000,0,68,,\r\n"
    "68.0000,0,69,,\r\n"
    "69.0000,0,70,,\r\n"
    "70.0000,100,71,,\r\n"
    "71.0000,0,72,,\r\n"
    "72.0000,66.6667,73,,\r\n"
    "73.0000,0,74,,\r\n";
constexpr const char* kWorkedSignificant =
    "m/z,intensity_percent,bin,nominal_mass,mz\r\n"
    "70.0000,100,71,,\r\n"
    "72.0000,66.6667,73,,\r\n"
    "74.0000,11.1111,75,,\r\n";
constexpr const char* kWorkedSignificantCharge2 =
    "m/z,intensity_percent,bin,nominal_mass,mz\r\n"
    "35.0000,100,71,,\r\n"
    "36.0000,66.6667,73,,\r\n"
    "37.0000,11.1111,75,,\r\n";

struct TableCase {
    const char* name;
    const char* charge;
    char decimal;  // the user's locale
    TableRows rows;
    const char* expected;
};

TEST(ExportTable, WorkedExampleByteForByte) {
    const std::vector<TableCase> cases = {
        {"plotted range", "1", '.', TableRows::Plotted, kWorkedPlotted},
        {"all significant bins", "1", '.', TableRows::Significant, kWorkedSignificant},
        {"comma locale keeps the full stop", "1", ',', TableRows::Plotted, kWorkedPlotted},
        {"charge 2 halves the m/z", "2", '.', TableRows::Significant, kWorkedSignificantCharge2},
        {"an anion of charge -2 as well", "-2", ',', TableRows::Significant,
         kWorkedSignificantCharge2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedDecimalSeparator sep(c.decimal);
        PlotFixture t;
        t.setWorkedExample();
        t.f.SpinEdit1.SetText(c.charge);
        form11::Spectrum1Click(t.ws);
        EXPECT_EQ(form11::PatternTable(t.ws, c.rows), c.expected);

        t.platform.saveAnswers.clear();
        form11::ExportTable(t.ws, t.dir.file("p.csv"), c.rows);
        EXPECT_EQ(t.dir.read("p.csv"), c.expected);
        EXPECT_TRUE(t.platform.messages.empty());
    }
}

TEST(ExportTable, NumbersKeepTheirDigits) {
    // m/z to 4 decimals, intensities to 6 significant digits, tiny ones in exponent form.
    PlotFixture t;
    t.setPattern(1000, 4, {{999, 0.00123456789}, {1000, 100.0}, {1001, 54.321987654}}, 1000.3,
                 1000.123456);
    t.f.SpinEdit1.SetValue(3);
    form11::Spectrum1Click(t.ws);
    EXPECT_EQ(form11::PatternTable(t.ws, TableRows::Significant, {';', "\n"}),
              "m/z;intensity_percent;bin;nominal_mass;mz\n"
              "332.9412;0.00123457;999;;\n"
              "333.2745;100;1000;;\n"
              "333.6078;54.322;1001;;\n");
    // Only bins above a threshold: the command line's --threshold.
    EXPECT_EQ(form11::PatternTable(t.ws, TableRows::Plotted, {',', "\n", 50.0}),
              "m/z,intensity_percent,bin,nominal_mass,mz\n"
              "333.2745,100,1000,,\n"
              "333.6078,54.322,1001,,\n");
}

TEST(ExportTable, NoPatternNoFile) {
    PlotFixture t;
    form11::ExportTable(t.ws, t.dir.file("p.csv"), TableRows::Plotted);
    EXPECT_EQ(t.platform.messages, std::vector<std::string>{form11::kNoPatternMessage});
    EXPECT_FALSE(t.dir.exists("p.csv"));
    // A pattern whose drawing never happened (span of another pattern) is no pattern either.
    t.setWorkedExample();
    form11::ExportTable(t.ws, t.dir.file("p.csv"), TableRows::Plotted);
    EXPECT_FALSE(t.dir.exists("p.csv"));
    EXPECT_EQ(t.platform.messages.size(), 2u);
}

TEST(ExportTable, AFailedWriteLeavesTheOldFile) {
    PlotFixture t;
    t.setWorkedExample();
    form11::Spectrum1Click(t.ws);
    t.dir.write("old.csv", "old");
    const std::string missingFolder = t.dir.file("no/such/folder/p.csv");
    EXPECT_THROW(form11::ExportTable(t.ws, missingFolder, TableRows::Plotted), InOutError);
    EXPECT_EQ(t.dir.read("old.csv"), "old");
}

TEST(ExportTable, CopyPutsTheTableBesideThePicture) {
    PlotFixture t;
    t.setWorkedExample();
    t.f.SpinEdit1.SetValue(2);
    t.f.Edit1.Text = "30";
    t.f.Edit2.Text = "40";
    form11::Button1Click(t.ws);
    form11::Copy1Click(t.ws);
    EXPECT_EQ(t.platform.clipboardCopies, 1);
    EXPECT_EQ(t.platform.clipboardText,
              "m/z\tintensity_percent\tbin\tnominal_mass\tmz\n"
              "33.5000\t0\t68\t\t\n"
              "34.0000\t0\t69\t\t\n"
              "34.5000\t0\t70\t\t\n"
              "35.0000\t100\t71\t\t\n"
              "35.5000\t0\t72\t\t\n"
              "36.0000\t66.6667\t73\t\t\n"
              "36.5000\t0\t74\t\t\n");
}

}  // namespace
}  // namespace tess::testing
