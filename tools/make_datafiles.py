#!/usr/bin/env python3
"""Regenerate Tessaline's default data set in datafiles/ from tools/reference-data/.

Run by hand after changing the reference tables or the fragment lists below:

    python3 tools/make_datafiles.py            # writes <checkout>/datafiles
    python3 tools/make_datafiles.py OUT_DIR    # writes somewhere else

Standard library only. Every file is written with CR LF line ends and '.' as the
decimal separator; tools/localize_datafiles.sh converts the separator for users
whose locale writes decimals differently.

If Debian's bodr package is installed, its element weights are compared with ours
and the differences are printed. They are expected (bodr predates the 2021 and
2024 weights) and are never used as data.
"""

import csv
import os
import re
import sys
from decimal import ROUND_HALF_EVEN, Decimal

HERE = os.path.dirname(os.path.abspath(__file__))
REFERENCE = os.path.join(HERE, "reference-data")
DEFAULT_OUT = os.path.join(os.path.dirname(HERE), "datafiles")
BODR_ELEMENTS = "/usr/share/bodr/elements.xml"

ELEMENT_COUNT = 118

# The hydrogen isotopes as elements of their own, after the 118, so that D2O, CDCl3 and tritiated
# compounds weigh, fit and give patterns through the same tables as every element: the weight is
# the isotope's atomic mass and the abundance line holds it at 100 %. 2H is read from
# isotopic-compositions.tsv; 3H, which has no natural abundance there, is the AME2020 atomic mass
# (M. Wang et al., Chinese Phys. C 45 (2021) 030003: 3016049.28132(8) micro-u).
LABELLED = [("D", 1, 2), ("T", 1, 3)]
TRITIUM_MASS = "3.01604928132"
ISOTOPE_SLOTS = 10  # offset 0 plus p1..p9
CRLF = "\r\n"

# The first group is the one the fragment library shows when it is first opened.
# The order follows the way a chemist writes a salt of a complex:
# metal, ligands, counter-ions, then solvent of crystallisation.
GROUP_FILES = ["metals.txt", "ligands.txt", "counterions.txt", "solvents.txt"]

# Fragment lists: (name as chemists write it, formula). Blanks in names become '_'
# in the files, so that every shipped name is a single word. Formulas may use
# parentheses; parse_formula expands them, so the counts follow from the formula.

SOLVENTS = [
    ("water", "H2O"),
    ("methanol", "CH3OH"),
    ("ethanol", "C2H5OH"),
    ("1-propanol", "C3H7OH"),
    ("2-propanol", "(CH3)2CHOH"),
    ("1-butanol", "C4H9OH"),
    ("acetone", "(CH3)2CO"),
    ("acetonitrile", "CH3CN"),
    ("benzonitrile", "C6H5CN"),
    ("nitromethane", "CH3NO2"),
    ("dichloromethane", "CH2Cl2"),
    ("chloroform", "CHCl3"),
    ("carbon tetrachloride", "CCl4"),
    ("1,2-dichloroethane", "ClCH2CH2Cl"),
    ("chlorobenzene", "C6H5Cl"),
    ("1,2-dichlorobenzene", "C6H4Cl2"),
    ("diethyl ether", "(C2H5)2O"),
    ("diisopropyl ether", "((CH3)2CH)2O"),
    ("MTBE", "(CH3)3COCH3"),
    ("THF", "C4H8O"),
    ("1,4-dioxane", "C4H8O2"),
    ("DME", "CH3OCH2CH2OCH3"),
    ("DMF", "HCON(CH3)2"),
    ("DMA", "CH3CON(CH3)2"),
    ("NMP", "C5H9NO"),
    ("DMSO", "(CH3)2SO"),
    ("ethyl acetate", "CH3COOC2H5"),
    ("acetic acid", "CH3COOH"),
    ("pyridine", "C5H5N"),
    ("triethylamine", "(C2H5)3N"),
    ("benzene", "C6H6"),
    ("toluene", "C6H5CH3"),
    ("xylene", "C6H4(CH3)2"),
    ("pentane", "C5H12"),
    ("hexane", "C6H14"),
    ("heptane", "C7H16"),
    ("cyclohexane", "C6H12"),
    ("carbon disulfide", "CS2"),
]

