#pragma once
// Exact masses of ions for high-resolution mass spectrometry: monoisotopic, most abundant and
// average m/z, the exact centroid of every nominal-mass bin, and the verdict on a found m/z.
//
// Masses are atomic masses in u (they include the electrons of the neutral atoms); an ion of
// charge z has m/z = (sum of the atomic masses - z x electron mass) / |z|. Caffeine + H, C8H11N4O2
// at z = +1, gives the monoisotopic m/z 195.087652; [Ru(bpy)3]2+, C30H24N6Ru at z = +2, 285.054660.
#include <stdexcept>
#include <string>
#include <vector>

namespace tess::chem {

// CODATA 2018, in u.
inline constexpr double kElectronMass = 0.000548579909;

struct Isotope {
    int massNumber = 0;
    double mass = 0;       // atomic mass in u
    double abundance = 0;  // relative; an element's abundances are scaled to add up to 1
};

struct ElementIsotopes {
    std::string symbol;
    double atomicWeight = 0;  // for the average m/z
    std::vector<Isotope> isotopes;
};

// `count` atoms of one element.
struct Constituent {
    ElementIsotopes element;
    long long count = 0;
};

// One line of the isotope-masses data: the exact masses of the ten isotope slots of the same
// element's abundance line (offset 0, then p1..p9), whose offset 0 is the isotope of mass number
// referenceMassNumber. A slot without an isotope has mass 0.
struct SlotMasses {
    std::string symbol;
    int referenceMassNumber = 0;
    double masses[10] = {};
};

// A composition that has no exact masses: an element without isotopes or abundances, a count
// below 0. what() says which element.
struct MassError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The atomic masses a nuclide of mass number A can have, in u: the AME2020 masses of every
// isotope the shipped reference tables list (the stable ones and the isotope named for each
// element without a natural composition) lie on a smooth band around A, from about 0.1 u below
// it (A near 120, the most tightly bound nuclei) to 0.22 u above it (the heaviest); the band is
// tabulated in steps of 20 in A from them, widened by the neighbouring steps and a margin of
// 0.05 u, which keeps the known short-lived nuclides of each A inside. A mass outside it is no
// mass of that mass number (a damaged digit: 12.3 for carbon-12). For A = 12 the range is
// 11.912 to 12.067.
struct MassRange {
    double low = 0, high = 0;
    bool Holds(double mass) const { return mass >= low && mass <= high; }
};
MassRange PhysicalMassRange(int massNumber);

// The isotopes of an element from its slot masses and its abundance line's offsets (offsets[0]
// is 0) and abundances. Throws MassError when a slot with abundance has no mass, or a mass that
// lies outside PhysicalMassRange of its mass number (a damaged mass, or the two files describe
// different isotopes). Chlorine:
// reference 35, masses 34.968852694 and 36.965902573, offsets 0 and 2, abundances 75.76 and
// 24.24 give 35Cl and 37Cl.
ElementIsotopes IsotopesOf(const SlotMasses& masses, const int offsets[10],
                           const double abundances[10], double atomicWeight);

// (mass - z x electron mass) / |z|; for z = 0, the neutral mass itself.
double MzOfMass(double mass, int charge);

struct ExactMasses {
    double monoisotopicMass = 0;  // neutral atoms, the most abundant isotope of each element
    double monoisotopicMz = 0;
    double mostAbundantMz = 0;  // the single most abundant isotopologue
    double averageMz = 0;       // from the atomic weights
};

// Elements with count 0 are ignored. Ties between equally abundant isotopes go to the lighter.
ExactMasses ComputeMasses(const std::vector<Constituent>& ion, int charge);

// One nominal-mass bin of the pattern: all isotopologues whose mass numbers add up to
// nominalMass, their summed abundance (percent of the strongest bin) and their abundance-weighted
// mean mass, as a mass spectrometer of ordinary resolving power shows the peak.
struct CentroidBin {
    long long nominalMass = 0;
    double intensity = 0;  // percent of the strongest bin
    double mass = 0;       // abundance-weighted mean atomic mass of the bin, neutral
    double mz = 0;         // the same as m/z at the ion's charge
};

// Every bin whose intensity exceeds `minPercent`, in ascending nominal mass. The distribution is
// convolved element by element with a second array of mass moments beside the abundances; tails
// below 1e-15 of the strongest bin of a partial product are dropped.
std::vector<CentroidBin> CentroidPattern(const std::vector<Constituent>& ion, int charge,
                                         double minPercent = 0);

struct FoundCheck {
    double ppm = 0;  // (found - calcd) / calcd x 1e6
    double mda = 0;  // (found - calcd) x 1000
    bool passes = false;
    std::string rule;  // "within ±5 ppm"
};

// The verdict on a found m/z against the calculated one: passes when |ppm| <= tolerancePpm.
FoundCheck CheckFound(double calcdMz, double foundMz, double tolerancePpm);

// The m/z with four decimals, '.' as the decimal point: 285.0547.
std::string MzText(double mz);

// ACS style: "HRMS (ESI) m/z: [M − 2Cl]2+ Calcd for C30H24N6Ru 285.0547; Found 285.0551."; without
// a found text, the sentence ends after the calculated value.
std::string HrmsLine(const std::string& method, const std::string& ionLabel,
                     const std::string& hillFormula, double calcdMz, const std::string& foundText);

}  // namespace tess::chem
