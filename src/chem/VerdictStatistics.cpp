// How sure a fit is: standard errors, correlations and a warning when the found elements cannot
// tell fitted lines apart.
//
// The residuals are the optimiser's own, the relative deviations r_i = (calcd_i − found_i) /
// found_i over every found value of both tables, so that the statistics describe the least-squares
// problem that was solved. They are taken at full precision: the element table's two-decimal
// texts are steps whose derivative is 0 almost everywhere.
//
// With J_ij = ∂r_i/∂s_j at the fitted Scales s (n found values, p fitted lines):
//   s² = Σ r_i² / (n − p),   Cov = s² (JᵀJ)⁻¹,   SE_j = sqrt(Cov_jj),
//   r_jk = Cov_jk / sqrt(Cov_jj Cov_kk),
// and the condition number is that of J with its columns scaled to unit length.
//
// The derivatives are exact. With T_k = Σ_r s_r n_rk, fw = Σ_{T_k>0} W_k T_k and
// w_j = Σ_{T_k>0} W_k n_jk (what one more unit of line j adds to fw):
//   ∂P_k/∂s_j = 100 W_k (n_jk fw − T_k w_j) / fw²                 (element percentages)
//   ∂U_r/∂s_j = 100 u_r (δ_rj fw − s_r w_j) / fw²,  u_r = Σ_{n_rk>0} W_k n_rk   (unit percentages)
#include <algorithm>
#include <cmath>
#include <set>

#include "chem/SymmetricEigen.h"
#include "chem/Verdict.h"
#include "chem/VerdictText.h"
#include "core/NumberText.h"

