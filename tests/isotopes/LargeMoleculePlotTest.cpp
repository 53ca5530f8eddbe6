// A large molecule's picture, copied table and saved file show its pattern: the bins at the masses
// on the axis, the base peak among them. Up to a few kDa the bins are those of the window counted
// from the centre bin, as ever.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "PatternTestSupport.h"
#include "composition/HandOff.h"
#include "composition/TypedFormula.h"
#include "isotopes/Export.h"
#include "isotopes/Plot.h"
#include "isotopes/PlotLayout.h"

namespace tess::testing {
namespace {

struct Row {
    double mz = 0, percent = 0;
    long long bin = 0;
};

std::vector<Row> PlottedRows(const Workspace& ws) {
    std::istringstream in(form11::PatternTable(ws, form11::TableRows::Plotted, {',', "\n"}));
    std::vector<Row> rows;
    std::string line;
    std::getline(in, line);  // the header
    while (std::getline(in, line)) {
        Row r;
        char comma;
        std::istringstream fields(line);
        fields >> r.mz >> comma >> r.percent >> comma >> r.bin;
        rows.push_back(r);
    }
    return rows;
}

TEST(LargeMoleculePlot, ShowsThePatternAtTheMassesOnTheAxis) {
    struct Case {
        const char* name;
        const char* formula;
        bool moved;  // the bins shown lie away from the window counted from the centre bin
    };
    const Case cases[] = {
        {"benzene", "C6H6", false},
        {"insulin", "C254H377N65O75S6", false},
        {"70 kDa protein", "C3000H4800N830O900S25", true},
        // Counted from the centre bin, its window held only the low tail: no base peak at all.
        {"300 kDa protein", "C13000H21000N3600O3900S100", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PatternFixture t;
        for (const auto& e : std::filesystem::directory_iterator(TESSALINE_DATAFILES_DIR))
            std::filesystem::copy_file(e.path(), t.dir.file(e.path().filename().string()));
        LazyLoadGuard(t.ws);
        form1::BuildFormulaClick(t.ws, c.formula);
        form1::Mass_SpecClick(t.ws);
        ASSERT_TRUE(t.platform.messages.empty());
        const PlotRange r = form11::PlotRangeOf(t.ws, RangeMode{});
        const std::vector<Row> rows = PlottedRows(t.ws);
        ASSERT_EQ(rows.size(), static_cast<size_t>(2 * r.ll + 1));
        EXPECT_EQ(rows.front().bin != t.f.mz - r.ll, c.moved);

        // The base peak is shown, and at least every bin above 1 % of it.
        double shown = 0;
        for (const Row& row : rows) shown = std::max(shown, row.percent);
        EXPECT_EQ(shown, 100.0);
        int strong = 0, strongShown = 0;
        for (double v : t.f.mc) strong += v > 1.0 ? 1 : 0;
        for (const Row& row : rows) strongShown += row.percent > 1.0 ? 1 : 0;
        EXPECT_EQ(strongShown, strong);

        // The tallest stick of the picture stands inside the frame.
        const PlotLayout& l = t.f.keptLayout.layout;
        ASSERT_FALSE(l.sticks.empty());
        const PlotSegment tallest = *std::min_element(
            l.sticks.begin(), l.sticks.end(),
            [](const PlotSegment& a, const PlotSegment& b) { return a.to.y < b.to.y; });
        EXPECT_GT(tallest.from.y - tallest.to.y, 100) << "a stick of 100 % is drawn";
        EXPECT_GE(tallest.from.x, l.frame[0].x);
        EXPECT_LE(tallest.from.x, l.frame[2].x);
        if (c.moved) {
            // Every bin shown lies on the axis.
            EXPECT_GE(rows.front().mz, r.dxmin - 1);
            EXPECT_LE(rows.back().mz, r.dxmax + 1);
        }
    }
}

}  // namespace
}  // namespace tess::testing
