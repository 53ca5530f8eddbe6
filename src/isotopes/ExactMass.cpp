#include "isotopes/ExactMass.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "app/FormulaLibrary.h"
#include "app/Workspace.h"
#include "composition/CellPlaces.h"
#include "composition/Hill.h"
#include "core/CellNumber.h"
#include "core/NumberText.h"
#include "data/IsotopeMasses.h"
#include "isotopes/Abundance.h"

namespace tess::form11 {

namespace {

double Total(const Workspace& ws, int c) {
    return static_cast<double>(FloatAt(ws.Form1.StringGrid4.Cell(c, form1::TotalsRow::Total),
                                       [&] { return mainplace::Total(ws.Form1, c); }));
}

double Weight(const Workspace& ws, int c) {
    return static_cast<double>(FloatAt(ws.Form1.StringGrid2.Cell(c, form1::ElementRow::Weight),
                                       [&] { return mainplace::AtomicWeight(ws.Form1, c); }));
}

bool IsChargeOnly(const std::string& t) {
    return !t.empty() && (std::isdigit(static_cast<unsigned char>(t[0])) || t[0] == '+' ||
                          t[0] == '-' || t.rfind("\u2212", 0) == 0);
}

std::string CountText(double n) {
    ScopedDecimalSeparator dot('.');
    return GeneralText(n);
}

// One decimal with its sign, '.' whatever the locale: "+1.4", "-0.3", "0.0".
std::string Signed(double v) {
    char buf[400];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 1);
    std::string s(buf, r.ptr);
    if (s == "-0.0") s = "0.0";
    return (s[0] == '-' || s == "0.0") ? s : "+" + s;
}

}  // namespace

IonOfFormula ResolveIon(const Workspace& ws, const std::string& typed) {
    const std::string text = Trim(typed);
    IonOfFormula out;
    try {
        if (chem::IsAdductNotation(text))
            out.ion = chem::ParseAdduct(text);
        else if (IsChargeOnly(text))
            out.ion = chem::ParseAdduct("[M]" + text);
        else
            throw IonTextError("The ion \"" + text +
                               "\" is not in ESI notation around the formula M, such as [M+H]+, "
                               "[M-2Cl]2+ or [2M+Na]+. A charged formula such as [Ru(bpy)3]2+ "
                               "goes into the main window's formula box.");
    } catch (const chem::IonError& e) {
        throw IonTextError("The ion \"" + text + "\": " + e.message + " (character " +
                           std::to_string(e.position) + ").");
    }
    out.label = chem::IonLabel(out.ion);
    const int cols = ws.Form1.StringGrid4.ColCount();
    out.totals.assign(static_cast<size_t>(std::max(cols, 1)), 0.0);
    const double m = static_cast<double>(out.ion.multiplier);
    for (int c = form1::kFirstElement; c < cols; ++c) out.totals[c] = m * Total(ws, c);
    out.weight = m * ws.fw;
    if (out.ion.parts.empty()) return out;

    const FormulaLibrary lib = FormulaLibraryOf(ws);
    std::vector<std::vector<double>> partAtoms;
    for (const chem::IonPart& part : out.ion.parts) {
        std::vector<FormulaLine> lines;
        try {
            lines = ParseFormula(part.formula, lib);
        } catch (const FormulaError& e) {
            throw IonTextError("The ion \"" + text + "\": the part \"" + part.formula +
                               "\" cannot be read: " + e.message + ".");
        }
        std::vector<double> atoms(out.totals.size(), 0.0);
        for (const FormulaLine& l : lines)
            for (size_t k = 0; k < l.counts.size(); ++k)
                if (static_cast<int>(k) + 1 < cols)
                    atoms[k + 1] += static_cast<double>(l.scale) * l.counts[k];
        const double n = static_cast<double>(part.count) * part.sign;
        for (int c = form1::kFirstElement; c < cols; ++c)
            if (atoms[c] != 0) {
                out.totals[c] += n * atoms[c];
                out.weight += n * atoms[c] * Weight(ws, c);
            }
        partAtoms.push_back(std::move(atoms));
    }
    for (int c = form1::kFirstElement; c < cols; ++c) {
        if (out.totals[c] >= -1e-9) {
            if (out.totals[c] < 0) out.totals[c] = 0;
            continue;
        }
        // The first loss that takes this element away names the fault.
        for (size_t i = 0; i < out.ion.parts.size(); ++i) {
            const chem::IonPart& p = out.ion.parts[i];
            if (p.sign > 0 || partAtoms[i][c] == 0) continue;
            const std::string symbol =
                Trim(ws.Form1.StringGrid2.Cell(c, form1::ElementRow::Symbol));
            throw IonTextError(out.label + ": the formula contains no " +
                               (p.count > 1 ? std::to_string(p.count) : std::string()) + p.formula +
                               " to lose (it has " + CountText(m * Total(ws, c)) + " " + symbol +
                               ").");
        }
    }
    return out;
}

