#include "chem/LeastSquares.h"

#include <algorithm>
#include <cmath>

#include "chem/SymmetricEigen.h"

namespace tess::chem {

namespace {

using Matrix = std::vector<std::vector<long double>>;

std::vector<int> FittedLines(const FitProblem& p) {
    std::vector<int> out;
    for (size_t r = 0; r < p.lines.size(); ++r)
        if (p.lines[r].fitted) out.push_back(static_cast<int>(r));
    return out;
}

// Solves a x = b for a symmetric positive definite a (Cholesky).
std::vector<long double> SolveSpd(Matrix a, std::vector<long double> b) {
    const size_t n = a.size();
    for (size_t j = 0; j < n; ++j) {
        long double d = a[j][j];
        for (size_t k = 0; k < j; ++k) d -= a[j][k] * a[j][k];
        d = std::sqrt(std::max(d, 0.0L));
        a[j][j] = d;
        for (size_t i = j + 1; i < n; ++i) {
            long double s = a[i][j];
            for (size_t k = 0; k < j; ++k) s -= a[i][k] * a[j][k];
            a[i][j] = d > 0 ? s / d : 0;
        }
    }
    for (size_t i = 0; i < n; ++i) {
        for (size_t k = 0; k < i; ++k) b[i] -= a[i][k] * b[k];
        b[i] = a[i][i] > 0 ? b[i] / a[i][i] : 0;
    }
    for (size_t i = n; i-- > 0;) {
        for (size_t k = i + 1; k < n; ++k) b[i] -= a[k][i] * b[k];
        b[i] = a[i][i] > 0 ? b[i] / a[i][i] : 0;
    }
    return b;
}

std::vector<long double> WithFitted(const FitProblem& p, const std::vector<int>& fitted,
                                    const std::vector<long double>& x) {
    std::vector<long double> s;
    for (const FitLine& l : p.lines) s.push_back(l.scale);
    for (size_t j = 0; j < fitted.size(); ++j) s[static_cast<size_t>(fitted[j])] = x[j];
    return s;
}

}  // namespace

Composition ComposeAt(const FitProblem& p, const std::vector<long double>& scales) {
    std::vector<LineAtoms> lines;
    lines.reserve(p.lines.size());
    for (size_t r = 0; r < p.lines.size(); ++r) lines.push_back({scales[r], p.lines[r].counts});
    return Compose(p.weights, lines);
}

Deviations RelativeDeviations(const FitProblem& p, const std::vector<long double>& scales) {
    Deviations d;
    const std::vector<int> fitted = FittedLines(p);
    const Composition c = ComposeAt(p, scales);
    const size_t elements = p.weights.size();
    auto count = [&](size_t r, size_t k) {
        return k < p.lines[r].counts.size() ? p.lines[r].counts[k] : 0;
    };
    // What one more unit of a line adds to fw. An element that no line brings yet starts to weigh
    // as soon as a line with it grows: at Scale 0 this is the derivative towards positive Scales,
    // the only side the bound lets the search see.
    auto weighs = [&](size_t r, size_t k) {
        return c.atoms[k] > 0 || (c.atoms[k] == 0 && count(r, k) > 0);
    };
    std::vector<long double> addsToFw(p.lines.size(), 0), unitWeight(p.lines.size(), 0);
    for (size_t r = 0; r < p.lines.size(); ++r)
        for (size_t k = 0; k < elements; ++k) {
            if (weighs(r, k)) addsToFw[r] += p.weights[k] * count(r, k);
            if (count(r, k) > 0) unitWeight[r] += p.weights[k] * count(r, k);
        }
    const long double fw2 = c.weight * c.weight;
    for (const FoundValue& f : p.found) {
        long double calcd = 0;
        std::vector<long double> row;
        if (f.of == FoundValue::Of::Element) {
            const size_t k = static_cast<size_t>(f.index);
            const bool known = f.index >= 0 && k < elements && c.weight != 0;
            calcd = known && c.atoms[k] > 0 ? c.percent[k] : 0;
            for (int j : fitted) {
                const size_t jj = static_cast<size_t>(j);
                row.push_back(known && weighs(jj, k)
                                  ? 100 * p.weights[k] *
                                        (count(jj, k) * c.weight - c.atoms[k] * addsToFw[jj]) /
                                        fw2 / f.value
                                  : 0);
            }
        } else {
            const size_t r = static_cast<size_t>(f.index);
            calcd = c.linePercent[r];
            for (int j : fitted) {
                const long double own = static_cast<size_t>(j) == r ? c.weight : 0;
                row.push_back(c.weight == 0
                                  ? 0
                                  : 100 * unitWeight[r] *
                                        (own - scales[r] * addsToFw[static_cast<size_t>(j)]) / fw2 /
                                        f.value);
            }
        }
        const long double rel = (calcd - f.value) / f.value;
        d.r.push_back(rel);
        d.squares += rel * rel;
        d.jacobian.push_back(std::move(row));
    }
    return d;
}

FitResult FitScalesFrom(FitProblem p, const std::vector<long double>& start) {
    size_t i = 0;
    for (FitLine& l : p.lines)
        if (l.fitted && i < start.size()) l.scale = start[i++];
    return FitScales(p);
}

FitResult FitScales(const FitProblem& p) {
    FitResult res;
    res.fittedLines = FittedLines(p);
    for (const FitLine& l : p.lines) res.scales.push_back(l.scale);
    const std::vector<int>& fitted = res.fittedLines;
    const size_t np = fitted.size();
    res.atBound.assign(np, false);
    if (np == 0 || p.found.empty()) {
        res.status = FitStatus::NothingToFit;
        res.message = np == 0 ? "No line is chosen to fit." : "There are no found values to fit.";
        return res;
    }
    for (size_t i = 0; i < p.found.size(); ++i)
        if (!(p.found[i].value > 0)) {
            res.status = FitStatus::ZeroFound;
            res.involved = {static_cast<int>(i)};
            res.message =
                "A found value of 0 % cannot be fitted: leave the cell empty for not determined.";
            return res;
        }
    if (p.found.size() < np) {
        res.status = FitStatus::Underdetermined;
        res.message = std::to_string(p.found.size()) + " found value" +
                      (p.found.size() == 1 ? "" : "s") + " cannot determine " + std::to_string(np) +
                      " fitted lines.";
        return res;
    }

    std::vector<long double> x;
    for (int j : fitted) x.push_back(std::max(0.0L, p.lines[static_cast<size_t>(j)].scale));
    auto evaluate = [&](const std::vector<long double>& at) {
        ++res.evaluations;
        return RelativeDeviations(p, WithFitted(p, fitted, at));
    };
    auto weighs = [&](const std::vector<long double>& at) {
        return ComposeAt(p, WithFitted(p, fitted, at)).weight > 0;
    };
    if (!weighs(x)) {
        res.status = FitStatus::NoWeight;
        res.message = "The formula weighs nothing at the starting Scales.";
        return res;
    }

    Deviations d = evaluate(x);
    for (res.iterations = 0; res.iterations < kMaxIterations;) {
        const size_t n = d.r.size();
        long double rnorm = 0;
        for (long double v : d.r) rnorm += v * v;
        rnorm = std::sqrt(rnorm);
        std::vector<long double> g(np, 0), norm(np, 0);
        for (size_t j = 0; j < np; ++j)
            for (size_t i = 0; i < n; ++i) {
                g[j] += d.jacobian[i][j] * d.r[i];
                norm[j] += d.jacobian[i][j] * d.jacobian[i][j];
            }
        for (long double& v : norm) v = std::sqrt(v);
        // A Scale at the bound whose gradient pushes it below 0 stays there.
        std::vector<size_t> free;
        for (size_t j = 0; j < np; ++j) {
            res.atBound[j] = x[j] <= 0 && g[j] >= 0;
            if (!res.atBound[j]) free.push_back(j);
        }
        for (size_t j : free)
            if (norm[j] == 0) {
                res.status = FitStatus::Flat;
                res.involved = {fitted[j]};
                res.message = "The found values do not depend on this line's Scale.";
                return res;
            }
        long double cosine = 0;
        for (size_t j : free)
            if (rnorm > 0) cosine = std::max(cosine, std::fabs(g[j]) / (norm[j] * rnorm));
        res.gradientCosine = cosine;
        const bool gradientSmall = rnorm == 0 || cosine <= kGradientTolerance;

        // The Gauss–Newton step over the free Scales, from the normal equations with unit
        // columns, so that a Scale's unit does not count.
        const size_t m = free.size();
        std::vector<long double> step(np, 0);
        if (m > 0) {
            Matrix a(m, std::vector<long double>(m, 0));
            std::vector<long double> b(m, 0);
            for (size_t u = 0; u < m; ++u) {
                for (size_t v = 0; v < m; ++v)
                    for (size_t i = 0; i < n; ++i)
                        a[u][v] += d.jacobian[i][free[u]] / norm[free[u]] * d.jacobian[i][free[v]] /
                                   norm[free[v]];
                b[u] = -g[free[u]] / norm[free[u]];
            }
            Matrix vectors;
            const std::vector<long double> ev = SymmetricEigen(a, 1e-38L, &vectors);
            const long double lmax = *std::max_element(ev.begin(), ev.end());
            const size_t imin =
                static_cast<size_t>(std::min_element(ev.begin(), ev.end()) - ev.begin());
            if (!(ev[imin] > lmax * kFlatRatio)) {
                res.status = FitStatus::Flat;
                // The lines that move along the flat direction.
                for (size_t u = 0; u < m; ++u)
                    if (std::fabs(vectors[u][imin]) > 0.05L)
                        res.involved.push_back(fitted[free[u]]);
                res.message = "The found values cannot tell the Scales of these lines apart.";
                return res;
            }
            const std::vector<long double> y = SolveSpd(a, b);
            for (size_t u = 0; u < m; ++u) step[free[u]] = y[u] / norm[free[u]];
        }
        long double relStep = 0;
        for (size_t j = 0; j < np; ++j)
            relStep = std::max(relStep, std::fabs(step[j]) / (1 + std::fabs(x[j])));
        res.relativeStep = relStep;
        if (gradientSmall && relStep <= kStepTolerance) {
            res.status = FitStatus::Converged;
            break;
        }

        // Projected line search: halve the step until the sum falls enough (Armijo). Where the
        // bound cuts the Gauss–Newton step it need not lead downhill any more; the diagonally
        // scaled gradient then does, and brings the Scale to its bound for the next step.
        ++res.iterations;
        const long double before = d.squares;
        bool accepted = false;
        std::vector<long double> descentStep(np, 0);
        for (size_t j : free) descentStep[j] = -g[j] / (norm[j] * norm[j]);
        for (const std::vector<long double>* direction : {&step, &descentStep}) {
            long double alpha = 1;
            for (int halvings = 0; halvings < 60 && !accepted; ++halvings, alpha /= 2) {
                std::vector<long double> trial(np);
                long double descent = 0;  // ∇(Σr²)·(trial − x) = 2 gᵀ(trial − x)
                for (size_t j = 0; j < np; ++j) {
                    trial[j] = std::max(0.0L, x[j] + alpha * (*direction)[j]);
                    descent += 2 * g[j] * (trial[j] - x[j]);
                }
                if (trial == x || !weighs(trial)) continue;
                Deviations t = evaluate(trial);
                if (t.squares <= d.squares + 1e-4L * descent) {
                    x = trial;
                    d = std::move(t);
                    accepted = true;
                }
            }
            if (accepted) break;
        }
        // A step that lowers the sum only in its last digits, when the step itself is already
        // below what the sum resolves, is rounding: converged.
        if (accepted && relStep <= kResolvedStep && before - d.squares <= 1e-15L * before) {
            res.status = FitStatus::Converged;
            break;
        }
        if (!accepted) {
            // No representable step lowers the sum: at the optimum when the gradient says so, or
            // when the step is already below what the sum can resolve (nearly interchangeable
            // lines leave a small gradient along a direction the sum barely sees).
            if (gradientSmall || relStep <= kResolvedStep) {
                res.status = FitStatus::Converged;
                break;
            }
            res.status = FitStatus::NotConverged;
            res.message = "The search found no step that lowers the sum of squares.";
            return res;
        }
    }
    if (res.status != FitStatus::Converged) {
        res.status = FitStatus::NotConverged;
        res.message =
            "The search did not converge in " + std::to_string(kMaxIterations) + " steps.";
        return res;
    }
    res.scales = WithFitted(p, fitted, x);
    res.squares = d.squares;
    return res;
}

}  // namespace tess::chem
