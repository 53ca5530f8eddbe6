#!/usr/bin/env python3
"""Independent reference for Tessaline's exact masses: monoisotopic, most abundant and average
m/z of ions, and the exact centroid of every nominal-mass bin above 0.1 %.

Reads only the reference tables (tools/reference-data: AME2020 isotope masses and the IUPAC
isotopic compositions, CIAAW standard atomic weights), never the program's data files, and
computes in decimal arithmetic with 60 significant digits, one atom at a time, with no pruning:

  - monoisotopic mass: each element's most abundant isotope;
  - most abundant isotopologue: for each element, every way of sharing its atoms among its
    isotopes is enumerated and the most probable kept (the elements are independent, so the
    product of these is the most probable isotopologue);
  - bin centroids: the abundance and the abundance-weighted mass of all isotopologues of each
    nominal mass;
  - m/z = (mass - z x 0.000548579909) / |z| (electron mass, CODATA 2018).

It checks the published values it must reproduce (caffeine [M+H]+ 195.0877, [M+Na]+ 217.0696,
benzoic acid [M-H]- 121.0295, [Ru(bpy)3]2+ 285.0547) and writes the fixture of the C++ test:

    python3 tests/chem/exact_mass_reference.py > tests/fixtures/chem/exact_masses.txt
"""
import csv
import itertools
import os
import re
import sys
from decimal import Decimal, getcontext

getcontext().prec = 60
HERE = os.path.dirname(os.path.abspath(__file__))
REFERENCE = os.path.join(HERE, "..", "..", "tools", "reference-data")
ELECTRON = Decimal("0.000548579909")

# (Hill formula of the ion, charge): Cl, Br, Ru, Sn, Hg, S and two peptides among them.
IONS = [
    ("C8H11N4O2", 1),        # caffeine [M+H]+
    ("C8H10N4NaO2", 1),      # caffeine [M+Na]+
    ("C7H5O2", -1),          # benzoic acid [M-H]-
    ("C30H24N6Ru", 2),       # [Ru(bpy)3]2+
    ("C30H24ClN6Ru", 1),     # [Ru(bpy)3]Cl+
    ("C6H4Cl2", 1),          # dichlorobenzene radical cation
    ("C12H8Br2", 1),         # dibromobiphenyl radical cation
    ("CHBr3", 1),
    ("C18H16ClSn", 1),       # Ph3SnCl + H
    ("C12H28Sn", 1),
    ("C2H6Hg", 1),
    ("C8H8HgO2", 1),         # phenylmercury acetate
    ("Cl2Hg", -1),
    ("C50H72N13O12", 1),     # angiotensin II [M+H]+
    ("C50H73N13O12", 2),     # angiotensin II [M+2H]2+
    ("C63H99N18O13S", 1),    # substance P [M+H]+
]

PUBLISHED = {("C8H11N4O2", 1): "195.0877", ("C8H10N4NaO2", 1): "217.0696",
             ("C7H5O2", -1): "121.0295", ("C30H24N6Ru", 2): "285.0547"}


def read_tsv(name):
    with open(os.path.join(REFERENCE, name), newline="", encoding="utf-8") as f:
        return list(csv.DictReader(f, delimiter="\t", quoting=csv.QUOTE_NONE))


def load():
    isotopes, weights = {}, {}
    for r in read_tsv("isotopic-compositions.tsv"):
        isotopes.setdefault(r["symbol"], []).append(
            (int(r["A"]), Decimal(r["atomic_mass_u"]), Decimal(r["abundance_pct"])))
    for r in read_tsv("standard-atomic-weights.tsv"):
        weights[r["symbol"]] = Decimal(r["value"] or r["mass_number"])
    for symbol, isos in isotopes.items():
        total = sum(x for _, _, x in isos)
        isotopes[symbol] = [(a, m, x / total) for a, m, x in isos if x > 0]
    return isotopes, weights


def parse(formula):
    counts = {}
    for symbol, n in re.findall(r"([A-Z][a-z]?)(\d*)", formula):
        counts[symbol] = counts.get(symbol, 0) + int(n or 1)
    return counts


def mz(mass, z):
    return mass if z == 0 else (mass - z * ELECTRON) / abs(z)


def most_probable_mass(isos, n):
    best = None
    for split in itertools.product(range(n + 1), repeat=len(isos) - 1):
        if sum(split) > n:
            continue
        ks = list(split) + [n - sum(split)]
        p = Decimal(1)
        for (a, m, x), k in zip(isos, ks):
            p *= x ** k
        # The multinomial coefficient n! / prod k!
        coeff = Decimal(1)
        rest = n
        for k in ks:
            coeff *= Decimal(comb(rest, k))
            rest -= k
        p *= coeff
        if best is None or p > best[0]:
            best = (p, sum(k * m for (a, m, x), k in zip(isos, ks)))
    return best[1]


def comb(n, k):
    out = 1
    for i in range(k):
        out = out * (n - i) // (i + 1)
    return out


def centroids(counts, isotopes):
    dist = {0: (Decimal(1), Decimal(0))}  # nominal mass: (abundance, abundance x mass)
    for symbol, n in counts.items():
        for _ in range(n):
            new = {}
            for a0, (p0, m0) in dist.items():
                for a, m, x in isotopes[symbol]:
                    p, s = new.get(a0 + a, (Decimal(0), Decimal(0)))
                    new[a0 + a] = (p + p0 * x, s + m0 * x + p0 * x * m)
            dist = new
    top = max(p for p, _ in dist.values())
    return [(a, p / top * 100, s / p) for a, (p, s) in sorted(dist.items())]


def main():
    isotopes, weights = load()
    print("# ion<TAB>formula<TAB>charge<TAB>monoisotopic m/z<TAB>most abundant m/z<TAB>average m/z")
    print("# bin<TAB>formula<TAB>charge<TAB>nominal mass<TAB>intensity %<TAB>centroid m/z")
    print("# from tests/chem/exact_mass_reference.py (AME2020 masses, IUPAC compositions)")
    for formula, z in IONS:
        counts = parse(formula)
        mono = sum(n * max(isotopes[s], key=lambda i: (i[2], -i[0]))[1] for s, n in counts.items())
        mode = sum(most_probable_mass(isotopes[s], n) for s, n in counts.items())
        average = sum(n * weights[s] for s, n in counts.items())
        if (formula, z) in PUBLISHED:
            got = f"{mz(mono, z):.4f}"
            if got != PUBLISHED[(formula, z)]:
                sys.exit(f"{formula} {z}: {got}, published {PUBLISHED[(formula, z)]}")
        print(f"ion\t{formula}\t{z}\t{mz(mono, z):.10f}\t{mz(mode, z):.10f}\t{mz(average, z):.10f}")
        for a, percent, mass in centroids(counts, isotopes):
            if percent > Decimal("0.1"):
                print(f"bin\t{formula}\t{z}\t{a}\t{percent:.8f}\t{mz(mass, z):.10f}")


if __name__ == "__main__":
    main()