void UpdateExactMasses(Workspace& ws, int charge, const std::string& label,
                       const std::string& note) {
    TForm11& f = ws.Form11;
    ExactMassState& x = f.exact;
    x = ExactMassState{};
    x.charge = charge;
    x.ionLabel = label;
    x.note = note;
    const std::string off = "No exact masses: ";
    const std::string after = " The isotope pattern does not need them.";
    // Read again only when the file changed since the last calculation read it.
    const AbundanceFileStamp stamp = FileStampOf(kMassesFileName, 0);
    if (!stamp.valid || !(stamp == f.massesStamp)) {
        f.massesStamp = AbundanceFileStamp{};
        f.masses.clear();
        try {
            f.masses = ReadIsotopeMasses(kMassesFileName);
        } catch (const PlatformError& e) {
            x.problem = off + e.what() + after;
            return;
        }
        f.massesStamp = stamp;
    }
    const std::vector<chem::SlotMasses>& masses = f.masses;
    const CellGrid& abund = ws.Form12.StringGrid1;
    std::vector<chem::Constituent> ion;
    std::vector<std::string> symbols;
    std::vector<double> counts;
    long long nominal = 0;
    try {
        for (int i = 1; i <= f.nwelem; ++i) {
            const int row = f.workelemnum[i];
            const std::string& symbol = f.workelem[i];
            if (row > static_cast<int>(masses.size()))
                throw InOutError(std::string(kMassesFileName) + " has no line " +
                                 std::to_string(row) + " for " + symbol + ".");
            const chem::SlotMasses& m = masses[static_cast<size_t>(row - 1)];
            if (m.symbol != symbol)
                throw InOutError(std::string(kMassesFileName) + " line " + std::to_string(row) +
                                 " is for \"" + m.symbol + "\", but element " +
                                 std::to_string(row) + " of the element table is \"" + symbol +
                                 "\".");
            const double n = f.nworkelem[i];
            if (!(std::fabs(n - std::round(n)) < 1e-9))
                throw InOutError("exact masses need whole numbers of atoms, and the ion has " +
                                 CountText(n) + " " + symbol + ".");
            int offsets[10] = {};
            double abundances[10] = {};
            for (int k = 1; k <= 9; ++k)
                offsets[k] = IntAt(abund.Cell(form12::AbundanceCol::FirstOffset + k - 1, row),
                                   [&] { return CellPlace(kAbundanceFileName, row, "p"); });
            for (int k = 0; k <= 9; ++k)
                abundances[k] = static_cast<double>(
                    FloatAt(abund.Cell(form12::AbundanceCol::Abundance0 + k, row),
                            [&] { return CellPlace(kAbundanceFileName, row, "x"); }));
            chem::Constituent c;
            c.element = chem::IsotopesOf(m, offsets, abundances, f.workelemw[i]);
            c.count = static_cast<long long>(std::llround(n));
            nominal += c.count * m.referenceMassNumber;
            ion.push_back(std::move(c));
            symbols.push_back(symbol);
            counts.push_back(n);
        }
        x.masses = chem::ComputeMasses(ion, charge);
        x.bins = chem::CentroidPattern(ion, charge);
    } catch (const std::exception& e) {
        x = ExactMassState{};
        x.charge = charge;
        x.ionLabel = label;
        x.note = note;
        x.problem = off + e.what() + after;
        return;
    }
    x.hill = HillFormula(symbols, counts);
    x.nominalOffset = nominal - f.mz;
    x.ready = true;
}