namespace tess::verdict {

namespace {

using Matrix = std::vector<std::vector<long double>>;

// Inverse by Gauss-Jordan elimination with partial pivoting; the matrix is known to be regular.
Matrix Inverse(Matrix a) {
    const size_t n = a.size();
    Matrix inv(n, std::vector<long double>(n, 0));
    for (size_t i = 0; i < n; ++i) inv[i][i] = 1;
    for (size_t col = 0; col < n; ++col) {
        size_t pivot = col;
        for (size_t r = col + 1; r < n; ++r)
            if (std::fabs(a[r][col]) > std::fabs(a[pivot][col])) pivot = r;
        std::swap(a[col], a[pivot]);
        std::swap(inv[col], inv[pivot]);
        const long double d = a[col][col];
        for (size_t k = 0; k < n; ++k) {
            a[col][k] /= d;
            inv[col][k] /= d;
        }
        for (size_t r = 0; r < n; ++r) {
            if (r == col) continue;
            const long double f = a[r][col];
            for (size_t k = 0; k < n; ++k) {
                a[r][k] -= f * a[col][k];
                inv[r][k] -= f * inv[col][k];
            }
        }
    }
    return inv;
}

}  // namespace

Statistics MakeStatistics(const Input& in) { return MakeStatistics(in, CurrentScales(in)); }

Statistics MakeStatistics(const Input& in, const std::vector<long double>& scales,
                          const std::vector<bool>& atBound) {
    const bool current = scales == CurrentScales(in);
    Statistics st;
    std::vector<size_t> fitted;
    for (size_t r = 0; r < in.lines.size(); ++r)
        if (in.lines[r].selected) fitted.push_back(r);
    st.p = static_cast<int>(fitted.size());
    for (size_t j : fitted) {
        LineStatistic ls;
        ls.row = in.lines[j].row;
        ls.name = in.lines[j].name;
        ls.scaleText = current ? in.lines[j].scaleText : FittedScaleText(scales[j]);
        ls.scale3 = FixedDecimals(scales[j], 3);
        st.lines.push_back(ls);
    }
    if (st.p == 0) {
        st.problem = "No line is marked \"Selected\".";
        return st;
    }

    const Composition c = Compose(in, scales);
    if (c.weight <= 0) {
        st.problem = "The formula has no atoms to weigh.";
        return st;
    }
    const size_t elements = in.symbols.size();
    std::vector<long double> addsToFw(in.lines.size(), 0), unitWeight(in.lines.size(), 0);
    for (size_t r = 0; r < in.lines.size(); ++r)
        for (size_t k = 0; k < elements; ++k) {
            const int n = in.lines[r].counts[k];
            if (c.atoms[k] > 0) addsToFw[r] += in.weights[k] * n;
            if (n > 0) unitWeight[r] += in.weights[k] * n;
        }
    const long double fw2 = c.weight * c.weight;

    std::vector<long double> residual;
    Matrix jac;  // n × p
    std::set<std::string> foundSymbols;
    auto add = [&](long double calcd, long double found, const std::vector<long double>& dcalcd) {
        residual.push_back((calcd - found) / found);
        std::vector<long double> row;
        for (long double d : dcalcd) row.push_back(d / found);
        jac.push_back(row);
    };
    for (const ElementFound& f : in.elementFound) {
        if (!f.readable) {
            st.problem =
                "The found value of " + Trim(f.symbol) + ", '" + f.text + "', is not a number.";
            return st;
        }
        if (f.value == 0) {
            st.problem = "A found value of 0 (" + Trim(f.symbol) + ") has no relative deviation.";
            return st;
        }
        foundSymbols.insert(Trim(f.symbol));
        std::vector<long double> d;
        const int k = f.element;
        for (size_t j : fitted) {
            if (k < 0 || c.atoms[k] <= 0) {
                d.push_back(0);
                continue;
            }
            d.push_back(100 * in.weights[k] *
                        (in.lines[j].counts[k] * c.weight - c.atoms[k] * addsToFw[j]) / fw2);
        }
        add(k >= 0 ? c.percent[k] : 0, f.value, d);
    }
    for (const UnitFound& f : in.unitFound) {
        const std::string& name = in.lines[f.line].name;
        if (!f.readable) {
            st.problem = "The found value of " + name + ", '" + f.text + "', is not a number.";
            return st;
        }
        if (f.value == 0) {
            st.problem = "A found value of 0 (" + name + ") has no relative deviation.";
            return st;
        }
        foundSymbols.insert(name);
        std::vector<long double> d;
        for (size_t j : fitted) {
            const long double own = static_cast<size_t>(f.line) == j ? c.weight : 0;
            d.push_back(100 * unitWeight[f.line] * (own - scales[f.line] * addsToFw[j]) / fw2);
        }
        add(c.linePercent[f.line], f.value, d);
    }
    st.n = static_cast<int>(residual.size());
    st.dof = st.n - st.p;
    for (long double r : residual) st.residualSquares += r * r;
    st.hasVariance = st.dof > 0;
    if (st.hasVariance) st.residualVariance = st.residualSquares / st.dof;
    if (st.n == 0) {
        st.problem = "There are no found values to fit.";
        return st;
    }
    if (st.n < st.p) {
        st.problem = IntToStr(st.n) + " found value" + (st.n == 1 ? "" : "s") +
                     " cannot determine " + IntToStr(st.p) + " fitted lines.";
        return st;
    }

    const size_t p = fitted.size();
    std::vector<long double> norm(p, 0);
    for (size_t j = 0; j < p; ++j) {
        for (const auto& row : jac) norm[j] += row[j] * row[j];
        norm[j] = std::sqrt(norm[j]);
        if (norm[j] == 0) {
            st.problem = "The found values do not depend on the Scale of " + st.lines[j].name + ".";
            return st;
        }
    }
    Matrix a(p, std::vector<long double>(p, 0));  // scaled JᵀJ
    for (size_t i = 0; i < p; ++i)
        for (size_t j = 0; j < p; ++j)
            for (const auto& row : jac) a[i][j] += row[i] / norm[i] * row[j] / norm[j];
    const std::vector<long double> ev = chem::SymmetricEigen(a, 1e-36L);
    const long double lmax = *std::max_element(ev.begin(), ev.end());
    const long double lmin = *std::min_element(ev.begin(), ev.end());
    std::vector<std::string> names;
    for (const LineStatistic& ls : st.lines) names.push_back(ls.name);
    std::vector<std::string> symbols(foundSymbols.begin(), foundSymbols.end());
    std::sort(symbols.begin(), symbols.end(), AnalysisOrder);
    const std::string from = "from the found values (" + NameList(symbols) + ") alone";
    // Beyond a condition number of about 3e6 the long double rounding of equal columns could pass
    // for information; such lines are as good as identical.
    if (!(lmin > lmax * 1e-13L)) {
        st.problem = "The Scales of " + NameList(names) + " cannot be told apart " + from + ".";
        return st;
    }
    st.conditionNumber = std::sqrt(lmax / lmin);
    const Matrix ainv = Inverse(a);

    for (size_t j = 0; j < p; ++j) {
        LineStatistic& ls = st.lines[j];
        if (!st.hasVariance) {
            ls.errorText = "no degree of freedom left";
            continue;
        }
        ls.hasError = true;
        ls.standardError = std::sqrt(st.residualVariance * ainv[j][j]) / norm[j];
        ls.errorText = SignificantText(ls.standardError, 2);
    }
    bool pairWarned = false;
    if (p >= 2) {
        st.correlation.assign(p, std::vector<long double>(p, 0));
        for (size_t i = 0; i < p; ++i)
            for (size_t j = 0; j < p; ++j)
                st.correlation[i][j] = ainv[i][j] / std::sqrt(ainv[i][i] * ainv[j][j]);
        for (size_t i = 0; i < p; ++i)
            for (size_t j = i + 1; j < p; ++j)
                if (std::fabs(st.correlation[i][j]) > kCorrelationLimit) {
                    pairWarned = true;
                    st.warnings.push_back(
                        names[i] + " and " + names[j] + " are nearly interchangeable " + from +
                        " (r = " + SignificantText(st.correlation[i][j], 3) +
                        "): more of one fits about as well as more of the other.");
                }
    }
    for (size_t j = 0; j < p && j < atBound.size(); ++j)
        if (atBound[j])
            st.warnings.push_back(names[j] +
                                  " is held at Scale 0 by the bound: the found values ask for "
                                  "less than none of it, so its standard error means little.");
    if (!pairWarned && st.conditionNumber > kConditionLimit)
        st.warnings.push_back(
            "The fitted lines " + NameList(names) + " are nearly interchangeable together " + from +
            " (condition number " + SignificantText(st.conditionNumber, 3) + ", above " +
            SignificantText(kConditionLimit, 2) + "): their Scales are poorly determined.");
    return st;
}

}  // namespace tess::verdict

