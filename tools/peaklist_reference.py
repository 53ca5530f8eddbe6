#!/usr/bin/env python3
"""Exact isotope cluster centroids of an ion, and measured-looking peak lists made from them.

For the tests of the peak-list reader and of the measured-against-calculated score. Computes,
in exact rational arithmetic from the AME2020 masses and IUPAC abundances of
isotopic-compositions.tsv, the cluster of an ion on the nominal-mass grid: for every nominal
mass its total abundance and its abundance-weighted mean mass (the centroid a spectrometer at
ordinary resolving power shows), over |z| with the electrons (0.000548579909 u, CODATA 2018).
Nothing is pruned before the end.

    tools/peaklist_reference.py calc C30H24N6Ru 2            # exact centroids, percent of base
    tools/peaklist_reference.py fixtures tests/fixtures/peaks  # rewrites the fixture files

A "measured" list is the exact cluster with a calibration offset (ppm), a seeded per-peak m/z
jitter and intensity noise, written in the shapes instrument software exports as text.
"""
import math
import os
import random
import re
import sys
from fractions import Fraction

HERE = os.path.dirname(os.path.abspath(__file__))
TABLE = os.path.join(HERE, "reference-data", "isotopic-compositions.tsv")
ELECTRON = Fraction("0.000548579909")


def isotopes():
    """symbol -> [(mass number, exact mass, abundance fraction)]"""
    out = {}
    with open(TABLE, encoding="utf-8") as f:
        head = f.readline().rstrip("\n").split("\t")
        for line in f:
            row = dict(zip(head, line.rstrip("\n").split("\t")))
            ab = Fraction(row["abundance_pct"]) / 100
            if ab == 0:
                continue
            out.setdefault(row["symbol"], []).append(
                (int(row["A"]), Fraction(row["atomic_mass_u"]), ab))
    return out


def parse(formula):
    counts = {}
    for sym, n in re.findall(r"([A-Z][a-z]?)(\d*)", formula):
        counts[sym] = counts.get(sym, 0) + (int(n) if n else 1)
    return counts


def cluster(formula, charge):
    """[(mz, percent of base)] for every nominal bin, exact Fractions, ascending m/z."""
    iso = isotopes()
    pattern = {0: (Fraction(1), Fraction(0))}  # nominal -> (abundance, abundance x mass)
    for sym, n in parse(formula).items():
        one = {}
        for a, m, p in iso[sym]:
            pa, sa = one.get(a, (Fraction(0), Fraction(0)))
            one[a] = (pa + p, sa + p * m)
        for _ in range(n):
            nxt = {}
            for na, (pa, sa) in pattern.items():
                for nb, (pb, sb) in one.items():
                    p0, s0 = nxt.get(na + nb, (Fraction(0), Fraction(0)))
                    nxt[na + nb] = (p0 + pa * pb, s0 + sa * pb + sb * pa)
            pattern = nxt
    base = max(p for p, _ in pattern.values())
    z = abs(charge)
    out = []
    for nominal in sorted(pattern):
        p, s = pattern[nominal]
        mz = (s / p - charge * ELECTRON) / z
        out.append((mz, p * 100 / base))
    return out


def significant(peaks, floor):
    return [(mz, i) for mz, i in peaks if i > floor]


def measured(peaks, offset_ppm, jitter_ppm, noise, seed, scale):
    """The cluster as an instrument might report it: every m/z shifted by offset_ppm plus a
    uniform jitter of +-jitter_ppm, every intensity times (1 + uniform +-noise), on `scale`."""
    rnd = random.Random(seed)
    out = []
    for mz, i in peaks:
        ppm = offset_ppm + rnd.uniform(-jitter_ppm, jitter_ppm)
        out.append((float(mz) * (1 + ppm * 1e-6), float(i) / 100 * scale * (1 + rnd.uniform(-noise, noise))))
    return out


def profile(peaks, resolution, step, seed, noise_floor):
    """Gaussian peaks of FWHM m/R summed on a grid of `step`, with a little seeded noise."""
    rnd = random.Random(seed)
    lo = peaks[0][0] - 0.5
    hi = peaks[-1][0] + 0.5
    n = int((hi - lo) / step) + 1
    pts = []
    for k in range(n):
        x = lo + k * step
        y = 0.0
        for mz, i in peaks:
            sigma = mz / resolution / 2.3548200450309493
            d = (x - mz) / sigma
            if abs(d) < 12:
                y += i * math.exp(-0.5 * d * d)
        y += noise_floor * rnd.random()
        pts.append((x, y))
    return pts


def write(path, text):
    with open(path, "w", encoding="utf-8", newline="") as f:
        f.write(text)


