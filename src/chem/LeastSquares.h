#pragma once
// The least-squares Scales of a formula: the Scales of the chosen lines that minimise the sum of
// squared relative deviations Σ ((calcd − found) / found)² over every found value, elements and
// lines alike, every determination counted once.
//
// Pure: exact typed values in, numbers out. Nothing here reads a table or a display text, so the
// optimum does not depend on the two-decimal percentages a window shows, nor on where a search
// started.
//
// Worked example: [Ru(bpy)3]Cl2·nH2O (C 12.011, H 1.008, N 14.007, O 15.999, Cl 35.45,
// Ru 101.07), found C 48.10, H 4.88, N 11.20, the water fitted: n = 6.1323 from any start, with
// Σ r² ≈ 3.08e-5.
#include <string>
#include <vector>

#include "chem/Composition.h"

namespace tess::chem {

// One formula line: atoms per unit, one count per element, and its Scale.
struct FitLine {
    std::vector<int> counts;
    long double scale = 0;
    bool fitted = false;
};

// A found percentage: of an element (index into the weights) or of a formula line's share of the
// formula weight (index into the lines).
struct FoundValue {
    enum class Of { Element, Line };
    Of of = Of::Element;
    int index = 0;
    long double value = 0;
};

struct FitProblem {
    std::vector<long double> weights;  // atomic weight per element
    std::vector<FitLine> lines;
    std::vector<FoundValue> found;
};

// The composition at the given Scales (chem::Compose over the lines' counts).
Composition ComposeAt(const FitProblem& p, const std::vector<long double>& scales);

// Relative deviations r_i = (calcd_i − found_i) / found_i in the order of p.found, and their
// exact derivatives J_ij = ∂r_i/∂s_j with respect to the Scales of the fitted lines (columns in
// line order). With T_k = Σ_r s_r n_rk, fw = Σ_{T_k>0} W_k T_k, w_j = Σ_{T_k>0} W_k n_jk:
//   ∂P_k/∂s_j = 100 W_k (n_jk fw − T_k w_j) / fw²
//   ∂U_r/∂s_j = 100 u_r (δ_rj fw − s_r w_j) / fw²,  u_r = Σ_{n_rk>0} W_k n_rk
struct Deviations {
    std::vector<long double> r;
    std::vector<std::vector<long double>> jacobian;  // n × (fitted lines)
    long double squares = 0;                         // Σ r²
};
Deviations RelativeDeviations(const FitProblem& p, const std::vector<long double>& scales);

enum class FitStatus {
    Converged,
    NothingToFit,     // no line is fitted, or no found value
    ZeroFound,        // a found value of 0 (or below) has no relative deviation
    Underdetermined,  // fewer found values than fitted lines
    Flat,             // the found values do not tell some fitted Scales apart (a flat direction)
    NoWeight,         // the formula weighs nothing where the search went
    NotConverged,     // the iteration limit, or no step that lowers the sum
};

struct FitResult {
    FitStatus status = FitStatus::NothingToFit;
    // Every line's Scale: the fitted ones at the optimum, the others as given. Meaningful only
    // when status is Converged.
    std::vector<long double> scales;
    std::vector<int> fittedLines;  // indices of the fitted lines, in line order
    std::vector<bool> atBound;     // per fitted line: held at Scale 0 by the bound
    long double squares = 0;       // Σ r² at the optimum
    int iterations = 0;            // Gauss–Newton steps taken
    int evaluations = 0;           // objective evaluations, line searches included
    // The convergence test's two figures at the end: the largest cosine between the residual
    // vector and a free Jacobian column, and the largest relative size of the last step.
    long double gradientCosine = 0;
    long double relativeStep = 0;
    // For Flat: the fitted lines (indices into lines) that share the flat direction; for
    // ZeroFound: the index into found.
    std::vector<int> involved;
    std::string message;  // why there is no optimum, in a sentence; empty when Converged
};

// The convergence test: every free Scale's gradient is orthogonal to the residuals to within
// kGradientTolerance (|J_jᵀ r| ≤ tol ‖J_j‖ ‖r‖), and the next Gauss–Newton step would move no
// Scale by more than kStepTolerance × (1 + |s_j|).
inline constexpr long double kGradientTolerance = 1e-12L;
inline constexpr long double kStepTolerance = 1e-14L;
inline constexpr int kMaxIterations = 200;
// When no step lowers the sum any more, a Gauss–Newton step this small (relative, as above) is
// below what the sum can resolve in long double: converged.
inline constexpr long double kResolvedStep = 1e-8L;
// The scaled normal matrix is singular (a flat direction) below this ratio of its smallest to
// its largest eigenvalue: beyond a condition number of about 3e6 in the Scales, long double
// rounding of nearly equal columns could pass for information.
inline constexpr long double kFlatRatio = 1e-13L;

// Projected Gauss–Newton with the analytic Jacobian: each step solves the column-scaled normal
// equations over the free Scales (those above 0, or at 0 with the gradient pointing inwards),
// is projected onto Scales ≥ 0 and shortened by halves until the sum falls (Armijo); the search
// stops on the convergence test above. Starts from the lines' Scales (a negative one from 0).
FitResult FitScales(const FitProblem& p);

// The same problem from another start: the fitted lines' Scales replaced by `start` (one per
// fitted line, in line order).
FitResult FitScalesFrom(FitProblem p, const std::vector<long double>& start);

}  // namespace tess::chem
