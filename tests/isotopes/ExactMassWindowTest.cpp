// Exact masses through the isotope window on the shipped data set: the ion box, the centroid
// columns of the table export against the independent reference (tests/fixtures/chem/
// exact_masses.txt, from tests/chem/exact_mass_reference.py), the HRMS check and sentence, and
// what happens without a usable masses.txt.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "PatternTestSupport.h"
#include "chem/Ion.h"
#include "chem/IonComposition.h"
#include "composition/Calculate.h"
#include "composition/HandOff.h"
#include "composition/TypedFormula.h"
#include "core/TextFile.h"
#include "isotopes/ExactMass.h"
#include "isotopes/Export.h"
#include "isotopes/MassOfBin.h"
#include "isotopes/PlotLayout.h"

namespace tess::testing {
namespace {

struct ShippedWindow : PatternFixture {
    ShippedWindow() {
        for (const auto& e : std::filesystem::directory_iterator(TESSALINE_DATAFILES_DIR))
            std::filesystem::copy_file(e.path(), dir.file(e.path().filename().string()));
        LazyLoadGuard(ws);
    }
    // The formula box, then Mass_Spec with `ion` in the ion box.
    void calculate(const std::string& formula, const std::string& ion) {
        form1::BuildFormulaClick(ws, formula);
        f.Ion.Text = ion;
        form1::Mass_SpecClick(ws);
    }
};

std::vector<std::vector<std::string>> Rows(const std::string& csv) {
    std::vector<std::vector<std::string>> rows;
    std::istringstream in(csv);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::vector<std::string> f;
        std::istringstream fields(line);
        for (std::string s; std::getline(fields, s, ',');) f.push_back(s);
        if (!line.empty() && line.back() == ',') f.push_back("");
        rows.push_back(f);
    }
    return rows;
}

TEST(ExactMassWindow, AnIonInTheBoxIsTheSameAsTheIonTypedAsAFormula) {
    ShippedWindow a, b;
    a.calculate("[Ru(bpy)3]Cl2", "[M-2Cl]2+");
    b.calculate("[Ru(bpy)3]2+", "[M]2+");
    ASSERT_TRUE(a.platform.messages.empty());
    EXPECT_EQ(a.f.SpinEdit1.Value(), 2);
    EXPECT_EQ(a.f.mz, b.f.mz);
    EXPECT_EQ(a.f.mc, b.f.mc);
    EXPECT_EQ(PatternWeight(a.ws), PatternWeight(b.ws));
    EXPECT_EQ(form11::PatternTable(a.ws, form11::TableRows::Significant),
              form11::PatternTable(b.ws, form11::TableRows::Significant));
    EXPECT_EQ(a.f.exact.ionLabel, "[M \u2212 2Cl]2+");
    EXPECT_EQ(a.f.exact.hill, "C30H24N6Ru");
    EXPECT_EQ(chem::MzText(a.f.exact.masses.monoisotopicMz), "285.0547");
    // The main window keeps its formula: the salt, with its chlorides.
    EXPECT_NE(a.ws.Form1.Weight.Text.substr(0, 3), b.ws.Form1.Weight.Text.substr(0, 3));
}

TEST(ExactMassWindow, CentroidColumnsMatchTheIndependentReference) {
    // Every bin of [Ru(bpy)3]2+ above 0.1 % in the reference, against the exported table.
    std::map<long long, std::pair<double, double>> ref;  // nominal -> percent, m/z
    std::ifstream in(std::string(TESSALINE_FIXTURES_DIR) + "/chem/exact_masses.txt");
    for (std::string line; std::getline(in, line);) {
        std::istringstream f(line);
        std::string kind, formula;
        int z;
        long long nominal;
        double percent, mz;
        if (f >> kind >> formula >> z >> nominal >> percent >> mz && kind == "bin" &&
            formula == "C30H24N6Ru" && z == 2)
            ref[nominal] = {percent, mz};
    }
    ASSERT_GT(ref.size(), 10u);
    ShippedWindow t;
    t.calculate("[Ru(bpy)3]2+", "");
    const auto rows = Rows(form11::PatternTable(t.ws, form11::TableRows::Significant));
    ASSERT_EQ(rows.at(0),
              (std::vector<std::string>{"m/z", "intensity_percent", "bin", "nominal_mass", "mz"}));
    size_t matched = 0;
    for (size_t i = 1; i < rows.size(); ++i) {
        const auto it = ref.find(std::stoll(rows[i].at(3)));
        if (it == ref.end()) {
            EXPECT_LE(std::stod(rows[i][1]), 0.1) << "a bin the reference lacks";
            continue;
        }
        SCOPED_TRACE("nominal mass " + rows[i][3]);
        EXPECT_NEAR(std::stod(rows[i][1]), it->second.first, 1e-5 * it->second.first);
        EXPECT_NEAR(std::stod(rows[i].at(4)), it->second.second, 1e-6);
        ++matched;
    }
    EXPECT_EQ(matched, ref.size());
}

TEST(ExactMassWindow, FoundValueVerdictAndSentence) {
    ShippedWindow t;
    t.calculate("[Ru(bpy)3]Cl2", "[M-2Cl]2+");
    struct Case {
        const char* found;
        const char* tolerance;
        const char* error;
        const char* verdict;
        const char* line;
    };
    const char* calcdOnly = "HRMS (ESI) m/z: [M \u2212 2Cl]2+ Calcd for C30H24N6Ru 285.0547.";
    const char* withFound =
        "HRMS (ESI) m/z: [M \u2212 2Cl]2+ Calcd for C30H24N6Ru 285.0547; Found 285.0551.";
    for (const Case& c : std::vector<Case>{
             {"", "5", "", "", calcdOnly},
             {"285.0551", "5", "Found 285.0551: +1.2 ppm (+0.4 mDa)",
              "passes: the error must lie within \u00b15 ppm of the monoisotopic m/z", withFound},
             {"285,0551", "5", "Found 285.0551: +1.2 ppm (+0.4 mDa)",
              "passes: the error must lie within \u00b15 ppm of the monoisotopic m/z", withFound},
             {"285.0551", "1", "Found 285.0551: +1.2 ppm (+0.4 mDa)",
              "fails: the error must lie within \u00b11 ppm of the monoisotopic m/z", withFound},
             {"285.0551", "x", "Found 285.0551: +1.2 ppm (+0.4 mDa)",
              "The tolerance \"x\" is not a positive number of ppm: no verdict.", withFound},
             {"285.05.51", "5", "The found m/z \"285.05.51\" is not a positive number.", "",
              calcdOnly},
         }) {
        SCOPED_TRACE(c.found);
        t.f.FoundMz.Text = c.found;
        t.f.Tolerance.Text = c.tolerance;
        const form11::HrmsView v = form11::MakeHrmsView(t.ws);
        EXPECT_EQ(v.problem, "");
        EXPECT_EQ(v.monoisotopic, "285.0547");
        EXPECT_EQ(v.error, c.error);
        EXPECT_EQ(v.verdict, c.verdict);
        EXPECT_EQ(v.line, c.line);
    }
    t.f.Method.Text = "MALDI";
    t.f.FoundMz.Text = "";
    EXPECT_EQ(form11::MakeHrmsView(t.ws).line,
              "HRMS (MALDI) m/z: [M \u2212 2Cl]2+ Calcd for C30H24N6Ru 285.0547.");
    // Another charge in the box than the masses were calculated for: no numbers, a reason.
    t.f.SpinEdit1.SetText("3");
    EXPECT_NE(form11::MakeHrmsView(t.ws).problem.find("press Calculate"), std::string::npos);
    EXPECT_EQ(form11::CentroidOfBin(t.ws, t.f.mz), nullptr);
}

TEST(ExactMassWindow, ALossTheFormulaLacksIsNamed) {
    ShippedWindow t;
    form1::BuildFormulaClick(t.ws, "[Ru(bpy)3]Cl2");
    t.f.Ion.Text = "[M-PF6]+";
    try {
        form1::Mass_SpecClick(t.ws);
        FAIL() << "no error";
    } catch (const form11::IonTextError& e) {
        EXPECT_STREQ(e.what(),
                     "[M \u2212 PF6]+: the formula contains no PF6 to lose (it has 0 F).");
    }
    EXPECT_TRUE(t.f.calculationStopped);
    t.f.Ion.Text = "[M+Xq]+";
    EXPECT_THROW(form1::Mass_SpecClick(t.ws), form11::IonTextError);
    t.f.Ion.Text = "NH4+";
    EXPECT_THROW(form1::Mass_SpecClick(t.ws), form11::IonTextError);
    // A bare charge is M at that charge.
    t.f.Ion.Text = "2+";
    form1::Mass_SpecClick(t.ws);
    EXPECT_EQ(t.f.exact.ionLabel, "[M]2+");
    EXPECT_EQ(t.f.SpinEdit1.Value(), 2);
}

TEST(ExactMassWindow, WithoutUsableMassesOnlyTheExactPartsAreOff) {
    struct Case {
        const char* name;
        const char* masses;  // nullptr: no file
        const char* formula;
        const char* problem;  // a part of the reason
    };
    for (const Case& c : std::vector<Case>{
             {"missing", nullptr, "C6H6", "masses.txt"},
             {"damaged", "1\tone\t0\t0\t0\t0\t0\t0\t0\t0\t0\tH\r\n", "C6H6",
              "masses.txt line 1 (H): the mass \"one\" of slot 0"},
             {"short", "1\t1.007825031898\tH\r\n", "C6H6", "masses.txt line 1 has 3 fields"},
             {"fractional atoms", "", "C6H6\u00b70.5H2O", "whole numbers of atoms"},
         }) {
        SCOPED_TRACE(c.name);
        // The last one made holds the current folder, which the calculations read from.
        ShippedWindow reference, t;
        if (!c.masses)
            std::filesystem::remove(t.dir.file("masses.txt"));
        else if (*c.masses)
            t.dir.write("masses.txt", c.masses);
        t.calculate(c.formula, "");
        reference.calculate(c.formula, "");
        EXPECT_TRUE(t.platform.messages.empty());
        EXPECT_TRUE(t.f.Window.Visible);
        EXPECT_FALSE(t.f.calculationStopped);
        EXPECT_FALSE(t.f.exact.ready);
        EXPECT_NE(t.f.exact.problem.find(c.problem), std::string::npos) << t.f.exact.problem;
        EXPECT_EQ(t.f.mc, reference.f.mc) << "the pattern does not depend on masses.txt";
        EXPECT_EQ(t.f.wcal, reference.f.wcal);
        const auto rows = Rows(form11::PatternTable(t.ws, form11::TableRows::Significant));
        for (size_t i = 1; i < rows.size(); ++i) {
            EXPECT_EQ(rows[i].at(3), "");
            EXPECT_EQ(rows[i].at(4), "");
        }
        EXPECT_EQ(form11::MakeHrmsView(t.ws).problem, t.f.exact.problem);
    }
}

// Carbon-12 written 12.3 in masses.txt: no exact masses, and the reason names the file, the line
// and the element, instead of m/z values 0.3 u off per carbon.
TEST(ExactMassWindow, AMassOutsideItsNuclidesRangeIsRefused) {
    ShippedWindow t;
    std::string text = t.dir.read("masses.txt");
    const size_t at = text.find("\n12\t12\t");
    ASSERT_NE(at, std::string::npos);
    text.replace(at, 7, "\n12\t12.3\t");
    t.dir.write("masses.txt", text);
    t.calculate("C6H6", "");
    EXPECT_TRUE(t.platform.messages.empty());
    EXPECT_FALSE(t.f.exact.ready);
    EXPECT_NE(t.f.exact.problem.find("masses.txt line 6 (C): the mass 12.3 u of slot 0 lies "
                                     "outside the range of any nuclide of mass number 12"),
              std::string::npos)
        << t.f.exact.problem;
    EXPECT_EQ(form11::MakeHrmsView(t.ws).problem, t.f.exact.problem);
}

// The masses file is read again only when it may have changed, as the abundance file is: the
// calculation keeps the last complete read while the file's stamp stays the same, and an edit (or
// a damaged file, and its repair) shows at the next calculation.
TEST(ExactMassWindow, MassesFileIsReadAgainOnlyWhenItChanged) {
    ShippedWindow t;
    const std::string path = t.dir.file("masses.txt");
    std::string shipped;
    {
        std::ifstream in(path, std::ios::binary);
        shipped.assign(std::istreambuf_iterator<char>(in), {});
    }
    auto setModified = [&](long long seconds) {
        const struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
        AfterDataFileEdit(t.ws);
    };
    setModified(1'600'000'000);
    t.calculate("C6H6", "");
    ASSERT_TRUE(t.f.exact.ready) << t.f.exact.problem;
    const double m0 = t.f.exact.masses.monoisotopicMass;

    // Hydrogen 0.01 u heavier (still a mass a nuclide of mass number 1 may have), the file the
    // same size: six of them make benzene 0.06 u heavier.
    std::string heavier = shipped;
    const size_t h = heavier.find("1.007825031898");
    ASSERT_NE(h, std::string::npos);
    heavier[h + 3] = '1';
    t.dir.write("masses.txt", heavier);
    setModified(1'600'000'000);
    t.calculate("C6H6", "");
    EXPECT_EQ(t.f.exact.masses.monoisotopicMass, m0) << "the same stamp: not read again";
    setModified(1'600'000'100);
    t.calculate("C6H6", "");
    EXPECT_NEAR(t.f.exact.masses.monoisotopicMass, m0 + 0.06, 1e-9) << "a new stamp: read again";

    // A damaged file says so at once, and its repair shows at the next calculation.
    t.dir.write("masses.txt", "1\tone\t0\t0\t0\t0\t0\t0\t0\t0\t0\tH\r\n");
    setModified(1'600'000'200);
    t.calculate("C6H6", "");
    EXPECT_FALSE(t.f.exact.ready);
    EXPECT_NE(t.f.exact.problem.find("masses.txt"), std::string::npos) << t.f.exact.problem;
    t.dir.write("masses.txt", shipped);
    setModified(1'600'000'300);
    t.calculate("C6H6", "");
    ASSERT_TRUE(t.f.exact.ready) << t.f.exact.problem;
    EXPECT_EQ(t.f.exact.masses.monoisotopicMass, m0);
}

// A calculation takes the exact masses of the one before when nothing they come from changed;
// whatever did change (the formula, the charge, an abundance) gives the exact masses a window
// that calculates only this gives.
TEST(ExactMassWindow, ExactMassesServeAgainOnlyWhileNothingTheyComeFromChanged) {
    struct Step {
        const char* formula;
        const char* ion;
        bool carbon13;  // abundances.txt with 2 % carbon-13 instead of 1.1078 %
    };
    // The charge box keeps its value from one calculation to the next, so every step names its
    // charge through the ion box.
    const std::vector<Step> steps = {
        {"C6H6", "1+", false}, {"C6H6", "1+", false},   {"C6H6", "2+", false},
        {"C6H6", "2+", false}, {"C6H5Cl", "1+", false}, {"C6H6", "1+", false},
        {"C6H6", "1+", true},  {"C6H6", "1+", true},    {"C6H6", "[M+H]+", true},
        {"C6H6", "1+", false},
    };
    std::string shipped;
    {
        std::ifstream in(std::string(TESSALINE_DATAFILES_DIR) + "/abundances.txt",
                         std::ios::binary);
        shipped.assign(std::istreambuf_iterator<char>(in), {});
    }
    std::string richer = shipped;
    const size_t c = richer.find("98.8922\t1.1078");
    ASSERT_NE(c, std::string::npos);
    richer.replace(c, 14, "98.0000\t2.0000");
    auto useAbundances = [&](ShippedWindow& w, bool carbon13, long long seconds) {
        const std::string path = w.dir.file("abundances.txt");
        w.dir.write("abundances.txt", carbon13 ? richer : shipped);
        const struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    };
    ShippedWindow kept;
    long long stamp = 1'600'000'000;
    std::vector<double> m1;  // the M+1 bin of each step, percent of the strongest
    for (const Step& s : steps) {
        SCOPED_TRACE(std::string(s.formula) + " " + s.ion + (s.carbon13 ? " 2 % 13C" : ""));
        useAbundances(kept, s.carbon13, stamp += 100);
        kept.calculate(s.formula, s.ion);
        ShippedWindow fresh;
        useAbundances(fresh, s.carbon13, stamp);
        fresh.calculate(s.formula, s.ion);
        const form11::ExactMassState& a = kept.f.exact;
        const form11::ExactMassState& b = fresh.f.exact;
        ASSERT_TRUE(a.ready && b.ready) << a.problem << b.problem;
        EXPECT_EQ(a.charge, b.charge);
        EXPECT_EQ(a.hill, b.hill);
        EXPECT_EQ(a.nominalOffset, b.nominalOffset);
        EXPECT_EQ(a.masses.monoisotopicMz, b.masses.monoisotopicMz);
        EXPECT_EQ(a.masses.mostAbundantMz, b.masses.mostAbundantMz);
        EXPECT_EQ(a.masses.averageMz, b.masses.averageMz);
        ASSERT_EQ(a.bins.size(), b.bins.size());
        for (size_t i = 0; i < a.bins.size(); ++i) {
            EXPECT_EQ(a.bins[i].nominalMass, b.bins[i].nominalMass);
            EXPECT_EQ(a.bins[i].intensity, b.bins[i].intensity);
            EXPECT_EQ(a.bins[i].mz, b.bins[i].mz);
        }
        EXPECT_EQ(form11::PatternTable(kept.ws, form11::TableRows::Significant),
                  form11::PatternTable(fresh.ws, form11::TableRows::Significant));
        // The whole array, bit for bit: the window reuses its array from one formula to the next
        // (a larger one, a smaller one) and clears only what the last pattern wrote.
        EXPECT_TRUE(kept.f.mc == fresh.f.mc) << "array of " << kept.f.mc.size() << " bins";
        m1.push_back(a.bins.size() > 1 ? a.bins[1].intensity : 0.0);
    }
    // 2 % carbon-13 instead of 1.1078 % lifts benzene's M+1 bin by 6 x (2 / 98 - 1.1078 /
    // 98.8922) = 5.5 points: the exact masses did follow the file.
    ASSERT_EQ(m1.size(), steps.size());
    EXPECT_NEAR(m1[6] - m1[5], 6 * (2.0 / 98 - 1.1078 / 98.8922) * 100, 0.1);
}

TEST(ExactMassWindow, AChargeTypedInTheFormulaBoxNamesTheIon) {
    ShippedWindow t;
    form1::BuildFormulaClick(t.ws, "SO4^2-");
    EXPECT_EQ(t.f.Ion.Text, "[M]2\u2212");
    EXPECT_EQ(t.f.SpinEdit1.Value(), -2);
    form1::Mass_SpecClick(t.ws);
    // 32S 16O4 plus two electrons, over 2.
    EXPECT_EQ(chem::MzText(t.f.exact.masses.monoisotopicMz), "47.9764");
    // A formula without charge afterwards drops that ion again.
    form1::BuildFormulaClick(t.ws, "C6H6");
    EXPECT_EQ(t.f.Ion.Text, "");
    EXPECT_EQ(t.f.SpinEdit1.Value(), 1);
    // One the user chose stays.
    t.f.Ion.Text = "[M+H]+";
    form1::BuildFormulaClick(t.ws, "C6H5OH");
    EXPECT_EQ(t.f.Ion.Text, "[M+H]+");
}

}  // namespace
}  // namespace tess::testing

namespace tess::testing {
namespace {

// The ion's M is the molecule without its solvent of crystallisation: the water typed after the
// dot, or a line of the solvent group placed from the library, is left out with a note; Keep
// solvent in M keeps it; water written in the formula itself and a formula without ion stay
// whole.
TEST(ExactMassWindow, TheIonOfAHydrateLeavesTheSolventOut) {
    const std::string note =
        "Left out of M as solvent of crystallisation: 6 water (H2O). M is C30H24Cl2N6Ru.";
    struct Case {
        const char* formula;
        const char* ion;
        bool keep;
        const char* hill;
        const char* mz;  // monoisotopic
        bool noted;      // the note names the water
    };
    const std::vector<Case> cases{
        {"[Ru(bpy)3]Cl2·6H2O", "[M-2Cl]2+", false, "C30H24N6Ru", "285.0547", true},
        {"[Ru(bpy)3]Cl2·6H2O", "[M-2Cl]2+", true, "C30H36N6O6Ru", "339.0864", false},
        {"[Ru(bpy)3]Cl2·6H2O", "", false, "C30H36Cl2N6O6Ru", nullptr, false},
        {"[Ru(bpy)3(H2O)]Cl2", "[M-2Cl]2+", false, "C30H26N6ORu", nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.formula) + " " + c.ion + (c.keep ? " keep" : ""));
        ShippedWindow w;
        w.f.KeepSolvent.Checked = c.keep;
        w.calculate(c.formula, c.ion);
        ASSERT_TRUE(w.platform.messages.empty());
        EXPECT_EQ(w.f.exact.hill, c.hill);
        if (c.mz) {
            EXPECT_EQ(chem::MzText(w.f.exact.masses.monoisotopicMz), c.mz);
        }
        const form11::HrmsView v = form11::MakeHrmsView(w.ws);
        EXPECT_EQ(v.note.find(note) != std::string::npos, c.noted) << v.note;
        if (c.noted) {
            EXPECT_NE(v.note.find("Keep solvent in M"), std::string::npos);
            EXPECT_NE(v.line.find("Calcd for C30H24N6Ru 285.0547"), std::string::npos) << v.line;
        }
    }
    // The same ion of the anhydrous salt: the same pattern, bin for bin.
    ShippedWindow hydrate, dry;
    hydrate.calculate("[Ru(bpy)3]Cl2·6H2O", "[M-2Cl]2+");
    dry.calculate("[Ru(bpy)3]Cl2", "[M-2Cl]2+");
    EXPECT_EQ(hydrate.f.mc, dry.f.mc);
    EXPECT_EQ(form11::PatternTable(hydrate.ws, form11::TableRows::Significant),
              form11::PatternTable(dry.ws, form11::TableRows::Significant));
}

// Lines not typed (placed from the library, or kept after the box's formula was changed by hand)
// are solvent when they come from the solvent group.
TEST(ExactMassWindow, LinesOfTheSolventGroupAreSolventWhenNotTyped) {
    ShippedWindow w;
    form1::BuildFormulaClick(w.ws, "[Ru(bpy)3]Cl2·6H2O");
    // A Scale changed by hand: the box no longer describes the lines.
    TForm1& m = w.ws.Form1;
    int water = 0;
    for (int r = form1::kFirstLine; r < m.StringGrid1.RowCount(); ++r)
        if (Trim(m.StringGrid1.Cell(form1::FormulaCol::Name, r)) == "water") water = r;
    ASSERT_GT(water, 0);
    const int group = std::stoi(m.StringGrid1.Cell(form1::FormulaCol::Group, water));
    ASSERT_TRUE(chem::IsSolventGroup(w.ws.groupf[static_cast<size_t>(group)]));
    m.StringGrid1.SetCell(form1::FormulaCol::Scale, water, "2");
    form1::Calculate1Click(w.ws);
    ASSERT_FALSE(form1::FormulaDescribesLines(w.ws));
    w.f.Ion.Text = "[M-2Cl]2+";
    form1::Mass_SpecClick(w.ws);
    ASSERT_TRUE(w.platform.messages.empty());
    EXPECT_EQ(w.f.exact.hill, "C30H24N6Ru");
    EXPECT_NE(form11::MakeHrmsView(w.ws).note.find("2 water (H2O)"), std::string::npos);
}

// 13C at 50 % in abundances.txt (a labelled compound) implies the atomic weight 12.50 against the
// table's 12.011: the window says so and the exported m/z column and the labels give the bins'
// exact centroids (before, C60 gave m/z 30 u away from the exact column of the same row).
TEST(ExactMassWindow, AbundancesThatDisagreeWithTheAtomicWeightAreSaidAndPlacedExactly) {
    ShippedWindow w;
    std::vector<std::string> lines = ReadLines(w.dir.file("abundances.txt"));
    ASSERT_GE(lines.size(), 6u);
    // Line 6 is carbon: x0 and x1 (fields 11 and 12) become 50 and 50.
    std::vector<std::string> fields;
    std::istringstream in(lines[5]);
    for (std::string s; std::getline(in, s, '\t');) fields.push_back(s);
    ASSERT_EQ(Trim(fields.back()), "C");
    fields[10] = "50";
    fields[11] = "50";
    std::string line;
    for (size_t i = 0; i < fields.size(); ++i) line += (i ? "\t" : "") + fields[i];
    lines[5] = line;
    std::string bytes;
    for (const std::string& l : lines) bytes += l + "\r\n";
    w.dir.write("abundances.txt", bytes);
    w.f.CheckBox1.Checked = true;
    w.calculate("C60", "[M]+");
    ASSERT_TRUE(w.platform.messages.empty());
    const form11::HrmsView v = form11::MakeHrmsView(w.ws);
    EXPECT_NE(v.note.find("The abundances of C imply the atomic weight 12.50"), std::string::npos)
        << v.note;
    EXPECT_NE(v.note.find("the element table gives 12.011"), std::string::npos) << v.note;
    const auto rows = Rows(form11::PatternTable(w.ws, form11::TableRows::Significant));
    int exact = 0;
    for (size_t i = 1; i < rows.size(); ++i) {
        ASSERT_EQ(rows[i].size(), 5u);
        if (rows[i][4].empty()) continue;
        ++exact;
        EXPECT_NEAR(std::stod(rows[i][0]), std::stod(rows[i][4]), 0.0001) << i;
    }
    EXPECT_GT(exact, 10);
    // The position labels are the centroids' texts.
    const PlotLayout layout = form11::LayoutAsDrawn(w.ws, 1116, 585);
    ASSERT_FALSE(layout.positionLabels.empty());
    for (const PlotLabel& label : layout.positionLabels) {
        bool found = false;
        for (size_t i = 1; i < rows.size(); ++i)
            found = found || (!rows[i][4].empty() && label.text == rows[i][0]);
        EXPECT_TRUE(found) << label.text;
    }
}

}  // namespace
}  // namespace tess::testing