COUNTERIONS = [
    # anions
    ("F", "F"),
    ("Cl", "Cl"),
    ("Br", "Br"),
    ("I", "I"),
    ("I3", "I3"),
    ("OH", "OH"),
    ("CN", "CN"),
    ("SCN", "SCN"),
    ("N3", "N3"),
    ("NO3", "NO3"),
    ("ClO4", "ClO4"),
    ("BF4", "BF4"),
    ("PF6", "PF6"),
    ("AsF6", "AsF6"),
    ("SbF6", "SbF6"),
    ("SO4", "SO4"),
    ("HSO4", "HSO4"),
    ("CO3", "CO3"),
    ("OAc", "CH3COO"),
    ("TFA", "CF3COO"),
    ("OTf", "CF3SO3"),
    ("OMs", "CH3SO3"),
    ("OTs", "CH3C6H4SO3"),
    ("NTf2", "N(SO2CF3)2"),
    ("BPh4", "B(C6H5)4"),
    ("B(C6F5)4", "B(C6F5)4"),
    ("BArF", "B(C6H3(CF3)2)4"),
    # cations
    ("H", "H"),
    ("Li", "Li"),
    ("Na", "Na"),
    ("K", "K"),
    ("Cs", "Cs"),
    ("NH4", "NH4"),
    ("NMe4", "N(CH3)4"),
    ("NEt4", "N(C2H5)4"),
    ("NBu4", "N(C4H9)4"),
    ("HNEt3", "HN(C2H5)3"),
    ("PPh4", "P(C6H5)4"),
    ("PPN", "((C6H5)3P)2N"),
    ("K(18-crown-6)", "K(C2H4O)6"),
    ("Cp2Fe", "(C5H5)2Fe"),
]

