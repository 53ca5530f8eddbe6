#!/usr/bin/env python3
"""Reference figures for the elemental-analysis verdict, in exact arithmetic.

For each case (atomic weights, formula lines with their Scales, which lines are fitted, found
values per element and per line) this computes, sharing no code or algorithm with the program:

- the composition in rational arithmetic (Fraction) from the decimal texts of the weights, Scales
  and found values, and the calculated percentages at two decimals (halves away from zero);
- the relative residuals r_i = (calcd_i - found_i) / found_i;
- the Jacobian dr_i/ds_j by central differences in exact arithmetic with h = 1e-40 (the error is
  of order h^2, far below any digit printed), not by the analytic derivative the program uses;
- s^2 = sum r_i^2 / (n - p), (J^T J)^-1 exactly by Gauss-Jordan on fractions, standard errors
  sqrt(s^2 [(J^T J)^-1]_jj), correlations, and the condition number of J with unit-length
  columns from mpmath's symmetric eigenvalue routine at 50 digits;
- for the nearest formulas, every combination of each fitted Scale rounded to the nearest multiple
  of the step and one step either side (never below 0), ranked by the largest |found - calcd|
  (two-decimal calcd), then by the sum of squared relative deviations;
- the least-squares optimum itself: the Scales >= 0 of the fitted lines that minimise the sum of
  squared relative deviations, by damped Newton on the gradient (gradient and Hessian by central
  differences in 80-digit mpmath arithmetic, not the Gauss-Newton step with the analytic Jacobian
  the program uses), for every set of lines held at 0 in turn, keeping the point that satisfies
  the Kuhn-Tucker conditions with the least sum; from several starting points, which must all
  give the same optimum (to 1e-30), or the report that a direction is flat (a singular Hessian).

    tools/verdict_reference.py datafiles > tests/fixtures/fitting/verdict_reference.txt
"""
import itertools
import sys
from decimal import ROUND_HALF_UP, Decimal
from fractions import Fraction

import mpmath

mpmath.mp.dps = 50
H = Fraction(1, 10**40)


def table_weights(datadir):
    with open(f"{datadir}/elems.txt", "rb") as f:
        lines = f.read().decode("ascii").replace("\r\n", "\n").split("\n")
    symbols = [s.strip() for s in lines[0].split("\t")[1:]]
    weights = [w.strip() for w in lines[1].split("\t")[1:]]
    return dict(zip(symbols, weights))


def F(text):
    return Fraction(Decimal(text))


def composition(case, scales):
    symbols = [s for s, _ in case["elements"]]
    weights = {s: F(w) for s, w in case["elements"]}
    totals = {s: Fraction(0) for s in symbols}
    for line, s in zip(case["lines"], scales):
        for sym, n in line["counts"].items():
            totals[sym] += s * n
    fw = sum(weights[k] * t for k, t in totals.items() if t > 0)
    percent = {k: (100 * weights[k] * t / fw if t > 0 else Fraction(0)) for k, t in totals.items()}
    unit = []
    for line, s in zip(case["lines"], scales):
        uw = sum(weights[k] * n for k, n in line["counts"].items() if n > 0)
        unit.append(100 * s * uw / fw)
    return totals, percent, unit


def two_decimals(x):
    hundredths = (Decimal(x.numerator * 100) / Decimal(x.denominator)).quantize(Decimal(1), ROUND_HALF_UP)
    return (hundredths / 100).quantize(Decimal("0.01"))


def residuals(case, scales):
    _, percent, unit = composition(case, scales)
    out = []
    for sym, _det, found in case["efound"]:
        f = F(found)
        out.append((percent[sym] - f) / f)
    for line, _det, found in case["ufound"]:
        f = F(found)
        out.append((unit[line - 1] - f) / f)
    return out


def inverse(m):
    n = len(m)
    a = [row[:] + [Fraction(int(i == j)) for j in range(n)] for i, row in enumerate(m)]
    for c in range(n):
        p = next(r for r in range(c, n) if a[r][c] != 0)
        a[c], a[p] = a[p], a[c]
        d = a[c][c]
        a[c] = [x / d for x in a[c]]
        for r in range(n):
            if r != c and a[r][c] != 0:
                f = a[r][c]
                a[r] = [x - f * y for x, y in zip(a[r], a[c])]
    return [row[n:] for row in a]


