#!/usr/bin/env python3
"""Reference unit-mass patterns, in 40-digit decimal arithmetic, for the pattern tests.

Each case is a list of elements (atoms, and isotopes as offset and abundance text in percent).
The pattern is the start peak of 300 convolved with every atom's distribution, one atom at a time,
the abundances taken exactly from their decimal texts (divided by 100). Arithmetic carries 40
significant digits; after each atom, bins below 1e-400 of the pattern's total are dropped, which
moves no bin above 1e-320 of the largest by more than 1e-60 of itself. Nothing else is rounded.

Output (tests/fixtures/isotopes/exact_patterns.txt): per case

    case NAME
    element ATOMS OFFSET:PERCENT OFFSET:PERCENT ...
    ...
    bins COUNT
    OFFSET<TAB>VALUE          (every bin above 1e-310 of the largest, 20 significant digits)
    end

OFFSET counts from the start peak. The random cases come from a fixed seed. With --large, two
large proteins (300 kDa and 1 MDa, some minutes atom by atom) instead, raised to their counts by
repeated squaring in the same 40-digit arithmetic and with the same drop after each product; the
pattern's shape is what they check (their totals carry the double abundances' rounding, some
1e-12 over 40,000 atoms).

    tools/isotope_exact_patterns.py datafiles > tests/fixtures/isotopes/exact_patterns.txt
    tools/isotope_exact_patterns.py datafiles --large > tests/fixtures/isotopes/exact_patterns_large.txt
"""
import random
import re
import sys
from decimal import Decimal, getcontext

getcontext().prec = 40
getcontext().Emin = -999999
getcontext().Emax = 999999

DROP = Decimal("1e-400")
LISTED = Decimal("1e-310")


def read_lines(path):
    with open(path, "rb") as f:
        return f.read().decode("ascii").replace("\r\n", "\n").split("\n")


def shipped(datadir):
    """symbol -> [(offset, percent text)] of the slots with an abundance"""
    symbols = [s.strip() for s in read_lines(f"{datadir}/elems.txt")[0].split("\t")[1:]]
    lines = [l for l in read_lines(f"{datadir}/abundances.txt") if l.strip()]
    result = {}
    for symbol, line in zip(symbols, lines):
        fields = [f.strip() for f in line.split("\t")]
        offsets = [0] + [int(f) for f in fields[1:10]]
        result[symbol] = [(o, x) for o, x in zip(offsets, fields[10:20]) if Decimal(x) != 0]
    return result


def formula(dists, text):
    return [(int(n), dists[s]) for s, n in re.findall(r"([A-Z][a-z]?)(\d+)", text)]


def pattern(elements):
    lo, values = 0, [Decimal(300)]
    for atoms, isotopes in elements:
        slots = {}
        for off, x in isotopes:
            slots[off] = slots.get(off, Decimal(0)) + Decimal(x) / 100
        pmin, pmax = min(slots), max(slots)
        dense = [slots.get(o, Decimal(0)) for o in range(pmin, pmax + 1)]
        for _ in range(atoms):
            out = [Decimal(0)] * (len(values) + len(dense) - 1)
            for i, v in enumerate(values):
                if v:
                    for j, d in enumerate(dense):
                        if d:
                            out[i + j] += v * d
            lo += pmin
            cut = sum(out) * DROP
            first = 0
            while first < len(out) - 1 and out[first] < cut:
                first += 1
            last = len(out) - 1
            while last > first and out[last] < cut:
                last -= 1
            values = out[first:last + 1]
            lo += first
    return lo, values


def trimmed(lo, out):
    cut = sum(out) * DROP
    first = 0
    while first < len(out) - 1 and out[first] < cut:
        first += 1
    last = len(out) - 1
    while last > first and out[last] < cut:
        last -= 1
    return lo + first, out[first:last + 1]


def product(a, b):
    (alo, av), (blo, bv) = a, b
    out = [Decimal(0)] * (len(av) + len(bv) - 1)
    for i, v in enumerate(av):
        if v:
            for j, d in enumerate(bv):
                if d:
                    out[i + j] += v * d
    return trimmed(alo + blo, out)


def pattern_by_powers(elements):
    result = (0, [Decimal(300)])
    for atoms, isotopes in elements:
        slots = {}
        for off, x in isotopes:
            slots[off] = slots.get(off, Decimal(0)) + Decimal(x) / 100
        pmin, pmax = min(slots), max(slots)
        base = (pmin, [slots.get(o, Decimal(0)) for o in range(pmin, pmax + 1)])
        n = atoms
        while n:
            if n & 1:
                result = product(result, base)
            n >>= 1
            if n:
                base = product(base, base)
    return result


def random_cases(count):
    rng = random.Random(20261216)
    cases = []
    for n in range(count):
        elements = []
        for _ in range(rng.randint(1, 4)):
            slots = rng.randint(1, 10)
            reach = rng.randint(1, 8)
            isotopes = []
            for k in range(slots):
                off = 0 if k == 0 else rng.randint(-reach, reach)
                kind = rng.randint(0, 5)
                if kind == 0:
                    x = f"{rng.randint(1, 9)}e-{rng.randint(3, 12)}"
                elif kind == 1:
                    x = str(rng.randint(1, 100))
                else:
                    x = f"{rng.uniform(0, 100):.6f}"
                if Decimal(x) != 0:
                    isotopes.append((off, x))
            if not isotopes:
                isotopes = [(0, "100")]
            elements.append((rng.randint(1, 150), isotopes))
        cases.append((f"random case {n}", elements))
    return cases


def main():
    dists = shipped(sys.argv[1])
    cases = [
        ("insulin", formula(dists, "C254H377N65O75S6")),
        ("70 kDa protein", formula(dists, "C3000H4800N830O900S25")),
        ("tin, ruthenium and chlorine", formula(dists, "Ru4Sn6Cl30C60H40")),
        ("even split", [(2000, [(0, "50"), (1, "50")])]),
        ("mercury and sulfur", formula(dists, "Hg30S90")),
    ] + random_cases(8)
    large = "--large" in sys.argv[2:]
    if large:
        cases = [
            ("300 kDa protein", formula(dists, "C13000H21000N3600O3900S100")),
            ("1 MDa protein", formula(dists, "C43000H70000N12000O13000S330")),
        ]
    for name, elements in cases:
        lo, values = (pattern_by_powers if large else pattern)(elements)
        base = max(values)
        listed = [(lo + i, v) for i, v in enumerate(values) if v > base * LISTED]
        print(f"case {name}")
        for atoms, isotopes in elements:
            print("element", atoms, " ".join(f"{o}:{x}" for o, x in isotopes))
        print(f"bins {len(listed)}")
        for off, v in listed:
            print(f"{off}\t{v:.19e}")
        print("end")
        sys.stdout.flush()


if __name__ == "__main__":
    main()