LIGANDS = [
    # small and monatomic ligands
    ("H", "H"),
    ("O", "O"),
    ("OH", "OH"),
    ("F", "F"),
    ("Cl", "Cl"),
    ("Br", "Br"),
    ("I", "I"),
    ("CN", "CN"),
    ("NCS", "NCS"),
    ("N3", "N3"),
    ("NO", "NO"),
    ("CO", "CO"),
    ("NH3", "NH3"),
    ("H2O", "H2O"),
    ("Me", "CH3"),
    ("Ph", "C6H5"),
    ("allyl", "C3H5"),
    ("OAc", "CH3COO"),
    ("ox", "C2O4"),
    ("acac", "CH3COCHCOCH3"),
    ("hfac", "CF3COCHCOCF3"),
    # neutral donor solvents as ligands
    ("MeCN", "CH3CN"),
    ("py", "C5H5N"),
    ("thf", "C4H8O"),
    ("dmso", "(CH3)2SO"),
    # N-donors
    ("en", "H2NCH2CH2NH2"),
    ("tmeda", "(CH3)2NCH2CH2N(CH3)2"),
    ("dien", "(H2NCH2CH2)2NH"),
    ("bpy", "C10H8N2"),
    ("dtbbpy", "C10H6N2(C(CH3)3)2"),
    ("phen", "C12H8N2"),
    ("terpy", "C15H11N3"),
    ("bpym", "C8H6N4"),
    ("ppy", "C11H8N"),
    ("tacn", "C6H15N3"),
    ("cyclam", "C10H24N4"),
    ("salen", "C16H14N2O2"),
    ("Tp", "HB(C3H3N2)3"),
    ("TPP", "C44H28N4"),
    ("Pc", "C32H16N8"),
    # carbon donors
    ("Cp", "C5H5"),
    ("Cp*", "C5(CH3)5"),
    ("cod", "C8H12"),
    ("nbd", "C7H8"),
    ("p-cymene", "CH3C6H4CH(CH3)2"),
    ("dba", "(C6H5CHCH)2CO"),
    ("IMes", "C3H2N2(C6H2(CH3)3)2"),
    ("IPr", "C3H2N2(C6H3(CH(CH3)2)2)2"),
    # phosphines
    ("PMe3", "P(CH3)3"),
    ("PPh3", "P(C6H5)3"),
    ("PCy3", "P(C6H11)3"),
    ("PtBu3", "P(C(CH3)3)3"),
    ("dmpe", "(CH3)2PCH2CH2P(CH3)2"),
    ("dppm", "(C6H5)2PCH2P(C6H5)2"),
    ("dppe", "(C6H5)2PCH2CH2P(C6H5)2"),
    ("dppp", "(C6H5)2P(CH2)3P(C6H5)2"),
    ("dppf", "Fe(C5H4P(C6H5)2)2"),
    ("Xantphos", "C39H32OP2"),
    ("BINAP", "C44H32P2"),
    # organic groups, so that Et3N, (nBu)4N, TsCl and NaOAc read as chemists write them
    ("Ac", "CH3CO"),
    ("Et", "C2H5"),
    ("nPr", "CH2CH2CH3"),
    ("iPr", "CH(CH3)2"),
    ("nBu", "CH2CH2CH2CH3"),
    ("sBu", "CH(CH3)CH2CH3"),
    ("tBu", "C(CH3)3"),
    ("Bn", "CH2C6H5"),
    ("Bz", "C6H5CO"),
    ("Cy", "C6H11"),
    ("Mes", "C6H2(CH3)3"),
    ("Ts", "CH3C6H4SO2"),
    ("Tf", "CF3SO2"),
    ("Ms", "CH3SO2"),
    ("TMS", "Si(CH3)3"),
    ("Boc", "(CH3)3COCO"),
    ("OMe", "OCH3"),
    ("OEt", "OC2H5"),
    ("OiPr", "OCH(CH3)2"),
    ("OtBu", "OC(CH3)3"),
    ("OPh", "OC6H5"),
    # Bu for n-butyl as NBu4PF6 and Bu3SnH write it (appended: the lines above keep their
    # numbers). Pr is praseodymium's symbol and stays the element, with a warning that names
    # nPr and iPr; a second fragment named Pr could never be reached.
    ("Bu", "CH2CH2CH2CH3"),
]

# Metals, one atom each, named by symbol, listed in atomic-number order.
# Metalloids (B, Si, Ge, As, Sb, Te) are left out, and so are the transactinides
# (Rf onwards), which no chemist weighs.
METAL_SYMBOLS = (
    "Li Be Na Mg Al K Ca Sc Ti V Cr Mn Fe Co Ni Cu Zn Ga Rb Sr Y Zr Nb Mo Tc Ru Rh Pd Ag Cd "
    "In Sn Cs Ba La Ce Pr Nd Pm Sm Eu Gd Tb Dy Ho Er Tm Yb Lu Hf Ta W Re Os Ir Pt Au Hg Tl Pb "
    "Bi Po Fr Ra Ac Th Pa U Np Pu Am Cm Bk Cf Es Fm Md No Lr"
).split()


class DataError(Exception):
    pass


def read_tsv(name):
    with open(os.path.join(REFERENCE, name), newline="", encoding="utf-8") as f:
        return list(csv.DictReader(f, delimiter="\t", quoting=csv.QUOTE_NONE))


def plain_decimal(text, what):
    if not re.fullmatch(r"[0-9]+(\.[0-9]+)?", text):
        raise DataError(f"{what}: {text!r} is not a plain decimal number")
    return text