def sqrt(x):
    return mpmath.sqrt(mpmath.mpf(x.numerator) / x.denominator)


def num(x):
    if isinstance(x, Fraction):
        x = mpmath.mpf(x.numerator) / x.denominator
    return mpmath.nstr(x, 25, min_fixed=-30, max_fixed=30)


def statistics(case, out):
    scales = [F(l["scale"]) for l in case["lines"]]
    fitted = [i for i, l in enumerate(case["lines"]) if l["selected"]]
    r = residuals(case, scales)
    n, p = len(r), len(fitted)
    jac = [[None] * p for _ in range(n)]
    for j, line in enumerate(fitted):
        up, down = scales[:], scales[:]
        up[line] += H
        down[line] -= H
        ru, rd = residuals(case, up), residuals(case, down)
        for i in range(n):
            jac[i][j] = (ru[i] - rd[i]) / (2 * H)
    rss = sum(x * x for x in r)
    out.append(f"n {n}")
    out.append(f"p {p}")
    out.append(f"dof {n - p}")
    out.append(f"rss {num(rss)}")
    jtj = [[sum(jac[k][i] * jac[k][j] for k in range(n)) for j in range(p)] for i in range(p)]
    inv = inverse(jtj)
    variance = rss / (n - p) if n > p else None
    out.append(f"variance {num(variance) if variance is not None else 'none'}")
    for j in range(p):
        se = num(sqrt(variance * inv[j][j])) if variance is not None else "none"
        out.append(f"se {fitted[j] + 1} {se}")
    for i in range(p):
        for j in range(i + 1, p):
            out.append(f"corr {fitted[i] + 1} {fitted[j] + 1} "
                       f"{num(mpmath.mpf(inv[i][j].numerator) / inv[i][j].denominator / sqrt(inv[i][i] * inv[j][j]))}")
    scaled = mpmath.matrix(p, p)
    for i in range(p):
        for j in range(p):
            scaled[i, j] = (mpmath.mpf(jtj[i][j].numerator) / jtj[i][j].denominator
                            / sqrt(jtj[i][i]) / sqrt(jtj[j][j]))
    ev = mpmath.eigsy(scaled, eigvals_only=True)
    ev = [ev[i] for i in range(p)]
    out.append(f"kappa {num(mpmath.sqrt(max(ev) / min(ev)))}")


def alternatives(case, step, out):
    step = F(step)
    scales = [F(l["scale"]) for l in case["lines"]]
    fitted = [i for i, l in enumerate(case["lines"]) if l["selected"]]
    choices = []
    for i in fitted:
        m = (scales[i] / step + Fraction(1, 2)).__floor__()
        c = [(m + d) * step for d in (-1, 0, 1) if (m + d) * step >= 0]
        choices.append(c or [Fraction(0)])
    rows = []
    for combo in itertools.product(*choices):
        s = scales[:]
        for i, v in zip(fitted, combo):
            s[i] = v
        _, percent, unit = composition(case, s)
        largest = max(abs(F(found) - Fraction(two_decimals(percent[sym])))
                      for sym, _d, found in case["efound"])
        objective = sum(((percent[sym] - F(f)) / F(f)) ** 2 for sym, _d, f in case["efound"])
        objective += sum(((unit[l - 1] - F(f)) / F(f)) ** 2 for l, _d, f in case["ufound"])
        rows.append((largest, objective, combo))
    rows.sort(key=lambda t: (t[0], t[1]))
    for largest, objective, combo in rows:
        verdict = "passes" if largest <= Fraction(2, 5) else "fails"
        out.append(f"alt {Decimal(step.numerator) / step.denominator} " + " ".join(str(Decimal(v.numerator) / v.denominator) for v in combo)
                   + f" {num(largest)} {verdict}")