def fixtures(folder):
    ru2 = cluster("C30H24N6Ru", 2)
    ru2_sig = significant(ru2, Fraction(1, 10))
    ru_cl = significant(cluster("C30H24ClN6Ru", 1), Fraction(1, 10))
    pt = significant(cluster("C10H8ClN2Pt", 1), Fraction(1, 10))

    # The exact calculated clusters, for the score tests: m/z and percent of base, 0.01 % up.
    for name, formula, z in [("calc_Ru_bpy3_2plus", "C30H24N6Ru", 2),
                             ("calc_Os_bpy3_2plus", "C30H24N6Os", 2),
                             ("calc_Ru_bpy3_1plus", "C30H24N6Ru", 1),
                             ("calc_Ru_bpy3Cl_1plus", "C30H24ClN6Ru", 1),
                             ("calc_Pt_bpyCl_1plus", "C10H8ClN2Pt", 1),
                             ("calc_Pd_bpyCl_1plus", "C10H8ClN2Pd", 1)]:
        rows = significant(cluster(formula, z), Fraction(1, 100))
        write(os.path.join(folder, name + ".tsv"),
              f"# {formula} charge {z:+d}: exact centroid m/z and percent of the base bin\n" +
              "".join(f"{float(mz):.10f}\t{float(i):.10f}\n" for mz, i in rows))

    # [Ru(bpy)3]2+ measured: +1.5 ppm offset, +-0.8 ppm jitter, +-4 % intensity, counts.
    ru_meas = measured(ru2_sig, 1.5, 0.8, 0.04, 27, 1.2e6)
    write(os.path.join(folder, "ru_tab_mz_I.txt"),
          "m/z\tI\n" + "".join(f"{mz:.5f}\t{i:.0f}\n" for mz, i in ru_meas))
    # Blank-separated with a relative column, CR LF, a title line.
    base = max(i for _, i in ru_meas)
    write(os.path.join(folder, "ru_mass_intensity_relative.txt"),
          "Peak list of spectrum 1 (0.35 min)\r\n\r\nMass        Intensity   Relative\r\n" +
          "".join(f"{mz:<11.4f} {i:<11.0f} {100 * i / base:.2f}\r\n" for mz, i in ru_meas))
    # The same in European notation: semicolons and decimal commas.
    write(os.path.join(folder, "ru_semicolon_decimal_comma.csv"),
          "Mass;Intensity;Relative\n" +
          "".join(f"{mz:.4f};{i:.1f};{100 * i / base:.2f}\n".replace(".", ",")
                  for mz, i in ru_meas))
    # Quoted CSV header, extra columns (resolution, charge), a comment line.
    write(os.path.join(folder, "ru_quoted_extra_columns.csv"),
          "# exported peak list\n\"m/z\",\"Abund\",\"Resolution\",\"Charge\"\n" +
          "".join(f"{mz:.4f},{i:.0f},{int(28000 + 10 * k)},2\n"
                  for k, (mz, i) in enumerate(ru_meas)))
    # Charge before the intensity: the header names the columns.
    write(os.path.join(folder, "ru_named_columns.txt"),
          "Charge\tm/z\tResolution\tIntensity\n" +
          "".join(f"2\t{mz:.5f}\t31000\t{i:.0f}\n" for mz, i in ru_meas))
    # Profile data: R = 30 000, a point every 0.002.
    prof = profile([(float(mz), float(i)) for mz, i in
                    measured(ru2_sig, 1.5, 0.0, 0.0, 5, 1e5)], 30000, 0.002, 7, 20.0)
    write(os.path.join(folder, "ru_profile.txt"),
          "m/z\tintensity\n" + "".join(f"{x:.4f}\t{y:.1f}\n" for x, y in prof))
    # Another species beside it: [M-Cl]+ of [Ru(bpy)3]Cl2 in the same list.
    cl_meas = measured(ru_cl, -0.5, 0.8, 0.04, 28, 4.0e5)
    write(os.path.join(folder, "ru_with_MminusCl.txt"),
          "m/z\tI\n" + "".join(f"{mz:.5f}\t{i:.0f}\n"
                               for mz, i in sorted(ru_meas + cl_meas)))
    # [Pt(bpy)Cl]+ measured: -2 ppm offset.
    pt_meas = measured(pt, -2.0, 0.8, 0.04, 29, 8.0e4)
    write(os.path.join(folder, "pt_tab.txt"),
          "m/z\tI\n" + "".join(f"{mz:.5f}\t{i:.0f}\n" for mz, i in pt_meas))


def main():
    if len(sys.argv) == 4 and sys.argv[1] == "calc":
        for mz, i in cluster(sys.argv[2], int(sys.argv[3])):
            if i > Fraction(1, 100):
                print(f"{float(mz):.10f}\t{float(i):.6f}")
    elif len(sys.argv) == 3 and sys.argv[1] == "fixtures":
        fixtures(sys.argv[2])
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
