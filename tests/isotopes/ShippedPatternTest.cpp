// The pattern of a real compound from the shipped data set, computed through the windows: the
// data files loaded as on first use, a formula line calculated, and Mass_Spec. The reference,
// tests/fixtures/isotopes/RuC30H24N6Cl2.txt, is the output of tools/isotope_reference.py: an exact
// rational convolution of the same abundances.txt, atom by atom, sharing no code with the
// program. Regenerate it with
//     tools/isotope_reference.py datafiles Ru1C30H24N6Cl2 >
//     tests/fixtures/isotopes/RuC30H24N6Cl2.txt
// whenever the shipped abundances change.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "ExactPatterns.h"
#include "PatternTestSupport.h"
#include "app/Workspace.h"
#include "composition/Calculate.h"
#include "composition/HandOff.h"
#include "core/Errors.h"
#include "isotopes/MassOfBin.h"
#include "isotopes/Pattern.h"
#include "isotopes/Plot.h"
#include "isotopes/VectorWidth.h"

namespace tess::testing {
namespace {

struct Reference {
    double meanOffset = 0;
    std::map<int, double> bins;  // offset from the start peak -> intensity, base peak 100
};

Reference ReadReference(const std::string& path) {
    Reference ref;
    std::ifstream in(path);
    EXPECT_TRUE(in) << path;
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("#", 0) == 0) {
            const size_t at = line.find("mean offset ");
            if (at != std::string::npos) ref.meanOffset = std::stod(line.substr(at + 12));
            continue;
        }
        std::istringstream fields(line);
        int offset;
        double value;
        if (fields >> offset >> value) ref.bins[offset] = value;
    }
    return ref;
}

// [Ru(bpy)3]Cl2: one Ru, three bipyridines C10H8N2, two Cl.
TEST(ShippedPatternTest, RutheniumTrisBipyridineMatchesAnExactConvolution) {
    PatternFixture t;
    for (const auto& entry : std::filesystem::directory_iterator(TESSALINE_DATAFILES_DIR))
        std::filesystem::copy_file(entry.path(), t.dir.file(entry.path().filename().string()));
    LazyLoadGuard(t.ws);
    ASSERT_EQ(t.ws.init_check, 1);

    TForm1& m = t.ws.Form1;
    const std::map<std::string, std::string> counts{
        {"Ru", "1"}, {"C", "30"}, {"H", "24"}, {"N", "6"}, {"Cl", "2"}};
    m.StringGrid1.SetCell(form1::FormulaCol::Scale, form1::kFirstLine, "1");
    int found = 0;
    for (int k = 1; k < m.StringGrid2.ColCount(); ++k) {
        const auto it = counts.find(m.StringGrid2.Cell(k, form1::ElementRow::Symbol));
        m.StringGrid3.SetCell(k, form1::kFirstLine, it == counts.end() ? "0" : it->second);
        found += it != counts.end();
    }
    ASSERT_EQ(found, 5);
    form1::Calculate1Click(t.ws);
    form1::Mass_SpecClick(t.ws);
    ASSERT_TRUE(t.platform.messages.empty());
    EXPECT_EQ(t.ws.Form11.Formula.Text, "H24C30N6Cl2Ru1") << "element-table order";
    EXPECT_TRUE(t.ws.Form11.Window.Visible);

    const TForm11& f = t.ws.Form11;
    const Reference ref =
        ReadReference(std::string(TESSALINE_FIXTURES_DIR) + "/isotopes/RuC30H24N6Cl2.txt");
    ASSERT_GT(ref.bins.size(), 10u);
    // Within 0.1 % of the base peak in every bin of the window.
    for (int ii = f.mz - f.lz; ii <= f.mz + f.lz; ++ii) {
        const auto it = ref.bins.find(ii - f.mz);
        const double expected = it == ref.bins.end() ? 0.0 : it->second;
        EXPECT_NEAR(f.mc[ii], expected, 0.1) << "offset " << ii - f.mz;
    }
    EXPECT_EQ(f.mc[f.mz + 1], 100.0) << "base peak one above the start peak";
    // The centroid ties the bins to masses: it lies at the reference's mean offset, so the bin of
    // the mean sits at the formula weight.
    EXPECT_NEAR(f.wcal - f.mz, ref.meanOffset, 1e-6);
    EXPECT_NEAR(MassOfBin(t.ws, f.mz + 1), t.ws.fw + 1 - ref.meanOffset, 1e-6);
}

// The shipped data set loaded as on first use, with `counts` as the one formula line, calculated.
void LoadShippedFormula(PatternFixture& t, const std::map<std::string, std::string>& counts) {
    for (const auto& entry : std::filesystem::directory_iterator(TESSALINE_DATAFILES_DIR))
        std::filesystem::copy_file(entry.path(), t.dir.file(entry.path().filename().string()));
    LazyLoadGuard(t.ws);
    ASSERT_EQ(t.ws.init_check, 1);
    TForm1& m = t.ws.Form1;
    m.StringGrid1.SetCell(form1::FormulaCol::Scale, form1::kFirstLine, "1");
    size_t found = 0;
    for (int k = 1; k < m.StringGrid2.ColCount(); ++k) {
        const auto it = counts.find(m.StringGrid2.Cell(k, form1::ElementRow::Symbol));
        m.StringGrid3.SetCell(k, form1::kFirstLine, it == counts.end() ? "0" : it->second);
        found += it != counts.end();
    }
    ASSERT_EQ(found, counts.size());
    form1::Calculate1Click(t.ws);
}