def objective_mp(case, fitted, x):
    """Sum of squared relative deviations with the fitted Scales at x (mpf), the others as given."""
    scales = [mpmath.mpf(F(l["scale"]).numerator) / F(l["scale"]).denominator for l in case["lines"]]
    for i, v in zip(fitted, x):
        scales[i] = v
    weights = {s: mpmath.mpf(F(w).numerator) / F(w).denominator for s, w in case["elements"]}
    totals = {s: mpmath.mpf(0) for s in weights}
    for line, s in zip(case["lines"], scales):
        for sym, n in line["counts"].items():
            totals[sym] += s * n
    fw = sum(weights[k] * t for k, t in totals.items() if t > 0)
    total = mpmath.mpf(0)
    for sym, _d, found in case["efound"]:
        f = mpmath.mpf(F(found).numerator) / F(found).denominator
        p = 100 * weights[sym] * totals[sym] / fw if totals[sym] > 0 else 0
        total += ((p - f) / f) ** 2
    for line, _d, found in case["ufound"]:
        f = mpmath.mpf(F(found).numerator) / F(found).denominator
        uw = sum(weights[k] * n for k, n in case["lines"][line - 1]["counts"].items() if n > 0)
        total += ((100 * scales[line - 1] * uw / fw - f) / f) ** 2
    return total


def newton(case, fitted, free, x0):
    """Damped Newton on the gradient over the free coordinates; (x, iterations) or None."""
    h = mpmath.mpf(10) ** -25
    x = list(x0)

    def S(v):
        return objective_mp(case, fitted, v)

    def grad(v):
        g = []
        for j in free:
            up, dn = v[:], v[:]
            up[j] += h
            dn[j] -= h
            g.append((S(up) - S(dn)) / (2 * h))
        return g

    for it in range(1, 200):
        g = grad(x)
        hess = mpmath.matrix(len(free), len(free))
        for b, j in enumerate(free):
            up, dn = x[:], x[:]
            up[j] += h * 10**5
            dn[j] -= h * 10**5
            gu, gd = grad(up), grad(dn)
            for a in range(len(free)):
                hess[a, b] = (gu[a] - gd[a]) / (2 * h * 10**5)
        ev = mpmath.eigsy(hess, eigvals_only=True)
        ev = [ev[i] for i in range(len(free))]
        big = max(abs(e) for e in ev)
        if min(abs(e) for e in ev) <= big * mpmath.mpf(10) ** -50:
            return "flat"
        if min(ev) <= 0:  # far from the optimum the sum need not be convex: damp towards descent
            for a in range(len(free)):
                hess[a, a] += -min(ev) + big / 1000
        step = mpmath.lu_solve(hess, mpmath.matrix([-v for v in g]))
        s0, t = S(x), mpmath.mpf(1)
        while True:
            trial = x[:]
            for a, j in enumerate(free):
                trial[j] = x[j] + t * step[a]
            if S(trial) <= s0 or t < mpmath.mpf(10) ** -30:
                break
            t /= 2
        x = trial
        if max(abs(step[a]) for a in range(len(free))) < mpmath.mpf(10) ** -40:
            return x, it
    return None


def optimum(case, out):
    """The least-squares Scales >= 0 of the fitted lines. Every set of lines held at 0 is tried
    from every start of case["starts"]; of the stationary points that satisfy the Kuhn-Tucker
    conditions the one with the least sum is the optimum, and the test asks the program to reach
    it from each of those starts."""
    fitted = [i for i, l in enumerate(case["lines"]) if l["selected"]]
    p = len(fitted)
    h = mpmath.mpf(10) ** -25
    with mpmath.workdps(80):
        starts = [[mpmath.mpf(F(v).numerator) / F(v).denominator for v in s] for s in case["starts"]]
        points, steps = [], 0
        for start in starts:
            for mask in itertools.product((False, True), repeat=p):  # True: held at 0
                free = [j for j in range(p) if not mask[j]]
                x = [mpmath.mpf(0) if mask[j] else start[j] for j in range(p)]
                its = 0
                if free:
                    got = newton(case, fitted, free, x)
                    if got == "flat" and not any(mask):
                        out.append("optimum flat")
                        return
                    if got is None or got == "flat":
                        continue
                    x, its = got
                if any(v < 0 for v in x):
                    continue
                s = objective_mp(case, fitted, x)
                # Kuhn-Tucker: no Scale held at 0 wants to go up.
                if any(mask[j] and objective_mp(case, fitted, [v + h * (k == j) for k, v in
                                                               enumerate(x)]) < s
                       for j in range(p)):
                    continue
                points.append((s, x, mask))
                if not any(mask):
                    steps = max(steps, its)
        s, x, mask = min(points, key=lambda t: t[0])
        for other in points:
            if abs(other[0] - s) < mpmath.mpf(10) ** -40:
                assert max(abs(a - b) for a, b in zip(other[1], x)) < mpmath.mpf(10) ** -30, \
                    f"{case['name']}: two optima"
        for start in case["starts"]:
            out.append("start " + " ".join(start))
        for j, line in enumerate(fitted):
            out.append(f"optimum {line + 1} {num(x[j])}{' bound' if mask[j] else ''}")
        out.append(f"optimum_squares {num(s)}")


