// What the main window does with a formula whose reading marks an amount for the fit: the
// lines it writes and the fitting window's selection. What the reader makes of a text (values,
// refusals, warnings) is tested on chem values in tests/chem/FormulaReadingTest.cpp.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "Recording.h"
#include "app/Workspace.h"
#include "composition/TypedFormula.h"
#include "core/NumberText.h"
#include "core/TextFile.h"
#include "fitting/Fitting.h"

namespace tess {
namespace {

using form1::FormulaCol;
using ::testing::HasSubstr;
using testing::RecordingPlatform;

const std::string kData = TESSALINE_DATAFILES_DIR;

class FormulaReading : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!FileExists(JoinPath(kData, "Kestra.ini"))) GTEST_SKIP() << "no shipped data set";
    }
    RecordingPlatform p;
    Workspace ws{p, kData};
};

// X·nH2O: the water line with Scale 1, marked Selected for the fit, and a note that says so.
TEST_F(FormulaReading, UnknownAmountIsMarkedForTheFit) {
    form1::BuildFormulaClick(ws, "CuSO4·nH2O");
    const CellGrid& lines = ws.Form1.StringGrid1;
    ASSERT_EQ(lines.RowCount(), 5);
    EXPECT_EQ(lines.Cell(FormulaCol::Name, 4), "water");
    EXPECT_EQ(lines.Cell(FormulaCol::Scale, 4), "1");
    ASSERT_EQ(ws.Form1.FormulaBar.warnings.size(), 1u);
    EXPECT_THAT(ws.Form1.FormulaBar.warnings[0], HasSubstr("Selected"));
    form1::FoundMatching1Click(ws);
    for (int r = 1; r <= 4; ++r)
        EXPECT_EQ(ws.Form8.StringGrid1.Cell(0, r), r == 4 ? "Selected" : "") << r;
}

}  // namespace
}  // namespace tess