// Os3(CO)12: x * 100 / max gave 100.00000000000001 for its strongest bin, which a threshold of 100
// then labelled.
TEST(ShippedPatternTest, StrongestBinOfTriosmiumDodecacarbonylIsExactly100) {
    PatternFixture t;
    LoadShippedFormula(t, {{"Os", "3"}, {"C", "12"}, {"O", "12"}});
    form11::CalculateClick(t.ws);
    double top = 0;
    int above = 0;
    for (double v : t.ws.Form11.mc) {
        top = std::max(top, v);
        above += v > 100.0;
    }
    EXPECT_EQ(Bits(top), Bits(100.0)) << top;
    EXPECT_EQ(above, 0);
}

// Insulin and a 70 kDa protein through the window, which computes them by element powers, against
// the patterns computed atom by atom in 40-digit arithmetic (ExactPatterns.h): every bin above
// 1e-300 of the base peak within 1e-12 of the exact value, at every vector width.
TEST(ShippedPatternTest, ProteinsMatchTheExactPatternAtEveryVectorWidth) {
    const std::map<std::string, std::map<std::string, std::string>> formulas{
        {"insulin", {{"C", "254"}, {"H", "377"}, {"N", "65"}, {"O", "75"}, {"S", "6"}}},
        {"70 kDa protein",
         {{"C", "3000"}, {"H", "4800"}, {"N", "830"}, {"O", "900"}, {"S", "25"}}}};
    const std::vector<int> widths = ConvolutionVectorWidths();
    for (const ExactCase& c : ReadExactCases()) {
        const auto formula = formulas.find(c.name);
        if (formula == formulas.end()) continue;
        PatternFixture t;
        LoadShippedFormula(t, formula->second);
        const double base = Largest(c.bins);
        for (int bits : widths) {
            SCOPED_TRACE(c.name + ", " + std::to_string(bits) + "-bit vectors");
            ASSERT_TRUE(UseConvolutionVectorWidth(bits));
            form11::CalculateClick(t.ws);
            const TForm11& f = t.ws.Form11;
            int failures = 0;
            for (int ii = f.mz - f.lz; ii <= f.mz + f.lz; ++ii) {
                const auto it = c.bins.find(ii - f.mz);
                const double exact = it == c.bins.end() ? 0.0 : it->second * 100 / base;
                const bool bad = exact > 1e-298 ? std::fabs(f.mc[ii] - exact) > 1e-12 * exact
                                                : f.mc[ii] > 1e-297;
                if (bad && failures++ < 5)
                    ADD_FAILURE() << "offset " << ii - f.mz << ": " << f.mc[ii] << " instead of "
                                  << exact;
            }
            // The raw-pattern table shows the unnormalised pattern, start peak 300.
            const auto top = std::max_element(c.bins.begin(), c.bins.end(),
                                              [](auto& a, auto& b) { return a.second < b.second; });
            EXPECT_NEAR(f.StringGrid2.Value(f.mz + static_cast<int>(top->first)), top->second,
                        1e-12 * top->second);
        }
    }
    UseConvolutionVectorWidth(widths.front());
}

// A 1 MDa protein goes through the element powers in a fraction of a second, and 71576 tin atoms
// (8.5 MDa of metal) in about one: both are accepted now that the work is counted for the way it
// is computed. What would take too long is refused at once, before any arithmetic, naming its
// size: 60000 atoms of an element spread evenly over 40 mass units.
TEST(ShippedPatternTest, OneMegadaltonProteinIsCalculated) {
    PatternFixture t;
    LoadShippedFormula(
        t, {{"C", "43000"}, {"H", "70000"}, {"N", "12000"}, {"O", "13000"}, {"S", "330"}});
    form11::CalculateClick(t.ws);
    EXPECT_TRUE(t.platform.messages.empty());
    EXPECT_TRUE(form11::PatternReady(t.ws.Form11));
    double top = 0;
    for (double v : t.ws.Form11.mc) top = std::max(top, v);
    EXPECT_EQ(top, 100.0);
}

TEST(ShippedPatternTest, FormulaTooLargeIsRefusedBeforeAnyArithmetic) {
    PatternFixture t;
    const std::vector<std::pair<int, std::string>> spread{
        {0, "11.1"}, {-20, "11.1"}, {-15, "11.1"}, {-10, "11.1"}, {-5, "11.1"},
        {5, "11.1"}, {10, "11.1"},  {15, "11.1"},  {20, "11.1"}};
    t.setElements({{"Xx", "100", 20, spread, "60000"}}, 6e6);
    try {
        form11::CalculateClick(t.ws);
        ADD_FAILURE() << "no error";
    } catch (const TooLarge& e) {
        const std::string what = e.what();
        EXPECT_NE(what.find("too large to calculate"), std::string::npos) << what;
        EXPECT_NE(what.find("60000 atoms"), std::string::npos) << what;
        EXPECT_EQ(what.find("abundances.txt"), std::string::npos)
            << "the formula, not the file: " << what;
    }
    EXPECT_TRUE(t.ws.Form11.mc.empty()) << "refused before the pattern array was made";
    EXPECT_TRUE(t.platform.progress.empty()) << "no arithmetic ran";
}

}  // namespace
}  // namespace tess::testing