namespace tess::verdict {

std::vector<std::string> DescribeStatistics(const Statistics& st) {
    std::vector<std::string> out;
    for (const LineStatistic& ls : st.lines) {
        std::string text = ls.name + ": Scale " + ls.scale3 + " (" + ls.scaleText + ")";
        if (!ls.errorText.empty())
            text += ls.hasError ? ", standard error " + ls.errorText : ", " + ls.errorText;
        out.push_back(text);
    }
    if (!st.problem.empty()) {
        out.push_back(st.problem);
        return out;
    }
    auto plural = [](int n, const std::string& word) {
        return IntToStr(n) + " " + word + (n == 1 ? "" : "s");
    };
    std::string fit = plural(st.n, "found value") + ", " + plural(st.p, "fitted line") + ": ";
    if (st.hasVariance)
        fit += plural(st.dof, "degree") + " of freedom; residual variance s\xC2\xB2 = " +
               SignificantText(st.residualVariance, 3) +
               " of the relative deviations (calcd \xE2\x88\x92 found) / found that Optimize "
               "minimises.";
    else
        fit += "no degree of freedom left, so no standard error.";
    out.push_back(fit);
    for (size_t i = 0; i < st.correlation.size(); ++i)
        for (size_t j = i + 1; j < st.correlation.size(); ++j)
            out.push_back("Correlation of " + st.lines[i].name + " and " + st.lines[j].name +
                          ": r = " + SignificantText(st.correlation[i][j], 3));
    if (st.p >= 2)
        out.push_back("Condition number " + SignificantText(st.conditionNumber, 3) +
                      " (the Jacobian with unit columns; above " +
                      SignificantText(kConditionLimit, 2) +
                      " the lines are nearly interchangeable).");
    return out;
}

}  // namespace tess::verdict
