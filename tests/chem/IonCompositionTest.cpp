// The ion formed from a formula M (chem::ResolveIon) and the exact masses of a composition as the
// isotope window hands it over (chem::ExactPatternOf), on the shipped data set read by
// data::LoadDataSet. The ions' atoms and weights are checked against exact integer arithmetic on
// the element table's decimal weights; the exact masses against tests/fixtures/chem/
// exact_masses.txt, the 60-digit reference of tests/chem/exact_mass_reference.py.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <map>
#include <regex>
#include <sstream>

#include "ExactMassReference.h"
#include "chem/IonComposition.h"
#include "chem/NominalPattern.h"
#include "core/TextFile.h"
#include "data/DataSet.h"

namespace tess::chem {
namespace {

const data::DataSet& Shipped() {
    static const data::DataSet d = data::LoadDataSet(TESSALINE_DATAFILES_DIR);
    return d;
}

std::vector<std::string> Split(const std::string& line) {
    std::vector<std::string> f;
    std::stringstream in(line);
    for (std::string s; std::getline(in, s, '\t');) f.push_back(s);
    return f;
}

// The element table's weights as written in elems.txt, in millionths of a unit where that is
// exact (every weight the cases use has at most nine decimals: kept as units of 1e-9).
std::map<std::string, long long> WeightsInNanoUnits() {
    const std::vector<std::string> elems =
        ReadLines(std::string(TESSALINE_DATAFILES_DIR) + "/elems.txt");
    const std::vector<std::string> symbols = Split(elems.at(0)), weights = Split(elems.at(1));
    std::map<std::string, long long> out;
    for (size_t k = 1; k < symbols.size() && k < weights.size(); ++k) {
        const std::string& w = weights[k];
        const size_t point = w.find('.');
        std::string whole = w.substr(0, point),
                    frac = point == std::string::npos ? "" : w.substr(point + 1);
        if (frac.size() > 9) continue;
        frac.resize(9, '0');
        long long v = 0;
        bool ok = !whole.empty();
        for (char c : whole + frac) {
            ok = ok && c >= '0' && c <= '9';
            v = v * 10 + (c - '0');
        }
        if (ok) out[symbols[k]] = v;
    }
    return out;
}

// Atoms per element column, from symbol counts.
std::vector<double> Atoms(const std::map<std::string, long long>& counts) {
    const ElementTable& t = Shipped().elements;
    std::vector<double> atoms(static_cast<size_t>(t.size()), 0.0);
    for (const auto& [symbol, n] : counts) {
        const int k = t.Column(symbol);
        EXPECT_GT(k, 0) << symbol;
        if (k > 0) atoms[static_cast<size_t>(k - 1)] = static_cast<double>(n);
    }
    return atoms;
}

// Σ n × weight, exactly, in units of 1e-9.
long long ExactWeight(const std::map<std::string, long long>& counts) {
    static const std::map<std::string, long long> w = WeightsInNanoUnits();
    long long sum = 0;
    for (const auto& [symbol, n] : counts) sum += n * w.at(symbol);
    return sum;
}

TEST(IonCompositionTest, IonsOfAFormulaHaveTheAtomsAndWeightOfExactArithmetic) {
    struct Case {
        const char* text;
        std::map<std::string, long long> m, ion;
        int charge;
        const char* label;  // "" where the case does not pin it
    };
    const std::vector<Case> cases = {
        // The worked example: [Ru(bpy)3]Cl2 loses both chlorides.
        {"[M-2Cl]2+",
         {{"C", 30}, {"H", 24}, {"Cl", 2}, {"N", 6}, {"Ru", 1}},
         {{"C", 30}, {"H", 24}, {"N", 6}, {"Ru", 1}},
         2,
         "[M \u2212 2Cl]2+"},
        {"[M+H]+",
         {{"C", 8}, {"H", 10}, {"N", 4}, {"O", 2}},
         {{"C", 8}, {"H", 11}, {"N", 4}, {"O", 2}},
         1,
         ""},
        {"[2M+Na]+",
         {{"C", 8}, {"H", 10}, {"N", 4}, {"O", 2}},
         {{"C", 16}, {"H", 20}, {"N", 8}, {"Na", 1}, {"O", 4}},
         1,
         ""},
        {"[M-H]-", {{"C", 7}, {"H", 6}, {"O", 2}}, {{"C", 7}, {"H", 5}, {"O", 2}}, -1, ""},
        {"[M-PF6]+",
         {{"C", 30}, {"H", 24}, {"F", 12}, {"N", 6}, {"P", 2}, {"Ru", 1}},
         {{"C", 30}, {"H", 24}, {"F", 6}, {"N", 6}, {"P", 1}, {"Ru", 1}},
         1,
         ""},
        // A bare charge is M itself with it.
        {" 2- ", {{"C", 7}, {"H", 6}, {"O", 2}}, {{"C", 7}, {"H", 6}, {"O", 2}}, -2, ""},
        {"[M+HCOO]-", {{"C", 6}, {"H", 12}, {"O", 6}}, {{"C", 7}, {"H", 13}, {"O", 8}}, -1, ""},
    };
    std::vector<double> weights(static_cast<size_t>(Shipped().elements.size()), 0.0);
    for (int k = 1; k <= Shipped().elements.size(); ++k)
        weights[static_cast<size_t>(k - 1)] =
            static_cast<double>(Shipped().elements.at(k).weight.value_or(0.0L));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const double mWeight = static_cast<double>(ExactWeight(c.m)) * 1e-9;
        const IonComposition ion =
            ResolveIon(c.text, Atoms(c.m), mWeight, weights, Shipped().library);
        EXPECT_EQ(ion.atoms, Atoms(c.ion));
        EXPECT_EQ(ion.ion.charge, c.charge);
        if (*c.label) EXPECT_EQ(ion.label, c.label);
        const double expected = static_cast<double>(ExactWeight(c.ion)) * 1e-9;
        EXPECT_NEAR(ion.weight, expected, 1e-12 * expected);
    }
}

TEST(IonCompositionTest, IonsThatCannotBeFormedSayWhy) {
    struct Case {
        const char* text;
        const char* says;
    };
    const std::map<std::string, long long> m = {
        {"C", 30}, {"H", 24}, {"Cl", 2}, {"N", 6}, {"Ru", 1}};
    std::vector<double> weights(static_cast<size_t>(Shipped().elements.size()), 1.0);
    for (const Case& c : std::vector<Case>{
             // The first element, in the element table's order, that the loss would take below 0
             // names it.
             {"[M-PF6]+", "[M \u2212 PF6]+: the formula contains no PF6 to lose (it has 0 F)."},
             {"[M-3Cl]3+", "the formula contains no 3Cl to lose (it has 2 Cl)."},
             {"[Ru(bpy)3]2+", "is not in ESI notation around the formula M"},
             {"[M+Qq]+", "the part \"Qq\" cannot be read"}}) {
        SCOPED_TRACE(c.text);
        try {
            ResolveIon(c.text, Atoms(m), 1.0, weights, Shipped().library);
            ADD_FAILURE() << "no error";
        } catch (const IonTextError& e) {
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
        }
    }
}

// The composition as the isotope window hands it to chem: every element with its line of the
// shipped abundance table and of masses.txt.
struct Handed {
    std::vector<PatternElement> elements;
    std::vector<const SlotMasses*> masses;
};

Handed HandOver(const std::string& hill) {
    const data::DataSet& d = Shipped();
    Handed h;
    const std::regex token("([A-Z][a-z]?)([0-9]*)");
    for (auto it = std::sregex_iterator(hill.begin(), hill.end(), token);
         it != std::sregex_iterator(); ++it) {
        const int k = d.elements.Column((*it)[1].str());
        EXPECT_GT(k, 0);
        const AbundanceLine& a = d.abundances.at(static_cast<size_t>(k - 1));
        PatternElement e;
        e.symbol = (*it)[1];
        e.weight = static_cast<double>(d.elements.at(k).weight.value_or(0.0L));
        e.atoms = (*it)[2].length() ? std::stod((*it)[2]) : 1.0;
        e.width = a.width;
        std::copy(std::begin(a.offsets), std::end(a.offsets), e.offsets);
        std::copy(std::begin(a.percent), std::end(a.percent), e.percent);
        e.line = k;
        h.elements.push_back(e);
        h.masses.push_back(&d.masses->at(static_cast<size_t>(k - 1)));
    }
    return h;
}

TEST(IonCompositionTest, ExactPatternOfTheHandedCompositionAgreesWithTheReference) {
    ASSERT_TRUE(Shipped().masses.has_value()) << Shipped().massesFault;
    const auto reference = testing::ExactMassReference();
    ASSERT_GE(reference.size(), 12u);
    for (const auto& [key, e] : reference) {
        SCOPED_TRACE(key.first + " at charge " + std::to_string(key.second));
        const Handed h = HandOver(key.first);
        const long long centre = 1000;
        const ExactPattern x = ExactPatternOf(h.elements, h.masses, centre, key.second);
        EXPECT_EQ(x.hill, key.first);
        EXPECT_NEAR(x.masses.monoisotopicMz, e.mono, 1e-7);
        EXPECT_NEAR(x.masses.mostAbundantMz, e.mode, 1e-7);
        EXPECT_NEAR(x.masses.averageMz, e.average, 1e-7);
        // Every reference bin is found through the nominal pattern's bin numbers.
        for (const auto& b : e.bins) {
            const long long nominal = static_cast<long long>(b[0]);
            const CentroidBin* got = x.OfBin(nominal - x.nominalOffset);
            ASSERT_NE(got, nullptr) << "nominal mass " << nominal;
            EXPECT_EQ(got->nominalMass, nominal);
            EXPECT_NEAR(got->intensity, b[1], 1e-7 * b[1] + 1e-9);
            EXPECT_NEAR(got->mz, b[2], 1e-7);
        }
        // The monoisotopic ion lies in the bin of its own nominal mass (where its mass defect
        // leaves no doubt which that is).
        const int z = key.second;
        const double neutral = e.mono * std::abs(z) + z * kElectronMass;
        const long long nominal = std::llround(neutral);
        if (std::fabs(neutral - static_cast<double>(nominal)) < 0.4) {
            const CentroidBin* mono = x.OfBin(nominal - x.nominalOffset);
            ASSERT_NE(mono, nullptr);
            EXPECT_EQ(mono->nominalMass, nominal);
        }
    }
}

}  // namespace
}  // namespace tess::chem

