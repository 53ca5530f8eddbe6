// Optimize as a long command: progress after every trial, Cancel that stops the run where it is,
// and the isotope hand-off of Correlate_with_MS run once, after the fit, instead of at every trial.
//
// Numbers: the optimiser's worked example (C 12.011, H 1.008, O 15.999; C6H6 x 1, H2O x 0.5
// "Selected", 10 % found for the water), whose trial Scales are 0.51, 0.501, 0.492, 0.483, ...
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "FittingSetup.h"
#include "core/Errors.h"
#include "core/FolderWatch.h"
#include "fitting/Fitting.h"

namespace tess {
namespace {

using namespace fittingtest;

// Makes a scratch folder with an abundance file for C, H and O the current directory, as the
// program opens that file by its bare name.
class AbundanceFolder {
  public:
    AbundanceFolder() {
        dir_.write(
            "abundances.txt",
            "1\t1\t0\t0\t0\t0\t0\t0\t0\t0\t98.93\t1.07\t0\t0\t0\t0\t0\t0\t0\t0\tC\r\n"
            "1\t1\t0\t0\t0\t0\t0\t0\t0\t0\t99.988\t0.012\t0\t0\t0\t0\t0\t0\t0\t0\tH\r\n"
            "2\t1\t2\t0\t0\t0\t0\t0\t0\t0\t99.757\t0.038\t0.205\t0\t0\t0\t0\t0\t0\t0\tO\r\n");
        char buf[4096];
        if (::getcwd(buf, sizeof buf)) saved_ = buf;
        EXPECT_NO_THROW(ChangeWorkingDirectory(dir_.path()));
    }
    ~AbundanceFolder() {
        if (!saved_.empty()) {
            EXPECT_NO_THROW(ChangeWorkingDirectory(saved_));
        }
    }
    const testing::TempDir& dir() const { return dir_; }

