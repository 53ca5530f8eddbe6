// The plot's layout as numbers, apart from the order of drawing: the same picture at other sizes,
// and the charge: 0 refused in words, a negative charge (an anion) drawn at positive m/z.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "PlotFixture.h"
#include "core/Errors.h"
#include "core/NumberText.h"
#include "isotopes/Plot.h"
#include "isotopes/PlotLayout.h"

namespace tess::testing {
namespace {

std::vector<std::string> Texts(const std::vector<PlotLabel>& labels) {
    std::vector<std::string> out;
    for (const auto& l : labels) out.push_back(l.text);
    return out;
}

// The layout of the window's size is what the redraw paints, call for call.
TEST(PlotLayout, PaintingTheLayoutIsTheRedraw) {
    PlotFixture t;
    t.setWorkedExample();
    t.f.Formula.Text = "Cl2";
    form11::Spectrum1Click(t.ws);
    const auto drawn = t.calls();

    RecordingCanvas other;
    form11::PaintSpectrum(form11::LayoutAsDrawn(t.ws, 1116, 585), other);
    ASSERT_EQ(other.calls.size(), drawn.size());
    for (size_t i = 0; i < drawn.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(other.calls[i].kind, drawn[i].kind);
        EXPECT_EQ(other.calls[i].x1, drawn[i].x1);
        EXPECT_EQ(other.calls[i].y1, drawn[i].y1);
        EXPECT_EQ(other.calls[i].text, drawn[i].text);
        EXPECT_EQ(other.calls[i].pen.Colour, drawn[i].pen.Colour);
        EXPECT_EQ(other.calls[i].font.Colour, drawn[i].font.Colour);
    }
}

TEST(PlotLayout, WorkedExampleNumbersAtTwoSizes) {
    struct Case {
        int width, height;
        PlotPoint frameBottomLeft, frameTopRight, averageTop, label70, stick72Top;
    };
    // At twice the size every position doubles, give or take the rounding of each mapping.
    const std::vector<Case> cases = {
        {1116, 585, {57, 557}, {1100, 6}, {579, 6}, {353, 84}, {753, 251}},
        {2232, 1170, {115, 1115}, {2201, 11}, {1158, 11}, {706, 167}, {1505, 502}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        PlotFixture t;
        t.setWorkedExample();
        form11::Spectrum1Click(t.ws);
        const PlotLayout l = form11::LayoutAsDrawn(t.ws, c.width, c.height);
        EXPECT_EQ(l.frame[0], c.frameBottomLeft);
        EXPECT_EQ(l.frame[2], c.frameTopRight);
        EXPECT_EQ(l.average.to, c.averageTop);
        ASSERT_EQ(l.positionLabels.size(), 2u);
        EXPECT_EQ(l.positionLabels[0].at, c.label70);
        EXPECT_EQ(l.sticks.size(), 7u);
        EXPECT_EQ(l.sticks[5].to, c.stick72Top);
        EXPECT_EQ(Texts(l.yLabels), (std::vector<std::string>{"0.00", "20.00", "40.00", "60.00",
                                                              "80.00", "100.00", "120.00"}));
        EXPECT_EQ(l.xLabels[0].text, "68.00");
        EXPECT_EQ(l.xLabels[2].text, "74.00");
        // The clearing rectangle lies beyond the picture on every side.
        EXPECT_LT(std::min(l.clear.from.x, l.clear.to.x), 0);
        EXPECT_GT(std::max(l.clear.from.x, l.clear.to.x), c.width);
        EXPECT_LT(std::min(l.clear.from.y, l.clear.to.y), 0);
        EXPECT_GT(std::max(l.clear.from.y, l.clear.to.y), c.height);
    }
}

// The layout for another size changes nothing of the window: boxes, range and span stay.
TEST(PlotLayout, LayingOutChangesNothing) {
    PlotFixture t;
    t.setWorkedExample();
    t.f.Edit1.Text = "70";
    t.f.Edit2.Text = "72";
    form11::Button1Click(t.ws);
    const size_t drawn = t.calls().size();
    const PlotLayout l = form11::LayoutAsDrawn(t.ws, 3000, 1500);
    EXPECT_EQ(l.xLabels[0].text, "70.00") << "the range as the window shows it";
    EXPECT_EQ(l.xLabels[2].text, "72.00");
    EXPECT_EQ(t.f.Edit1.Text, "70");
    EXPECT_EQ(t.f.dxmax, 72.0);
    EXPECT_EQ(t.f.gwidth, 1116);
    EXPECT_EQ(t.calls().size(), drawn);
}

struct ChargeCase {
    const char* typed;
    const char* fw1;
    double dxmin, dxmax;
    const char* title;
    std::vector<std::string> positions;
};

// The worked example (fw 71, peaks at masses 70 and 72) at several charges: an anion lies at
// mass / |z| like the cation, and only the title shows its sign.
TEST(PlotCharge, NegativeChargesPlotAtPositiveMz) {
    const std::vector<ChargeCase> cases = {
        {"1", "71", 68, 74, "Cl2 (Charge:1)", {"70.00", "72.00"}},
        {"2", "35.5", 34, 37, "Cl2 (Charge:2)", {"35.00", "36.00"}},
        {"-1", "71", 68, 74, "Cl2 (Charge:-1)", {"70.00", "72.00"}},
        {"-2", "35.5", 34, 37, "Cl2 (Charge:-2)", {"35.00", "36.00"}},
        {"-3", "23.66666", 68.0 / 3, 74.0 / 3, "Cl2 (Charge:-3)", {"23.33", "24.00"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        PlotFixture t;
        t.setWorkedExample();
        t.f.Formula.Text = "Cl2";
        t.f.SpinEdit1.SetText(c.typed);
        form11::Spectrum1Click(t.ws);
        EXPECT_EQ(t.f.fw1.Text, c.fw1);
        EXPECT_EQ(t.f.dxmin, c.dxmin);
        EXPECT_EQ(t.f.dxmax, c.dxmax);
        const PlotLayout l = form11::LayoutAsDrawn(t.ws, 1116, 585);
        EXPECT_EQ(l.title.text, c.title);
        EXPECT_EQ(Texts(l.positionLabels), c.positions);
        // Same geometry whatever the charge and its sign: frame, average line, the 100 % stick.
        EXPECT_EQ(l.frame[0], (PlotPoint{57, 557}));
        EXPECT_EQ(l.average.from.x, 579);
        EXPECT_EQ(l.sticks[3].from.x, 405);
    }
}

TEST(PlotCharge, ZeroIsRefusedInWordsBeforeAnythingChanges) {
    PlotFixture t;
    t.setWorkedExample();
    form11::Spectrum1Click(t.ws);
    const size_t drawn = t.calls().size();
    try {
        t.f.SpinEdit1.SetText("0");
        ADD_FAILURE() << "no error";
    } catch (const PlatformError& e) {
        EXPECT_EQ(std::string(e.what()), form11::kChargeZeroMessage);
    }
    EXPECT_NE(std::string(form11::kChargeZeroMessage).find("must not be 0"), std::string::npos);
    EXPECT_EQ(t.f.fw1.Text, "71");
    EXPECT_EQ(t.f.Edit1.Text, "68");
    EXPECT_EQ(t.calls().size(), drawn);
    EXPECT_THROW(form11::LayoutAsDrawn(t.ws, 100, 100), DivisionByZero);
}

// The window paints the layout it kept while nothing it is made of changed. After every change of
// any one input, what it paints must be what a fresh layout of the same moment gives, and the
// change must show (a key that missed the input would paint the old picture).
TEST(PlotLayout, TheKeptLayoutFollowsEveryInput) {
    PlotFixture t;
    t.setWorkedExample();
    t.f.Formula.Text = "Cl2";
    std::unique_ptr<ScopedDecimalSeparator> comma;
    struct Step {
        const char* what;
        std::function<void()> change;
        bool changesPicture;
    };
    const Step steps[] = {
        {"first redraw", [] {}, true},
        {"the same again", [] {}, false},
        {"charge 2", [&] { t.f.SpinEdit1.SetText("2"); }, true},
        {"charge -2 (title only)", [&] { t.f.SpinEdit1.SetText("-2"); }, true},
        {"charge 1", [&] { t.f.SpinEdit1.SetText("1"); }, true},
        {"threshold 70", [&] { t.f.SpinEdit2.SetText("70"); }, true},
        {"positions hidden", [&] { t.f.CheckBox1.Checked = false; }, true},
        {"positions shown", [&] { t.f.CheckBox1.Checked = true; }, true},
        {"formula text", [&] { t.f.Formula.Text = "Cl2 (typed)"; }, true},
        {"one intensity", [&] { t.f.mc[73] = 50.0; }, true},
        {"intensity -0 for 0 (same picture, other bits)", [&] { t.f.mc[72] = -0.0; }, false},
        {"centroid", [&] { t.f.wcal = 72.25; }, true},
        {"formula weight", [&] { t.ws.fw = 71.5; }, true},
        {"an ion named",
         [&] {
             t.f.ionActive = true;
             t.f.ionfw = 72.5;
             t.f.exact.ionLabel = "[M+H]+";
         },
         true},
        {"another ion label", [&] { t.f.exact.ionLabel = "[M+Na]+"; }, true},
        {"decimal comma", [&] { comma = std::make_unique<ScopedDecimalSeparator>(','); }, true},
        {"typed range",
         [&] {
             t.f.Edit1.Text = "69";
             t.f.Edit2.Text = "75";
         },
         true},
    };
    PlotLayout before;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.change();
        if (std::string(s.what) == "typed range")
            form11::Button1Click(t.ws);
        else
            form11::Spectrum1Click(t.ws);
        const PlotLayout painted = t.f.keptLayout.layout;
        const PlotLayout fresh = form11::LayoutAsDrawn(t.ws, 1116, 585);
        EXPECT_EQ(painted, fresh);
        EXPECT_EQ(!(painted == before), s.changesPicture);
        before = painted;
    }
}

}  // namespace
}  // namespace tess::testing