namespace tess::chem {
namespace {

// The solvent group by its file name, whatever the case or extension; no other group.
TEST(MoleculeWithoutSolvent, TheSolventGroupByItsFileName) {
    for (const auto& [file, solvent] :
         std::vector<std::pair<std::string, bool>>{{"solvents.txt", true},
                                                   {"Solvents.TXT", true},
                                                   {"data/solvents", true},
                                                   {"ligands.txt", false},
                                                   {"solvent_mixtures.txt", false},
                                                   {"", false}}) {
        SCOPED_TRACE(file);
        EXPECT_EQ(IsSolventGroup(file), solvent);
    }
}

// [Ru(bpy)3]Cl2·6H2O as lines (element order H, C, N, O, Cl, Ru): M leaves the water out, its
// weight from the atomic weights of what is left; kept on request; a formula of nothing but
// solvent keeps it, and says so.
TEST(MoleculeWithoutSolvent, LeavesTheSolventLinesOut) {
    const std::vector<std::string> symbols{"H", "C", "N", "O", "Cl", "Ru"};
    const std::vector<double> weights{1.008, 12.011, 14.007, 15.999, 35.45, 101.07};
    const MoleculeLine ru{1, {0, 0, 0, 0, 0, 1}, "Ru", false};
    const MoleculeLine bpy{3, {8, 10, 2, 0, 0, 0}, "bpy", false};
    const MoleculeLine cl{2, {0, 0, 0, 0, 1, 0}, "Cl", false};
    const MoleculeLine water{6, {2, 0, 0, 1, 0, 0}, "water", true};
    const MoleculeLine toluene{0.5, {8, 7, 0, 0, 0, 0}, "C7H8", true};
    struct Case {
        const char* name;
        std::vector<MoleculeLine> lines;
        bool keep;
        std::vector<double> atoms;
        bool leftOut;
        std::string note;
    };
    const std::vector<Case> cases{
        {"hydrate",
         {ru, bpy, cl, water},
         false,
         {24, 30, 6, 0, 2, 1},
         true,
         "Left out of M as solvent of crystallisation: 6 water (H2O). M is C30H24Cl2N6Ru."},
        {"kept", {ru, bpy, cl, water}, true, {36, 30, 6, 6, 2, 1}, false, ""},
        {"two solvents, one named by its composition",
         {ru, bpy, cl, water, toluene},
         false,
         {24, 30, 6, 0, 2, 1},
         true,
         "Left out of M as solvent of crystallisation: 6 water (H2O) and 0.5 C7H8. M is "
         "C30H24Cl2N6Ru."},
        {"no solvent", {ru, bpy, cl}, false, {24, 30, 6, 0, 2, 1}, false, ""},
        {"all solvent",
         {water},
         false,
         {12, 0, 0, 6, 0, 0},
         false,
         "The formula is all solvent (6 water (H2O)): M keeps it."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Molecule m = MoleculeWithoutSolvent(c.lines, symbols, weights, c.keep);
        EXPECT_EQ(m.atoms, c.atoms);
        EXPECT_EQ(m.leftOut, c.leftOut);
        EXPECT_EQ(m.note, c.note);
        long double weight = 0;
        for (size_t k = 0; k < weights.size(); ++k)
            weight += static_cast<long double>(c.atoms[k]) * weights[k];
        EXPECT_NEAR(m.weight, static_cast<double>(weight), 1e-9);
    }
}

}  // namespace
}  // namespace tess::chem