def emit(case, out):
    out.append(f"case {case['name']}")
    for sym, w in case["elements"]:
        out.append(f"element {sym} {w}")
    for line in case["lines"]:
        counts = " ".join(f"{k} {v}" for k, v in line["counts"].items())
        out.append(f"line {line['scale']} {line['name']} {'selected' if line['selected'] else '-'} {counts}")
    for sym, det, found in case["efound"]:
        out.append(f"efound {sym} {det} {found}")
    for line, det, found in case["ufound"]:
        out.append(f"ufound {line} {det} {found}")
    _, percent, _ = composition(case, [F(l["scale"]) for l in case["lines"]])
    for sym, _ in case["elements"]:
        out.append(f"calcd {sym} {two_decimals(percent[sym])}")
    if case.get("statistics", True):
        statistics(case, out)
    for step in case.get("steps", []):
        alternatives(case, step, out)
    if "starts" in case:
        optimum(case, out)
    out.append("end")


def cases(datadir):
    w = table_weights(datadir)
    real = [(s, w[s]) for s in ("C", "H", "N", "O", "Cl", "Ru")]
    ru = {"name": "Ru", "scale": "1", "selected": False, "counts": {"Ru": 1}}
    bpy = {"name": "bpy", "scale": "3", "selected": False, "counts": {"C": 10, "H": 8, "N": 2}}
    cl = {"name": "Cl", "scale": "2", "selected": False, "counts": {"Cl": 1}}

    def water(scale):
        return {"name": "water", "scale": scale, "selected": True, "counts": {"H": 2, "O": 1}}

    def methanol(scale):
        return {"name": "methanol", "scale": scale, "selected": True, "counts": {"C": 1, "H": 4, "O": 1}}

    chn = [("C", 1, "48.10"), ("H", 1, "4.88"), ("N", 1, "11.20")]
    return [
        # The described worked example after Optimize: one found value, one fitted line.
        {"name": "worked_example",
         "elements": [("C", "12.011"), ("H", "1.008"), ("O", "15.999")],
         "lines": [{"name": "C6H6", "scale": "1", "selected": False, "counts": {"C": 6, "H": 6}},
                   water("0.481781874497327") | {"name": "H2O"}],
         "efound": [], "ufound": [(2, 1, "10")]},
        # [Ru(bpy)3]Cl2·nH2O, the water as Optimize leaves it.
        {"name": "ru_water", "elements": real, "lines": [ru, bpy, cl, water(RU_WATER_FIT)],
         "efound": chn, "ufound": [], "steps": ["0.5", "0.25"]},
        # Water and methanol from C and H only: two equations, two unknowns, nearly collinear.
        {"name": "ru_water_methanol_ch", "elements": real,
         "lines": [ru, bpy, cl, water("5.2"), methanol("0.6")],
         "efound": [("C", 1, "48.10"), ("H", 1, "4.88")], "ufound": []},
        # Two determinations and a chloride found for its line: n = 7, p = 2.
        {"name": "ru_water_methanol_two", "elements": real,
         "lines": [ru, bpy, cl, water("5.5"), methanol("0.5")],
         "efound": chn + [("C", 2, "48.02"), ("H", 2, "4.95"), ("N", 2, "11.15")],
         "ufound": [(3, 1, "9.40")], "steps": ["0.5"]},
        # Three solvents from two determinations of C, H, N: the condition number of three lines.
        {"name": "ru_three_solvents", "elements": real,
         "lines": [ru, bpy, cl, water("4"), methanol("1"),
                   {"name": "dichloromethane", "scale": "0.5", "selected": True,
                    "counts": {"C": 1, "H": 2, "Cl": 2}}],
         "efound": chn + [("C", 2, "48.02"), ("H", 2, "4.95"), ("N", 2, "11.15")],
         "ufound": [], "steps": ["0.5"]},
        # The optimum itself, from several starts: the water of [Ru(bpy)3]Cl2·nH2O.
        {"name": "opt_ru_water", "elements": real, "lines": [ru, bpy, cl, water("6")],
         "efound": chn, "ufound": [], "statistics": False,
         "starts": [["6"], ["10"], ["1"], ["0"], ["30"]]},
        # Two solvents of [Ru(bpy)3](PF6)2·H2O·CH2Cl2 from C, H, N.
        {"name": "opt_pf6_two", "elements": real + [("F", w["F"]), ("P", w["P"])],
         "lines": [ru, bpy, {"name": "PF6", "scale": "2", "selected": False,
                             "counts": {"P": 1, "F": 6}},
                   water("1"), {"name": "dichloromethane", "scale": "1", "selected": True,
                                "counts": {"C": 1, "H": 2, "Cl": 2}}],
         "efound": [("C", 1, "39.31"), ("H", 1, "3.09"), ("N", 1, "9.03")], "ufound": [],
         "statistics": False,
         "starts": [["1", "1"], ["0", "0"], ["4", "3"], ["10", "0.1"]]},
        # Water and methanol with a unit found value and two determinations.
        {"name": "opt_two_with_unit", "elements": real,
         "lines": [ru, bpy, cl, water("5.5"), methanol("0.5")],
         "efound": chn + [("C", 2, "48.02"), ("H", 2, "4.95"), ("N", 2, "11.15")],
         "ufound": [(3, 1, "9.40")], "statistics": False,
         "starts": [["5.5", "0.5"], ["0", "0"], ["12", "4"]]},
        # Three solvents from two determinations of C, H, N.
        {"name": "opt_three", "elements": real,
         "lines": [ru, bpy, cl, water("4"), methanol("1"),
                   {"name": "dichloromethane", "scale": "0.5", "selected": True,
                    "counts": {"C": 1, "H": 2, "Cl": 2}}],
         "efound": chn + [("C", 2, "48.02"), ("H", 2, "4.95"), ("N", 2, "11.15")],
         "ufound": [], "statistics": False,
         "starts": [["4", "1", "0.5"], ["0", "0", "0"], ["10", "3", "2"], ["1", "0", "5"]]},
        # Methanol would go below 0 to match a low carbon: held at the bound.
        {"name": "opt_bound", "elements": real,
         "lines": [ru, bpy, cl, water("6"), methanol("1")],
         "efound": [("C", 1, "47.20"), ("H", 1, "4.88"), ("N", 1, "11.20")], "ufound": [],
         "statistics": False,
         "starts": [["6", "1"], ["0", "0"], ["9", "3"]]},
        # Two isomers: every found value depends only on their sum.
        {"name": "opt_flat", "elements": real,
         "lines": [ru, bpy, cl,
                   {"name": "1-propanol", "scale": "0.5", "selected": True,
                    "counts": {"C": 3, "H": 8, "O": 1}},
                   {"name": "2-propanol", "scale": "0.5", "selected": True,
                    "counts": {"C": 3, "H": 8, "O": 1}}],
         "efound": [("C", 1, "52.00"), ("H", 1, "4.90"), ("N", 1, "11.50")], "ufound": [],
         "statistics": False, "starts": [["0.5", "0.5"]]},
    ]


RU_WATER_FIT = "6.027265"  # what Optimize leaves from Scale 1 (tests/fitting/VerdictTest.cpp)

if __name__ == "__main__":
    datadir = sys.argv[1] if len(sys.argv) > 1 else "datafiles"
    if len(sys.argv) > 2:
        RU_WATER_FIT = sys.argv[2]
    out = ["# Written by tools/verdict_reference.py from the element table of " + datadir
           + "; exact arithmetic. Do not edit by hand."]
    for case in cases(datadir):
        emit(case, out)
    print("\n".join(out))