def load_elements():
    rows = read_tsv("standard-atomic-weights.tsv")
    if [int(r["Z"]) for r in rows] != list(range(1, ELEMENT_COUNT + 1)):
        raise DataError("standard-atomic-weights.tsv must list Z = 1..118 in order")
    elements = []
    for r in rows:
        if r["kind"] == "none":
            weight = plain_decimal(r["mass_number"], f"{r['symbol']} mass_number")
        elif r["kind"] in ("single", "interval"):
            weight = plain_decimal(r["value"], f"{r['symbol']} value")
        else:
            raise DataError(f"{r['symbol']}: unknown kind {r['kind']!r}")
        if not re.fullmatch(r"[A-Z][a-z]?", r["symbol"]):
            raise DataError(f"odd symbol {r['symbol']!r}")
        elements.append({"Z": int(r["Z"]), "symbol": r["symbol"], "weight": weight,
                         "kind": r["kind"], "mass_number": r["mass_number"],
                         "isotope_mass": r["isotope_mass_u"].rstrip("#")})
    symbols = [e["symbol"] for e in elements]
    if len(set(symbols)) != len(symbols):
        raise DataError("duplicate element symbol")
    return elements


def labelled_elements():
    """Element rows for D and T, with the isotope masses as their weights."""
    masses = {(int(r["Z"]), int(r["A"])): r["atomic_mass_u"]
              for r in read_tsv("isotopic-compositions.tsv")}
    masses[(1, 3)] = TRITIUM_MASS
    rows = []
    for symbol, z, a in LABELLED:
        weight = plain_decimal(masses[(z, a)], f"{symbol} mass")
        rows.append({"Z": None, "symbol": symbol, "weight": weight, "kind": "isotope",
                     "mass_number": str(a)})
    return rows


def load_isotopes(elements):
    by_z = {e["Z"]: [] for e in elements}
    for r in read_tsv("isotopic-compositions.tsv"):
        z = int(r["Z"])
        if r["symbol"] != elements[z - 1]["symbol"]:
            raise DataError(f"isotope row Z={z} has symbol {r['symbol']!r}")
        by_z[z].append((int(r["A"]), plain_decimal(r["abundance_pct"], f"{r['symbol']}-{r['A']}")))
    for isotopes in by_z.values():
        isotopes.sort()
        masses = [a for a, _ in isotopes]
        if len(set(masses)) != len(masses):
            raise DataError("duplicate isotope")
    return by_z


def load_isotope_masses(elements):
    """{Z: {A: AME2020 atomic mass text}} of every isotope with a natural composition."""
    masses = {e["Z"]: {} for e in elements}
    for r in read_tsv("isotopic-compositions.tsv"):
        masses[int(r["Z"])][int(r["A"])] = plain_decimal(r["atomic_mass_u"], f"{r['symbol']}-{r['A']} mass")
    return masses


def mass_row(element, abundance_fields, masses):
    """Reference mass number, the masses of the ten abundance slots, and the symbol of one element.

    Slot k of this line is the isotope of slot k of the element's abundances.txt line: offset 0
    is the reference mass number, slot k > 0 lies p k mass units from it. A slot without
    abundance has mass 0. Cl gives 35, 34.968852682, 36.965902602, 0 x8, Cl.
    """
    symbol = element["symbol"]
    reference = reference_mass_number(element["weight"])
    offsets = [0] + [int(p) for p in abundance_fields[1:10]]
    abundances = abundance_fields[10:20]
    if not masses:
        # No natural composition: the isotope that stands for the element in abundances.txt. An
        # element that is an isotope itself (kind "isotope") weighs that isotope's mass.
        mass = element["weight"] if element.get("kind") == "isotope" else element["isotope_mass"]
        masses = {int(element["mass_number"]): plain_decimal(mass, f"{symbol} mass")}
    fields = [str(reference)]
    for p, x in zip(offsets, abundances):
        if Decimal(x) == 0:
            fields.append("0")
            continue
        a = reference + p
        if a not in masses:
            raise DataError(f"{symbol}: no mass for the isotope {a}")
        if abs(Decimal(masses[a]) - a) >= Decimal("0.5"):
            raise DataError(f"{symbol}-{a}: mass {masses[a]} is not near its mass number")
        fields.append(masses[a])
    fields.append(symbol)
    assert len(fields) == 12
    return fields


