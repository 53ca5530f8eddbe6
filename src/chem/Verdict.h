#pragma once
// The elemental-analysis verdict: calculated against found with the ±0.4 criterion, how sure a
// fit is, the nearest sensible formulas, and the line an experimental section prints.
//
// Pure functions over a formula's lines (Scales, atom counts, atomic weights) and the found
// values; the fitting window reads its tables into an Input (fitting/Verdict.h), the command line
// builds one from a typed formula.
//
// Worked road: [Ru(bpy)3]Cl2·nH2O (C 12.011, H 1.008, N 14.007, O 15.999, Cl 35.45,
// Ru 101.07) with C 48.10, H 4.88, N 11.20 found and the water fitted gives n ≈ 6.03; at 6 H2O
// (C30H36Cl2N6O6Ru, fw 748.624) the calculated values are C 48.13, H 4.85, N 11.23, every
// difference is within 0.03, and the text reads
//   Anal. Calcd for C30H36Cl2N6O6Ru: C, 48.13; H, 4.85; N, 11.23. Found: C, 48.10; H, 4.88;
//   N, 11.20.
#include <optional>
#include <string>
#include <vector>

#include "chem/Composition.h"
#include "chem/LeastSquares.h"

namespace tess {

namespace verdict {

// Journals accept an analysis when every found value lies within this many percentage points of
// the calculated one.
inline constexpr long double kCriterion = 0.40L;
// Two fitted lines whose Scales correlate beyond this are nearly interchangeable.
inline constexpr long double kCorrelationLimit = 0.95L;
// The same for three or more lines together: the condition number of the Jacobian whose columns
// are scaled to unit length (so that a Scale's unit does not count). For two lines 10 means
// |r| ≈ 0.98, so the correlation speaks first; this catches lines that no single pair betrays.
inline constexpr long double kConditionLimit = 10.0L;
// Beyond this many fitted lines the 3^p nearest formulas are not listed.
inline constexpr int kMaxAlternativeLines = 7;

// One formula line as numbers.
struct Line {
    int row = 0;            // row of the formula table and of the unit data table
    std::string name;       // "Name of Fragment", or the composition when it has none
    std::string scaleText;  // the Scale as the formula table holds it
    long double scale = 0;
    std::vector<int> counts;  // atoms per unit, one per element of the element list
    bool selected = false;    // "Selected" in the unit data table
};

// A found value of the element data table; determination d is column "Found<d> (%)".
struct ElementFound {
    std::string symbol;
    int element = -1;  // index into Input::symbols, -1 when the element list lacks it
    int determination = 0;
    std::string text;
    bool readable = false;  // the text is a number
    long double value = 0;
};

// A found value of the unit data table (a formula line's share of the weight).
struct UnitFound {
    int line = 0;  // index into Input::lines
    int determination = 0;
    std::string text;
    bool readable = false;
    long double value = 0;
};

struct Input {
    std::vector<std::string> symbols;  // the element list, element k at index k-1
    std::vector<long double> weights;  // atomic weights; 0 for elements no line contains
    std::vector<Line> lines;
    std::vector<ElementFound> elementFound;  // element data table order: rows, then columns
    std::vector<UnitFound> unitFound;
};

// The composition at the given Scales (one per line): chem::Compose over the lines (only positive
// totals weigh), without rounding through text. linePercent is the unit data table's
// "Calcd (%)".
using Composition = chem::Composition;
Composition Compose(const Input& in, const std::vector<long double>& scales);
std::vector<long double> CurrentScales(const Input& in);

// Every deviation Tessaline shows is calculated minus found, the sign of the fitting window's
// deviation tables: positive where the calculated percentage exceeds the found one. Headers,
// the command line and its JSON say so with these words ("calcd_minus_found" in JSON).
inline constexpr const char* kDeviationName = "Calcd \xE2\x88\x92 Found";  // U+2212 minus

// Whether a deviation lies within ±0.40. Exactly 0.40 passes: the two texts have few decimals,
// so their difference is compared with room for the binary rounding (1e-9).
bool Within(long double deviation);
// "+0.03", "-0.40", "+0.405": two decimals, more only where the found text has them.
std::string DifferenceText(long double deviation);

// ---- The least-squares best fit -----------------------------------------------------------------

// The Scales of the selected lines that minimise the sum of squared relative deviations over every
// readable found value (chem::FitScales), whatever the Scales the formula holds now. Optimize's
// walk stops where a step no longer moves a displayed percentage; this is where the sum itself is
// least, from any start.
struct BestFit {
    bool found = false;               // an optimum exists; otherwise `problem` says why
    std::vector<long double> scales;  // every line: the selected at the optimum, the rest as now
    std::vector<int> rows;            // the selected lines' formula rows
    std::vector<std::string> names;   // their names
    std::vector<bool> atBound;        // per selected line: held at Scale 0
    long double squares = 0;
    int iterations = 0;
    std::string problem;
};
chem::FitProblem FitProblemOf(const Input& in);
BestFit MakeBestFit(const Input& in);

// ---- 1. Calculated, found, difference ---------------------------------------------------------

struct Cell {
    int determination = 0;
    bool determined = false;  // an empty found cell is "not determined", not 0
    bool readable = false;
    std::string foundText;
    long double deviation = 0;  // calculated (two decimals) − found
    bool within = false;
};
struct Row {
    std::string symbol;
    std::string calcdText;    // two decimals, the calculated value every deviation is taken from
    std::vector<Cell> cells;  // one per Table::determinations entry
};
struct Table {
    std::vector<int> determinations;  // those with at least one found value, ascending
    std::vector<Row> rows;            // elements with at least one found value
    bool anyFound = false;
    bool passes = false;
    std::string summary;  // "Passes the ±0.4 criterion." or "Fails the ±0.4 criterion: ..."
};
Table MakeTable(const Input& in, const Composition& now);

// The largest |calcd − found| over the readable found values of the elements, the calculated
// value at two decimals as the table shows it: how far a formula is from passing. [Ru(bpy)3]Cl2
// with 7.0029 water against C 47.0, H 4.6, N 11.0 calculates C 47.00, H 5.00, N 10.96: largest
// 0.40 (H); with 5.7057 water C 48.48, H 4.80, N 11.31: largest 1.48 (C).
struct LargestDeviation {
    bool any = false;  // some element has a readable found value
    long double value = 0;
    std::string symbol;  // of the first element where it is reached
};
LargestDeviation LargestDeviationAt(const Input& in, const std::vector<long double>& scales);

// ---- 2. How sure the fit is -------------------------------------------------------------------

struct LineStatistic {
    int row = 0;
    std::string name;
    std::string scaleText;  // the full value
    std::string scale3;     // three decimals
    bool hasError = false;
    long double standardError = 0;
    std::string errorText;  // the standard error, or why there is none
};
struct Statistics {
    int n = 0;  // found values
    int p = 0;  // fitted lines
    int dof = 0;
    long double residualSquares = 0;   // sum of squared relative residuals
    bool hasVariance = false;          // n − p > 0
    long double residualVariance = 0;  // residualSquares / (n − p)
    std::vector<LineStatistic> lines;
    // Correlation of the fitted Scales, p × p, when two or more lines are fitted and the found
    // values determine them.
    std::vector<std::vector<long double>> correlation;
    long double conditionNumber = 0;  // of the column-scaled Jacobian; 0 when not computed
    std::vector<std::string> warnings;
    std::string problem;  // why nothing can be said, or empty
};
// Relative residuals (calcd − found) / found over every readable found value of both tables, the
// ones the optimiser minimises, at the current Scales, with the Jacobian with respect to the
// Scales of the selected lines. Standard error_j = sqrt(s² [(JᵀJ)⁻¹]_jj), s² = Σ r² / (n − p).
Statistics MakeStatistics(const Input& in);
// The same at other Scales (one per line): the best fit's. A selected line the bound holds at 0
// is named in a warning.
Statistics MakeStatistics(const Input& in, const std::vector<long double>& scales,
                          const std::vector<bool>& atBound = {});
// The statistics in words, one paragraph each, warnings apart (they stay in st.warnings):
//   water: Scale 6.031 (6.03137237), standard error 0.092
//   3 found values, 1 fitted line: 2 degrees of freedom; s² = 1.8E-5 ...
std::vector<std::string> DescribeStatistics(const Statistics& st);

// ---- 3. The nearest sensible formulas ---------------------------------------------------------

struct Alternative {
    std::vector<long double> scales;      // one per fitted line
    std::string formula;                  // Hill formula of the whole composition
    std::string label;                    // "6 × water"
    std::vector<std::string> calcdTexts;  // per Alternatives::symbols, two decimals
    bool hasDifference = false;
    long double largestDifference = 0;  // largest |calcd − found| over the found elements
    bool passes = false;
    long double objective = 0;  // sum of squared relative deviations, full precision
};
struct Alternatives {
    std::vector<int> rows;             // the fitted (selected) lines' formula rows
    std::vector<std::string> names;    // their names
    std::vector<std::string> symbols;  // found elements, in the analysis order
    std::vector<Alternative> list;     // best first
    std::string problem;
};
// Each selected Scale rounded to the nearest multiple of step and one step either side (never
// below 0); every combination, ranked by its largest |Δ|, then by the objective, then by how far
// it lies from the current Scales.
Alternatives MakeAlternatives(const Input& in, long double step);
// The same around other Scales (one per line): the best fit's.
Alternatives MakeAlternatives(const Input& in, long double step,
                              const std::vector<long double>& around);

// ---- 4. The text for the paper ----------------------------------------------------------------

struct Analysis {
    std::vector<int> determinations;  // those with found values
    int determination = 0;            // the one used
    std::string hillFormula;
    std::string solvateFormula;  // "C30H24Cl2N6Ru·6H2O", empty when the lines do not separate
    std::string text;            // for the form asked for
    std::string problem;
};
// determination 0 (or one without values) takes the first; solvate asks for the solvate form when
// there is one. The selected lines are the solvent: what the fit determines is what the dot
// separates. Numbers carry '.' whatever the locale, as journals print them.
Analysis MakeAnalysis(const Input& in, const Composition& now, int determination, bool solvate);
// The line for a whole formula: the Scales given (one per line), their composition and Calcd.
Analysis MakeAnalysisAt(const Input& in, const std::vector<long double>& scales, int determination,
                        bool solvate);

// "Anal. Calcd for <formula>: C, 48.13; H, 4.85. Found: C, 48.10; H, 4.88." for the given pairs.
std::string AnalysisLine(const std::string& formula,
                         const std::vector<std::pair<std::string, std::string>>& calcd,
                         const std::vector<std::pair<std::string, std::string>>& found);
// C, H, N first, then the others alphabetically.
bool AnalysisOrder(const std::string& a, const std::string& b);

}  // namespace verdict
}  // namespace tess
