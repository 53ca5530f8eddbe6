#!/usr/bin/env python3
"""Reference unit-mass isotope pattern of a formula, for checking the program's pattern.

Reads the abundance file (one tab-separated line per element of the element table, in its
order: Width, offsets p1..p9, abundances x0..x9 in percent, symbol) and the element table
(line 1 the symbols, line 2 the weights), and convolves the isotope distributions of all atoms
exactly, in rational arithmetic, one atom at a time. Nothing is pruned or rounded until the end.

Output: the pattern normalised to a base peak of 100, one line per offset from the start peak
(the sum of the elements' reference positions) whose intensity is above 1e-9, as
"offset<TAB>intensity", after a comment line giving the intensity-weighted mean offset.

    tools/isotope_reference.py datafiles Ru1C30H24N6Cl2 > tests/fixtures/isotopes/RuC30H24N6Cl2.txt
"""
import re
import sys
from fractions import Fraction


def read_lines(path):
    with open(path, "rb") as f:
        return f.read().decode("ascii").replace("\r\n", "\n").split("\n")


def element_symbols(datadir):
    symbols = read_lines(f"{datadir}/elems.txt")[0].split("\t")
    return [s.strip() for s in symbols[1:]]


def distributions(datadir):
    """symbol (taken from the element table, by line position) -> {offset: Fraction}"""
    symbols = element_symbols(datadir)
    lines = [l for l in read_lines(f"{datadir}/abundances.txt") if l.strip()]
    if len(lines) != len(symbols):
        sys.exit("abundances.txt and elems.txt disagree in length")
    result = {}
    for symbol, line in zip(symbols, lines):
        fields = [f.strip() for f in line.split("\t")]
        offsets = [0] + [int(f) for f in fields[1:10]]
        dist = {}
        for off, x in zip(offsets, fields[10:20]):
            x = Fraction(x) / 100  # exact: Fraction parses the decimal text
            if x:
                dist[off] = dist.get(off, 0) + x
        result[symbol] = dist
    return result


def convolve(a, b):
    out = {}
    for oa, va in a.items():
        for ob, vb in b.items():
            out[oa + ob] = out.get(oa + ob, 0) + va * vb
    return out


def main():
    datadir, formula = sys.argv[1], sys.argv[2]
    dists = distributions(datadir)
    pattern = {0: Fraction(1)}
    for symbol, count in re.findall(r"([A-Z][a-z]?)(\d+)", formula):
        for _ in range(int(count)):
            pattern = convolve(pattern, dists[symbol])
    base = max(pattern.values())
    total = sum(pattern.values())
    mean = sum(o * v for o, v in pattern.items()) / total
    print(f"# {formula} from {datadir}/abundances.txt: mean offset {float(mean):.12f}")
    for off in sorted(pattern):
        rel = pattern[off] * 100 / base
        if rel > Fraction(1, 10**9):
            print(f"{off}\t{float(rel):.10g}")


if __name__ == "__main__":
    main()