def reference_mass_number(weight_text):
    # Halves go to the even neighbour, as the program rounds the weight when it
    # places the centre of a pattern: Dy 162.500 gives 162.
    return int(Decimal(weight_text).quantize(Decimal(1), rounding=ROUND_HALF_EVEN))


def abundance_row(element, isotopes):
    """Width, p1..p9, x0..x9 and the symbol of one element.

    Offsets count from the rounded atomic weight so that the pattern lies around
    the centre bin the program computes from the weights.
    Cl (35.45; 35 at 75.7647 %, 37 at 24.2353 %) gives 2, 2, 0 x8, 75.7647, 24.2353, 0 x8, Cl.
    """
    symbol = element["symbol"]
    reference = reference_mass_number(element["weight"])
    if not isotopes:
        # No natural composition: the longest-lived isotope stands for the element.
        isotopes = [(int(element["mass_number"]), "100")]
    x0 = "0"
    others = []
    for a, pct in isotopes:
        if a == reference:
            x0 = pct
        else:
            others.append((a - reference, pct))
    if len(others) > ISOTOPE_SLOTS - 1:
        raise DataError(f"{symbol} needs {len(others) + 1} isotope slots, the file has {ISOTOPE_SLOTS}")
    others += [(0, "0")] * (ISOTOPE_SLOTS - 1 - len(others))
    width = max([abs(p) for p, x in others if Decimal(x) != 0], default=0)
    for p, x in others:
        if Decimal(x) != 0 and abs(p) > width:
            raise DataError(f"{symbol}: offset {p} outside Width {width}")
    total = Decimal(x0) + sum(Decimal(x) for _, x in others)
    if abs(total - 100) > Decimal("0.02"):
        raise DataError(f"{symbol}: abundances add up to {total}")
    mean_mass_number = reference + sum(p * Decimal(x) for p, x in others) / total
    if abs(mean_mass_number - Decimal(element["weight"])) > Decimal("0.15"):  # mass defect < 0.1
        raise DataError(f"{symbol}: isotopes average {mean_mass_number}, weight {element['weight']}")
    fields = [str(width)] + [str(p) for p, _ in others] + [x0] + [x for _, x in others] + [symbol]
    assert len(fields) == 21
    return fields


TOKEN = re.compile(r"([A-Z][a-z]?)(\d*)|(\()|(\))(\d*)")


def parse_formula(formula, symbols):
    """Atom counts of a formula such as "B(C6H3(CF3)2)4" (C32H12BF24)."""
    stack = [{}]
    pos = 0
    while pos < len(formula):
        m = TOKEN.match(formula, pos)
        if not m:
            raise DataError(f"cannot read {formula!r} at {formula[pos:]!r}")
        pos = m.end()
        if m.group(1):
            if m.group(1) not in symbols:
                raise DataError(f"{formula!r}: unknown element {m.group(1)!r}")
            n = int(m.group(2) or 1)
            stack[-1][m.group(1)] = stack[-1].get(m.group(1), 0) + n
        elif m.group(3):
            stack.append({})
        else:
            if len(stack) == 1:
                raise DataError(f"{formula!r}: unmatched ')'")
            inner = stack.pop()
            n = int(m.group(5) or 1)
            for s, c in inner.items():
                stack[-1][s] = stack[-1].get(s, 0) + c * n
    if len(stack) != 1:
        raise DataError(f"{formula!r}: unmatched '('")
    if not stack[0] or any(c <= 0 for c in stack[0].values()):
        raise DataError(f"{formula!r}: no atoms")
    return stack[0]


