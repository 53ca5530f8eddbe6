#!/usr/bin/env python3
"""Independent reference for chem::Compose: atom totals, formula weight, weight % per element and
each line's share of the weight, in exact rational arithmetic (fractions) from the decimal texts of
the atomic weights and Scales.

The rules: atoms_k = sum over lines of Scale x count; only elements with a positive total weigh;
weight % = 100 W_k atoms_k / fw; a line's share = 100 Scale x (sum of W_k n_k over its positive
counts) / fw; with fw = 0 every percentage is 0.

The cases are the worked examples (the main window's C6H6 + 0.5 H2O, [Ru(bpy)3]Cl2.6H2O) and a
table of random formulas from a fixed seed (negative Scales, negative counts and fractional
Scales included). It writes the fixture of the C++ test:

    python3 tests/chem/composition_reference.py > tests/fixtures/chem/composition.txt

Format, one case per block:
    case NAME
    weights W1 W2 ...                (decimal texts)
    line SCALE N1 N2 ...             (one per formula line)
    atoms A1 A2 ...                  (40 significant digits)
    weight FW
    percent P1 P2 ...
    linepercent L1 L2 ...
    end
"""
import random
from decimal import Decimal, getcontext
from fractions import Fraction

getcontext().prec = 60


def text(x):
    """A fraction as a decimal text with 40 significant digits."""
    if x == 0:
        return "0"
    d = Decimal(x.numerator) / Decimal(x.denominator)
    return format(d, ".40g")


def compose(weights, lines):
    w = [Fraction(x) for x in weights]
    n = len(w)
    atoms = [Fraction(0)] * n
    for scale, counts in lines:
        s = Fraction(scale)
        for k in range(min(n, len(counts))):
            atoms[k] += s * counts[k]
    fw = sum((w[k] * atoms[k] for k in range(n) if atoms[k] > 0), Fraction(0))
    percent = [Fraction(0)] * n
    line_percent = [Fraction(0)] * len(lines)
    if fw != 0:
        for k in range(n):
            if atoms[k] > 0:
                percent[k] = 100 * w[k] * atoms[k] / fw
        for r, (scale, counts) in enumerate(lines):
            unit = sum((w[k] * counts[k] for k in range(min(n, len(counts))) if counts[k] > 0),
                       Fraction(0))
            line_percent[r] = 100 * Fraction(scale) * unit / fw
    return atoms, fw, percent, line_percent


def write(name, weights, lines):
    atoms, fw, percent, line_percent = compose(weights, lines)
    print("case", name)
    print("weights", " ".join(weights))
    for scale, counts in lines:
        print("line", scale, " ".join(str(c) for c in counts))
    print("atoms", " ".join(text(a) for a in atoms))
    print("weight", text(fw))
    print("percent", " ".join(text(p) for p in percent))
    print("linepercent", " ".join(text(p) for p in line_percent))
    print("end")
    return atoms, fw, percent, line_percent


def main():
    # The main window's worked example: C 6, H 7, O 0.5; fw 87.1215; 82.72, 8.10, 9.18 %;
    # the lines' shares about 89.661 and 10.339.
    atoms, fw, percent, lines = write("C6H6 + 0.5 H2O", ["12.011", "1.008", "15.999"],
                                      [("1", [6, 6, 0]), ("0.5", [0, 2, 1])])
    assert fw == Fraction("87.1215")
    assert [round(float(p), 2) for p in percent] == [82.72, 8.10, 9.18]
    assert [round(float(p), 3) for p in lines] == [89.661, 10.339]
    # [Ru(bpy)3]Cl2.6H2O in lines Ru 1, bpy 3, Cl 2, water 6 (C H N O Cl Ru).
    atoms, fw, percent, lines = write(
        "[Ru(bpy)3]Cl2.6H2O", ["12.011", "1.008", "14.007", "15.999", "35.45", "101.07"],
        [("1", [0, 0, 0, 0, 0, 1]), ("3", [10, 8, 2, 0, 0, 0]), ("2", [0, 0, 0, 0, 1, 0]),
         ("6", [0, 2, 0, 1, 0, 0])])
    assert fw == Fraction("748.624")
    assert [round(float(p), 2) for p in percent[:3]] == [48.13, 4.85, 11.23]
    # Edges: nothing weighs; a subtracted line leaves a negative total that weighs nothing.
    write("nothing", ["12.011", "1.008"], [("1", [0, 0])])
    write("negative total", ["12.011", "1.008", "15.999"],
          [("1", [1, 4, 0]), ("-1", [0, 0, 1]), ("2", [0, -1, 0])])
    write("counts longer than the weights", ["12.011"], [("2", [3, 5])])
    rng = random.Random(24)
    for i in range(40):
        n = rng.randint(1, 12)
        weights = [str(Decimal(rng.randint(1000, 2600000)) / Decimal(10000)) for _ in range(n)]
        lines = []
        for _ in range(rng.randint(1, 6)):
            counts = [rng.choice([0, 0, 0, 1, 2, 3, 6, 12, 60, 400, -1]) for _ in range(n)]
            scale = rng.choice(["1", "2", "0.5", "0.25", "6.13229965551", "1.5", "-1", "0.001",
                                "1000", "3"])
            lines.append((scale, counts))
        write("random %d" % i, weights, lines)


if __name__ == "__main__":
    main()
