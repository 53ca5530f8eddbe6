// Mass_Spec: the main window's formula handed to the isotope window.
#include <gtest/gtest.h>

#include "PatternTestSupport.h"
#include "composition/Calculate.h"
#include "composition/HandOff.h"
#include "core/Errors.h"

namespace tess::testing {
namespace {

const std::string kNothing = "Nothing is defined in the working grids!!";
const std::string kDefine = "Define your formula first!!";

// C, H, O in the order of the composition calculation's worked example, and chlorine.
std::vector<TestElement> Chno(const std::string& c, const std::string& h, const std::string& o,
                              const std::string& cl = "0") {
    return {{"C", "12.011", 1, {{0, "98.8922"}, {1, "1.1078"}}, c},
            {"H", "1.008", 1, {{0, "99.984426"}, {1, "0.015574"}}, h},
            {"O", "15.999", 2, {{0, "99.76206"}, {1, "0.0379"}, {2, "0.20004"}}, o},
            {" Cl ", "35.45", 2, {{0, "75.7647"}, {2, "24.2353"}}, cl}};
}

TEST(HandOffTest, BeforeAnyCalculationBothMessagesAndNothingElse) {
    PatternFixture t;  // the totals row is still empty
    form1::Mass_SpecClick(t.ws);
    EXPECT_EQ(t.platform.messages, (std::vector<std::string>{kNothing, kDefine}));
    EXPECT_EQ(t.f.Formula.Text, "");
    EXPECT_FALSE(t.f.Window.Visible);
    EXPECT_TRUE(t.f.mc.empty());
}

TEST(HandOffTest, FormulaTextAndCalculation) {
    struct Case {
        std::string name;
        std::vector<TestElement> elements;
        double fw;
        std::string formula;  // empty: refused
        std::vector<std::string> messages;
    };
    const std::vector<Case> cases{
        {"methane: a total of 1 is written", Chno("1", "4", "0"), 16.043, "C1H4", {}},
        {"fractional total, trimmed symbol",
         Chno("6", "7", "0.5", "2"),
         158.0215,
         "C6H7O0.5Cl2",
         {}},
        {"every total 0", Chno("0", "0", "0"), 0, "", {kDefine}},
        {"only a negative total", Chno("0", "-2", "0"), 0, "", {kDefine}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PatternFixture t;
        t.setElements(c.elements, c.fw);
        form1::Mass_SpecClick(t.ws);
        EXPECT_EQ(t.platform.messages, c.messages);
        EXPECT_EQ(t.f.Formula.Text, c.formula);
        EXPECT_EQ(t.f.Window.Visible, !c.formula.empty());
        EXPECT_EQ(t.f.mc.empty(), c.formula.empty()) << "the pattern is calculated";
    }
}

// A total cell left empty after a positive one: the first message, then the conversion error
// of the formula text; the Formula box and the pattern stay.
TEST(HandOffTest, EmptyTotalAfterAPositiveOneStopsTheCommand) {
    PatternFixture t;
    t.setElements(Chno("1", "4", "0"), 16.043);
    t.setTotal(3, "");
    EXPECT_THROW(form1::Mass_SpecClick(t.ws), ConversionError);
    EXPECT_EQ(t.platform.messages, std::vector<std::string>{kNothing});
    EXPECT_EQ(t.f.Formula.Text, "");
    EXPECT_TRUE(t.f.mc.empty());
}

// An error in the isotope calculation stops the hand-off before the window is shown.
TEST(HandOffTest, FailingCalculationLeavesTheWindowHidden) {
    PatternFixture t;
    t.setElements(Chno("1", "4", "0"), 16.043);
    ASSERT_EQ(std::remove(t.dir.file("abundances.txt").c_str()), 0);
    EXPECT_THROW(form1::Mass_SpecClick(t.ws), InOutError);
    EXPECT_EQ(t.f.Formula.Text, "C1H4");
    EXPECT_FALSE(t.f.Window.Visible);
}

// With Correlate_with_MS ticked every composition calculation ends with the hand-off, so a change
// of the formula recomputes the pattern; unticked, the isotope window is left alone.
TEST(HandOffTest, CorrelateWithMsRecomputesOnEveryFormulaChange) {
    PatternFixture t;
    t.setElements(Chno("0", "0", "0"), 0);
    TForm1& m = t.ws.Form1;
    // One formula line: C6H6 at Scale 1.
    m.StringGrid1.SetCell(form1::FormulaCol::Scale, form1::kFirstLine, "1");
    for (int k = 1; k <= 4; ++k) m.StringGrid3.SetCell(k, form1::kFirstLine, "0");
    m.StringGrid3.SetCell(1, form1::kFirstLine, "6");
    m.StringGrid3.SetCell(2, form1::kFirstLine, "6");

    form1::Calculate1Click(t.ws);
    EXPECT_FALSE(t.f.Window.Visible);
    EXPECT_TRUE(t.f.mc.empty());

    m.Correlate_with_MS.Checked = true;
    form1::Calculate1Click(t.ws);
    EXPECT_TRUE(t.f.Window.Visible);
    EXPECT_EQ(t.f.Formula.Text, "C6H6");
    EXPECT_EQ(t.f.mz, 78);  // 72.066 -> 72, 6.048 -> 6
    EXPECT_EQ(t.f.mc[78], 100.0);

    t.f.Window.Hide();
    m.StringGrid1.SetCell(form1::FormulaCol::Scale, form1::kFirstLine, "2");  // the Scale changes
    form1::Calculate1Click(t.ws);
    EXPECT_TRUE(t.f.Window.Visible);
    EXPECT_EQ(t.f.Formula.Text, "C12H12");
    EXPECT_EQ(t.f.mz, 156);
    EXPECT_EQ(t.f.StringGrid1.Cell(form11::WorkingCol::Atoms, 1), "12");
    EXPECT_EQ(t.f.mc[156], 100.0);
    EXPECT_TRUE(t.platform.messages.empty());
}

}  // namespace
}  // namespace tess::testing