def group_lines(fragments, symbols):
    names = set()
    lines = []
    for name, formula in fragments:
        file_name = name.replace(" ", "_")
        if not re.fullmatch(r"[\x21-\x7e]+", file_name):
            raise DataError(f"fragment name {name!r} must be printable ASCII")
        if file_name in names:
            raise DataError(f"duplicate fragment name {file_name!r}")
        names.add(file_name)
        counts = parse_formula(formula, symbols)
        lines.append("".join(f"{counts.get(s, 0)}\t" for s in symbols) + file_name)
    return lines


def write_lines(path, lines):
    with open(path, "w", encoding="ascii", newline="") as f:
        f.write("".join(line + CRLF for line in lines))


def compare_with_bodr(elements):
    if not os.path.exists(BODR_ELEMENTS):
        print(f"{BODR_ELEMENTS} not found; no cross-check")
        return
    import xml.etree.ElementTree as ET
    ns = "{http://www.xml-cml.org/schema}"
    theirs = {}
    for atom in ET.parse(BODR_ELEMENTS).getroot().iter(ns + "atom"):
        z = symbol = mass = None
        for child in atom:
            ref = child.get("dictRef")
            if ref == "bo:atomicNumber":
                z = int(child.text)
            elif ref == "bo:symbol":
                symbol = child.get("value")
            elif ref == "bo:mass":
                mass = child.text.strip()
        if z:
            theirs[z] = (symbol, mass)
    print("Differences from bodr (information only, not used):")
    for e in elements:
        symbol, mass = theirs.get(e["Z"], (None, None))
        notes = []
        if symbol != e["symbol"]:
            notes.append(f"symbol {symbol} -> {e['symbol']}")
        if mass is None or Decimal(mass) != Decimal(e["weight"]):
            notes.append(f"weight {mass} -> {e['weight']}")
        if notes:
            print(f"  {e['Z']:3} {e['symbol']:2}  " + "; ".join(notes))


def main(argv):
    out = argv[1] if len(argv) > 1 else DEFAULT_OUT
    elements = load_elements()
    isotopes = load_isotopes(elements)
    masses = load_isotope_masses(elements)
    labelled = labelled_elements()
    table = elements + labelled
    symbols = [e["symbol"] for e in table]

    groups = {
        "solvents.txt": SOLVENTS,
        "counterions.txt": COUNTERIONS,
        "ligands.txt": LIGANDS,
        "metals.txt": [(s, s) for s in METAL_SYMBOLS],
    }
    if sorted(groups) != sorted(GROUP_FILES):
        raise DataError("GROUP_FILES and the fragment lists disagree")
    if [symbols.index(s) for s in METAL_SYMBOLS] != sorted(symbols.index(s) for s in METAL_SYMBOLS):
        raise DataError("METAL_SYMBOLS must follow the atomic numbers")

    abundance_rows = ([abundance_row(e, isotopes[e["Z"]]) for e in elements]
                      + [abundance_row(e, [(int(e["mass_number"]), "100")]) for e in labelled])
    contents = {
        "elems.txt": ["Symbol" + "".join("\t" + s for s in symbols),
                      "Weight" + "".join("\t" + e["weight"] for e in table)],
        "abundances.txt": ["\t".join(row) for row in abundance_rows],
        "masses.txt": ["\t".join(mass_row(e, row, masses.get(e["Z"], {})))
                       for e, row in zip(table, abundance_rows)],
        "Kestra.ini": ["elems.txt"] + GROUP_FILES,
    }
    for name, fragments in groups.items():
        contents[name] = group_lines(fragments, symbols)
    for line in contents["elems.txt"]:
        if line.count("\t") != ELEMENT_COUNT + len(LABELLED):
            raise DataError("elems.txt line without 120 TABs")

    os.makedirs(out, exist_ok=True)
    for name, lines in contents.items():
        write_lines(os.path.join(out, name), lines)
        print(f"wrote {os.path.join(out, name)} ({len(lines)} lines)")
    compare_with_bodr(elements)
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main(sys.argv))
    except DataError as e:
        print(f"make_datafiles.py: {e}", file=sys.stderr)
        sys.exit(1)
