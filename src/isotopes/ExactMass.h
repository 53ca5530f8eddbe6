#pragma once
// Exact masses in the isotope window: the ion formed from the main window's formula, the
// monoisotopic, most abundant and average m/z and the exact centroid of every bin of the pattern
// drawn, and the HRMS check of a found m/z with its sentence for the paper. The arithmetic is in
// chem/ExactMass.h; the exact isotope masses come from "masses.txt" beside "abundances.txt".
#include <span>
#include <string>
#include <vector>

#include "chem/ExactMass.h"
#include "chem/Ion.h"
#include "chem/NominalPattern.h"
#include "core/Errors.h"

namespace tess {

class Workspace;

namespace form11 {

// The ionisation methods of the HRMS sentence; the first is the default.
inline constexpr const char* kIonisationMethods[] = {"ESI", "APCI", "APPI", "MALDI",
                                                     "EI",  "CI",   "DART", "FAB"};
// The adducts offered beside the ion box.
inline constexpr const char* kCommonIons[] = {
    "[M+H]+",    "[M+Na]+",  "[M+K]+", "[M+NH4]+", "[M+2H]2+",  "[M-H]-",   "[M+Cl]-",
    "[M+HCOO]-", "[2M+Na]+", "[M]+",   "[M-Cl]+",  "[M-2Cl]2+", "[M-PF6]+", "[M-BF4]+"};

// An ion text that cannot be used: bad notation, an unknown part, a loss the formula lacks.
struct IonTextError : PlatformError {
    using PlatformError::PlatformError;
};

// The ion `text` makes of the main window's formula M.
struct IonOfFormula {
    chem::Ion ion;
    std::string label;           // "[M − 2Cl]2+"
    std::vector<double> totals;  // totals[c]: atoms of element column c (0 unused)
    double weight = 0;           // average weight, from the element table's atomic weights
    // What M left out as solvent of crystallisation, and how to keep it; "" when nothing.
    std::string solventNote;
};

// ESI notation around M ("[M+H]+", "[M-2Cl]2+"), or a bare charge ("2+", "-") for M itself with
// that charge. The parts are read as the formula box reads formulas (fragment names too:
// "[M-PF6]+", "[M+(MeCN)+H]+"). Throws IonTextError for a text of another kind, for a part that
// cannot be read and for a loss that M does not contain ("[M − PF6]+: the formula contains no
// PF6 to lose (it has 0 P)"). M is the molecule without its solvent of crystallisation unless
// KeepSolvent is ticked: the formula lines read from a part after a hydrate dot while the formula
// box describes the lines, else the lines of the library's solvent group (chem::IsSolventGroup);
// `solventNote` then names what was left out.
IonOfFormula ResolveIon(const Workspace& ws, const std::string& text);

// Fills Form11.exact for the pattern just calculated (its centre bin) at `charge`, the ion named
// `label`: `elements` are its working elements with their abundance lines as the pattern read
// them. Never throws: without exact masses (masses.txt missing or damaged, an element it lacks, a
// fractional atom count) `exact.problem` says why, and nothing else of the window changes.
void UpdateExactMasses(Workspace& ws, int charge, const std::string& label, const std::string& note,
                       std::span<const chem::PatternElement> elements);

// True when Form11.exact belongs to the pattern drawn at the charge the charge box shows.
bool ExactMassesShown(const Workspace& ws);

// The centroid of pattern bin ii, when exact masses are known for it at the charge shown.
const chem::CentroidBin* CentroidOfBin(const Workspace& ws, int ii);

// True when the exact masses shown come with abundances that disagree with the atomic weights
// (chem::WeightMismatch: an isotope-labelled compound): the peaks' labels and the exported m/z
// column then give the bins' exact centroid m/z instead of their positions from the atomic
// weights, which lie the difference times the atoms away.
bool PeaksPlacedExactly(const Workspace& ws);

// The m/z of bin ii as the exported table gives it at |z|: MassOfBin / |z|, or where the peaks
// are placed exactly the bin's centroid m/z (a bin too weak to have one lies where the base
// peak's centroid puts it).
double TableMzOfBin(const Workspace& ws, int ii, int zAbs);

// A number typed into the Found m/z or tolerance box: digits with one '.' or ',' as the decimal
// point (both read the same: neither box takes thousands separators). False for anything else.
bool ReadTypedNumber(const std::string& text, double& value);

// What the HRMS box below the plot shows, from the last calculation and the boxes as they are.
struct HrmsView {
    std::string problem;  // why there are no exact masses; the rest is then empty
    std::string note;
    std::string monoisotopic, mostAbundant, average;  // "285.0547"
    std::string error;    // "Found 285.0551: +1.4 ppm (+0.4 mDa)", or why the found text is no m/z
    std::string verdict;  // "passes: within ±5 ppm of the monoisotopic m/z" / "fails: ..."
    bool hasVerdict = false, passes = false;
    double ppm = 0, mda = 0, found = 0;
    std::string line;  // the HRMS sentence
};
HrmsView MakeHrmsView(const Workspace& ws);

}  // namespace form11

}  // namespace tess