  private:
    testing::TempDir dir_;
    std::string saved_;
};

void WorkedExample(Session& s) {
    SetElements(s.ws, ExampleElements());
    SetFormula(s.ws, ExampleLines());
    form1::FoundMatching1Click(s.ws);
    s.ws.Form8.StringGrid1.SetCell(form8::UnitCol::Opt, 2, "Selected");
    s.ws.Form8.StringGrid1.SetCell(form8::UnitCol::FirstFound, 2, "10");
}

TEST(OptimizeProgress, EveryTrialReportsAndTheBarNeverGoesBack) {
    Session s;
    WorkedExample(s);
    int trials = 0;
    form8::OptimizeLimits limits;
    limits.afterTrial = [&](int) { ++trials; };
    form8::OptimizeClick(s.ws, limits);

    EXPECT_EQ(s.platform.keepGoingCalls, trials);
    EXPECT_EQ(s.platform.progressDoneCalls, 1);
    EXPECT_EQ(s.platform.progressWhat,
              "Optimize: fitting the Scale of formula line 2 (1 of 1), trial " + IntToStr(trials));
    const std::vector<double>& f = s.platform.progressFractions;
    ASSERT_FALSE(f.empty());
    for (size_t i = 0; i < f.size(); ++i) {
        EXPECT_GE(f[i], 0.0) << i;
        EXPECT_LE(f[i], 1.0) << i;
        if (i > 0) {
            EXPECT_GE(f[i], f[i - 1]) << i;
        }
    }
}

// Cancel at trial n leaves what a failure at that point leaves: the trial Scale last written, the
// tables of its refresh, Squares of its objective, and the deviation tables as they were.
TEST(OptimizeProgress, CancelStopsWhereTheRunIs) {
    for (const long long n : {1LL, 4LL, 30LL}) {
        SCOPED_TRACE(n);
        Session s;
        WorkedExample(s);
        TForm8& f8 = s.ws.Form8;
        f8.StringGrid3.SetCell(form8::DeviationCol::FirstFound, 1, "before");
        f8.StringGrid4.SetCell(form8::DeviationCol::FirstFound, 1, "before");
        s.platform.cancelAtCall = n;
        std::vector<std::string> scales, squares, calcd;
        form8::OptimizeLimits limits;
        limits.afterTrial = [&](int row) {
            scales.push_back(s.ws.Form1.StringGrid1.Cell(form1::FormulaCol::Scale, row));
            squares.push_back(f8.Squares.Text);
            calcd.push_back(f8.StringGrid1.Cell(form8::UnitCol::Calcd, row));
        };

        try {
            form8::OptimizeClick(s.ws, limits);
            ADD_FAILURE() << "not cancelled";
        } catch (const Cancelled& e) {
            EXPECT_STREQ(e.what(), kCancelledMessage);
        }

        ASSERT_EQ(static_cast<long long>(scales.size()), n);
        EXPECT_EQ(s.ws.Form1.StringGrid1.Cell(form1::FormulaCol::Scale, 2), scales.back());
        EXPECT_EQ(f8.StringGrid1.Cell(form8::UnitCol::Scale, 2), scales.back())
            << "the fitting table of that trial";
        EXPECT_EQ(f8.StringGrid1.Cell(form8::UnitCol::Calcd, 2), calcd.back());
        EXPECT_EQ(f8.Squares.Text, squares.back());
        EXPECT_EQ(f8.StringGrid3.Cell(form8::DeviationCol::FirstFound, 1), "before");
        EXPECT_EQ(f8.StringGrid4.Cell(form8::DeviationCol::FirstFound, 1), "before");
        EXPECT_EQ(s.platform.progressDoneCalls, 1);
    }
}

// With Correlate_with_MS ticked the trials compute no pattern; the final formula is handed over
// once, after the deviation tables, and the tick is back whatever happened.
TEST(OptimizeProgress, CorrelateHandsTheFinalFormulaOverOnce) {
    struct Case {
        const char* name;
        long long cancelAtCall;
        bool abundanceFile;
        bool fitWritten;  // deviation tables written
        bool handedOver;  // the final formula reached the isotope window's Formula box
    };
    const std::vector<Case> cases = {
        {"whole run", 0, true, true, true},
        {"cancelled: no pattern during the trials", 5, true, false, false},
        {"pattern fails after the fit: the fit stays", 0, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AbundanceFolder folder;
        Session s;
        WorkedExample(s);
        if (!c.abundanceFile) {
            ASSERT_EQ(::unlink(folder.dir().file("abundances.txt").c_str()), 0);
        }
        s.ws.Form1.Correlate_with_MS.Checked = true;
        s.platform.cancelAtCall = c.cancelAtCall;
        bool failed = false;
        try {
            form8::OptimizeClick(s.ws);
        } catch (const PlatformError&) {
            failed = true;
        }
        EXPECT_EQ(failed, c.cancelAtCall != 0 || !c.abundanceFile);
        EXPECT_TRUE(s.ws.Form1.Correlate_with_MS.Checked);
        EXPECT_EQ(s.ws.Form8.StringGrid3.Cell(form8::DeviationCol::FirstFound, 2).empty(),
                  !c.fitWritten);
        const CellGrid& totals = s.ws.Form1.StringGrid4;
        const std::string final = "C" + totals.Cell(1, form1::TotalsRow::Total) + "H" +
                                  totals.Cell(2, form1::TotalsRow::Total) + "O" +
                                  totals.Cell(3, form1::TotalsRow::Total);
        EXPECT_EQ(s.ws.Form11.Formula.Text, c.handedOver ? final : "");
        EXPECT_EQ(s.ws.Form11.Window.Visible, c.cancelAtCall == 0 && c.abundanceFile);
        if (c.cancelAtCall == 0 && c.abundanceFile) {
            EXPECT_FALSE(s.ws.Form11.mc.empty()) << "the pattern of the final formula";
        }
    }
}

}  // namespace
}  // namespace tess
