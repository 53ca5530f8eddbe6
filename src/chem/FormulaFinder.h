#pragma once
// Which formula is it? Every formula within the tolerance of a measured m/z, from elements with
// count ranges or from library fragments with count ranges, for several ion types at once, passed
// through the chemical filters asked for, and ranked by all that was measured: the m/z, the
// isotope pattern (PeakMatch's score and its parts) and, when found values are given, the
// elemental analysis (of the formula and of its solvates, through the least-squares fit).
//
// Worked example: sildenafil measured as [M+H]+ at m/z 475.2122 with its cluster (100 %,
// 26.5 %, 8.9 %), C0-40 H0-80 N0-10 O0-10 S0-2 within 5 ppm: mass alone leaves several formulas
// (C22H30N6O4S, C25H26N6O4 ...); with the cluster C22H30N6O4S is first, scored near 1, and
// the sulfur-free ones fall far below on the pattern part (M+2 4 % against 9 %).
#include <span>
#include <string>
#include <vector>

#include "chem/ExactMass.h"
#include "chem/MassDecomposition.h"
#include "chem/Peak.h"
#include "chem/PeakMatch.h"

namespace tess::chem {

// One element of the element table as the search sees it; `isotopes` empty for an element
// without exact masses (it cannot take part).
struct FinderElement {
    std::string symbol;
    int atomicNumber = 0;  // 0 when unknown (the electron and valence filters then pass it)
    double weight = 0;     // atomic weight, for the analysis
    ElementIsotopes isotopes;
    double monoisotopicMass = 0;  // the most abundant isotope's, as ComputeMasses takes it
};

// The atomic number of a standard symbol ("C" 6, "Ru" 44, "D" and "T" 1), else 0.
int AtomicNumberOf(const std::string& symbol);

// An ion type: the ion is multiplier x M + delta at `charge`.
struct FinderIon {
    std::string label;  // "[M + H]+"
    int charge = 1;
    long long multiplier = 1;
    bool radical = false;
    std::vector<int> delta;  // per element of the table
};

struct FinderFilters {
    bool rdbe = false;  // ring-and-double-bond equivalents of M within [rdbeMin, rdbeMax]
    double rdbeMin = 0, rdbeMax = 0;
    bool electrons = false;     // an even-electron ion (odd for a radical ion type)
    bool nitrogenRule = false;  // M's nominal mass odd exactly when its nitrogen count is
    bool senior = false;        // SENIOR's valence rules for M
    bool ratios = false;        // H/C 0.2-3.1, N/C <= 1.3, O/C <= 1.2, P/C <= 0.3, S/C <= 0.8 ...
};

// A fragment of the search by fragments: its name, atoms per element, and count range.
struct FinderFragment {
    std::string name;
    std::vector<int> atoms;
    CountRange range;
};

// A solvent the analysis may add to a candidate (water, CH2Cl2 ...).
struct FinderSolvent {
    std::string name;  // as the solvate form writes it: "H2O"
    std::vector<int> atoms;
};

struct FindRequest {
    std::span<const FinderElement> table;  // the whole element table
    // Either elements (index into table, range) or fragments.
    std::vector<std::pair<int, CountRange>> elements;
    std::vector<FinderFragment> fragments;
    std::vector<FinderIon> ions;
    // The measured m/z to explain (the monoisotopic peak of the ion, the most abundant isotope of
    // each element), or, when empty, every peak of `peaks` of at least 5 % of the base.
    std::vector<double> targets;
    PeakList peaks;  // the measured cluster, when there is one
    double ppm = 5;
    FinderFilters filters;
    std::vector<std::pair<int, double>> found;  // element index, found percent
    std::vector<FinderSolvent> solvents;
    double analysisSigma = 0.2;  // % (the ±0.4 criterion as two standard deviations)
    MatchSettings match;         // the pattern's score; its tolerance is set to `ppm`
    size_t top = 10;
};

struct FoundCandidate {
    std::vector<int> atoms;  // of M, per element of the table
    std::string formula;     // Hill formula of M
    std::string fragments;   // "Ru + 3 bpy + 2 Cl" in a search by fragments, else ""
    size_t ion = 0;          // index into the request's ions
    std::string ionFormula;  // Hill formula of the ion
    double mz = 0;           // calculated monoisotopic m/z of the ion
    double measuredMz = 0;   // the target it was found for
    double ppm = 0;          // (measured - calculated) / calculated x 1e6
    double rdbe = 0;
    ScorePart mass, pattern, analysis;
    bool hasPattern = false, hasAnalysis = false;
    std::string solvate;  // "·2H2O" when a solvate fits the analysis best
    double cosine = 0;
    double chi2 = 0;
    int dof = 0;
    double score = 0;     // the chi-square tail of all parts together
    double logScore = 0;  // its logarithm, which orders also where the score underflows
};

struct FindResult {
    std::vector<FoundCandidate> candidates;  // best first, at most `top`
    long long inTolerance = 0;               // formulas within the tolerance: mass alone
    long long passed = 0;                    // of them, those the filters passed
    std::vector<std::string> warnings;
};

// Throws std::invalid_argument for a request without elements or fragments, ions or targets.
FindResult FindFormulas(const FindRequest& request);

// Ring-and-double-bond equivalents of a formula: 1 + Σ n_i (v_i - 2) / 2 with C, Si 4; N, P 3;
// H and the halogens 1; O, S 2; elements of other valence are left out. C6H6: 4.
double Rdbe(std::span<const FinderElement> table, std::span<const int> atoms);

// The monoisotopic pattern peaks of an ion (bin centroids as m/z, percent of the strongest), by
// element distributions raised to their counts and kept for the next formula: what the finder
// scores; the tests hold it against CentroidPattern.
class PatternCache {
  public:
    explicit PatternCache(std::span<const FinderElement> table) : table_(table) {}
    PeakList Pattern(std::span<const int> ionAtoms, int charge);

  private:
    struct Dist {
        long long first = 0;
        std::vector<double> p, defect;
    };
    const Dist& Power(size_t element, int count);
    std::span<const FinderElement> table_;
    std::vector<std::vector<Dist>> powers_;  // [element][count], empty until asked
    std::vector<std::vector<bool>> ready_;
};

}  // namespace tess::chem