bool ExactMassesShown(const Workspace& ws) {
    const TForm11& f = ws.Form11;
    return f.exact.ready && !f.calculationStopped && f.SpinEdit1.Value() == f.exact.charge;
}

const chem::CentroidBin* CentroidOfBin(const Workspace& ws, int ii) {
    const ExactMassState& x = ws.Form11.exact;
    if (!ExactMassesShown(ws) || x.bins.empty()) return nullptr;
    const long long nominal = ii + x.nominalOffset;
    const long long first = x.bins.front().nominalMass;
    // The bins are consecutive but for those too weak to keep.
    auto it =
        std::lower_bound(x.bins.begin(), x.bins.end(), nominal,
                         [](const chem::CentroidBin& b, long long n) { return b.nominalMass < n; });
    (void)first;
    if (it == x.bins.end() || it->nominalMass != nominal) return nullptr;
    return &*it;
}

bool ReadTypedNumber(const std::string& typed, double& value) {
    std::string s = Trim(typed);
    if (s.empty()) return false;
    int points = 0;
    for (char& c : s) {
        if (c == ',' || c == '.') {
            c = '.';
            ++points;
        } else if (c < '0' || c > '9') {
            return false;
        }
    }
    if (points > 1 || s.front() == '.' || s.back() == '.') return false;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), value);
    return r.ec == std::errc() && r.ptr == s.data() + s.size() && std::isfinite(value);
}

HrmsView MakeHrmsView(const Workspace& ws) {
    const TForm11& f = ws.Form11;
    const ExactMassState& x = f.exact;
    HrmsView v;
    v.note = x.note;
    if (!x.ready) {
        v.problem = x.problem;
        return v;
    }
    if (f.SpinEdit1.Value() != x.charge) {
        v.problem = "The exact masses were calculated at the charge " + IntToStr(x.charge) +
                    " and the charge box now shows " + f.SpinEdit1.Text() +
                    ": press Calculate to have them at this charge.";
        return v;
    }
    v.monoisotopic = chem::MzText(x.masses.monoisotopicMz);
    v.mostAbundant = chem::MzText(x.masses.mostAbundantMz);
    v.average = chem::MzText(x.masses.averageMz);
    const std::string method = Trim(f.Method.Text).empty() ? "ESI" : Trim(f.Method.Text);
    const std::string foundText = Trim(f.FoundMz.Text);
    std::string foundPoint = foundText;
    std::replace(foundPoint.begin(), foundPoint.end(), ',', '.');
    double found = 0, tol = 0;
    if (foundText.empty()) {
        v.line = chem::HrmsLine(method, x.ionLabel, x.hill, x.masses.monoisotopicMz, "");
        return v;
    }
    if (!ReadTypedNumber(foundText, found) || !(found > 0)) {
        v.error = "The found m/z \"" + foundText + "\" is not a positive number.";
        v.line = chem::HrmsLine(method, x.ionLabel, x.hill, x.masses.monoisotopicMz, "");
        return v;
    }
    v.found = found;
    v.line = chem::HrmsLine(method, x.ionLabel, x.hill, x.masses.monoisotopicMz, foundPoint);
    const chem::FoundCheck c = chem::CheckFound(x.masses.monoisotopicMz, found, 0);
    v.ppm = c.ppm;
    v.mda = c.mda;
    v.error = "Found " + foundPoint + ": " + Signed(c.ppm) + " ppm (" + Signed(c.mda) + " mDa)";
    if (!ReadTypedNumber(f.Tolerance.Text, tol) || !(tol > 0)) {
        v.verdict = "The tolerance \"" + Trim(f.Tolerance.Text) +
                    "\" is not a positive number of ppm: no verdict.";
        return v;
    }
    const chem::FoundCheck t = chem::CheckFound(x.masses.monoisotopicMz, found, tol);
    v.hasVerdict = true;
    v.passes = t.passes;
    v.verdict = std::string(t.passes ? "passes" : "fails") + ": the error must lie " + t.rule +
                " of the monoisotopic m/z";
    return v;
}

}  // namespace tess::form11
