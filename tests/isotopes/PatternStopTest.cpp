// A calculation that does not finish (an error part-way, Cancel in its progress dialog) leaves no
// pattern: the redraw, Copy and the two saves find none, instead of the old centroid and span
// beside a half-finished, unnormalised mc.
#include <gtest/gtest.h>

#include <functional>

#include "PatternTestSupport.h"
#include "core/Errors.h"
#include "isotopes/Pattern.h"
#include "isotopes/Plot.h"
#include "isotopes/Save.h"

namespace tess::testing {
namespace {

// Element 1 of the worked example, then two more; the third element's abundance text is the
// failure the case names.
std::vector<TestElement> ThreeElements(const std::string& thirdX1) {
    return {WorkedExampleElement(),
            {"Aa", "10", 1, {{0, "90"}, {1, "10"}}, "3"},
            {"Bb", "20", 1, {{0, "80"}, {1, thirdX1}}, "2"}};
}

void ExpectNoPatternToUse(PatternFixture& t) {
    EXPECT_FALSE(form11::PatternReady(t.f));
    const size_t drawn = t.platform.canvas.calls.size();
    t.f.SpinEdit1.SetText("2");  // a charge change redraws, when there is a pattern
    form11::SpinEdit2Change(t.ws);
    EXPECT_EQ(t.platform.canvas.calls.size(), drawn) << "nothing redrawn";
    t.platform.messages.clear();
    t.platform.saveAnswers = {t.dir.file("pattern.txt"), t.dir.file("special.txt")};
    form11::SaveNormal1Click(t.ws);
    form11::Save1Click(t.ws);
    form11::Copy1Click(t.ws);
    EXPECT_EQ(t.platform.messages, std::vector<std::string>(3, form11::kNoPatternMessage));
    EXPECT_EQ(t.platform.clipboardCopies, 0);
    EXPECT_FALSE(t.dir.exists("pattern.txt"));
    EXPECT_FALSE(t.dir.exists("special.txt"));
}

TEST(PatternStopTest, StoppedCalculationLeavesNoPatternToUse) {
    struct Case {
        std::string name;
        std::vector<TestElement> elements;
        int stopAt;  // Cancel at this progress report
        std::function<void(PatternFixture&)> expectThrow;
    };
    const std::vector<Case> cases{
        {"bad abundance text on the third element", ThreeElements("x"), 0,
         [](PatternFixture& t) { EXPECT_THROW(form11::CalculateClick(t.ws), ConversionError); }},
        {"negative abundance on the third element", ThreeElements("-10"), 0,
         [](PatternFixture& t) { EXPECT_THROW(form11::CalculateClick(t.ws), InOutError); }},
        {"Cancel before the second element", ThreeElements("20"), 2,
         [](PatternFixture& t) { EXPECT_THROW(form11::CalculateClick(t.ws), Cancelled); }},
        // 4000 atoms split evenly between two offsets: millions of multiply-adds, so progress is
        // reported between passes too.
        {"Cancel within the passes",
         {{"Hh", "1", 1, {{0, "50"}, {1, "50"}}, "4000"}},
         3,
         [](PatternFixture& t) { EXPECT_THROW(form11::CalculateClick(t.ws), Cancelled); }},
        {"line count", ThreeElements("20"), 0,
         [](PatternFixture& t) {
             t.dir.write("abundances.txt", "1\t0\n");
             form11::CalculateClick(t.ws);
             EXPECT_EQ(t.platform.messages.size(), 1u);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PatternFixture t;
        t.setElements({WorkedExampleElement()}, 71.0);
        form11::CalculateClick(t.ws);
        ASSERT_TRUE(form11::PatternReady(t.f));
        ASSERT_EQ(t.platform.progressDone, 1);
        t.setElements(c.elements, 100.0);
        t.platform.progress.clear();
        t.platform.stopAt = c.stopAt;
        c.expectThrow(t);
        EXPECT_EQ(t.platform.progressDone, 2)
            << "the progress dialog closes however the command ends";
        if (c.stopAt > 0) {
            EXPECT_EQ(static_cast<int>(t.platform.progress.size()), c.stopAt);
        }
        ExpectNoPatternToUse(t);

        // The next calculation that finishes gives a pattern again.
        t.platform.stopAt = 0;
        t.setElements({WorkedExampleElement()}, 71.0);
        form11::CalculateClick(t.ws);
        EXPECT_TRUE(form11::PatternReady(t.f));
        EXPECT_EQ(t.f.mc[71], 100.0);
    }
}

// Progress goes from 0 towards 1, per element and, in long elements, between passes.
TEST(PatternStopTest, ProgressIsReportedAsTheAtomsAreDone) {
    PatternFixture t;
    t.setElements({{"Hh", "1", 1, {{0, "50"}, {1, "50"}}, "4000"},
                   {"Aa", "10", 1, {{0, "90"}, {1, "10"}}, "1000"}},
                  14000.0);
    form11::CalculateClick(t.ws);
    ASSERT_TRUE(form11::PatternReady(t.f));
    ASSERT_GT(t.platform.progress.size(), 3u);
    double last = -1;
    for (const auto& [what, fraction] : t.platform.progress) {
        EXPECT_EQ(what, "Calculating the isotope pattern");
        EXPECT_GE(fraction, last);
        EXPECT_LE(fraction, 1.0);
        last = fraction;
    }
    EXPECT_EQ(t.platform.progress.front().second, 0.0);
    bool secondElement = false;
    for (const auto& report : t.platform.progress) secondElement |= report.second == 0.8;
    EXPECT_TRUE(secondElement) << "the second element starts after 4000 of 5000 atoms";
    EXPECT_EQ(t.platform.progressDone, 1);
}

}  // namespace
}  // namespace tess::testing
