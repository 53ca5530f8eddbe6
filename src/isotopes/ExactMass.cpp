/*
 * Turns the typed ion text and the main window's grids into an ion, computes the exact masses of
 * its isotope pattern, and prepares them for the tables and the HRMS texts. ResolveIon supplies
 * the composition, label and solvent note; UpdateExactMasses takes the pattern elements and stores
 * its result in Form11.exact, beside the inputs it came from, so that an unchanged calculation can
 * reuse it. The functions after it only read that state. They treat the masses as current only
 * while the charge box still shows the charge they were computed for. Form11.mz must be set before
 * UpdateExactMasses runs, since it is the centre of the pattern.
 */
#include "isotopes/ExactMass.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "app/FormulaLibrary.h"
#include "app/Workspace.h"
#include "chem/IonComposition.h"
#include "composition/CellPlaces.h"
#include "composition/TypedFormula.h"
#include "core/CellNumber.h"
#include "core/NumberText.h"
#include "data/IsotopeMasses.h"
#include "isotopes/Abundance.h"
#include "isotopes/MassOfBin.h"

namespace tess::form11 {

namespace {

double Total(const Workspace& ws, int c) {
    return static_cast<double>(FloatAt(ws.Form1.StringGrid4.Cell(c, form1::TotalsRow::Total),
                                       [&] { return mainplace::Total(ws.Form1, c); }));
}

// Throws ConversionError when the cell is no number. ResolveIon catches that on its first reading
// and calls again later, just to raise it, if the ion's weight turns out not to be finite.
double Weight(const Workspace& ws, int c) {
    return static_cast<double>(FloatAt(ws.Form1.StringGrid2.Cell(c, form1::ElementRow::Weight),
                                       [&] { return mainplace::AtomicWeight(ws.Form1, c); }));
}

// Decides whether kept exact masses may be reused, so it compares exactly, without a tolerance: a
// changed last digit of a weight counts as a change. Lists of different length or order differ,
// and a NaN weight never equals itself, which forces a new calculation.
bool SameElements(const std::vector<chem::PatternElement>& a,
                  std::span<const chem::PatternElement> b) {
    return std::equal(
        a.begin(), a.end(), b.begin(), b.end(),
        [](const chem::PatternElement& p, const chem::PatternElement& q) {
            return p.symbol == q.symbol && p.weight == q.weight && p.atoms == q.atoms &&
                   p.line == q.line &&
                   std::equal(std::begin(p.offsets), std::end(p.offsets), std::begin(q.offsets)) &&
                   std::equal(std::begin(p.percent), std::end(p.percent), std::begin(q.percent));
        });
}

// One decimal with its sign, '.' whatever the locale: "+1.4", "-0.3", "0.0".
std::string Signed(double v) {
    // The longest finite double in fixed notation has 309 digits before the point; with sign,
    // point and one decimal that is 312 characters, so the buffer cannot run short.
    char buf[400];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 1);
    std::string s(buf, r.ptr);
    // Rounding can leave a sign on nothing: -0.04 prints as "-0.0" and becomes "0.0", and 0.04
    // gets no plus either.
    if (s == "-0.0") s = "0.0";
    return (s[0] == '-' || s == "0.0") ? s : "+" + s;
}

// Line r was placed from the library's solvent group (its Group cell holds the group's number).
bool IsSolventLine(const Workspace& ws, int r) {
    int group = 0;
    if (!TryStrToInt(Trim(ws.Form1.StringGrid1.Cell(form1::FormulaCol::Group, r)), group))
        return false;
    // Group numbers count from 1 and index groupf directly. Both limits are checked, since the
    // cell is text and may hold a number beyond the groups loaded.
    return group >= 1 && group <= ws.ngroup && static_cast<size_t>(group) < ws.groupf.size() &&
           chem::IsSolventGroup(Trim(ws.groupf[static_cast<size_t>(group)]));
}

// The formula lines as M sees them, and M without its solvent of crystallisation.
chem::Molecule MoleculeOfLines(const Workspace& ws, const std::vector<double>& weights) {
    const TForm1& f = ws.Form1;
    const CellGrid& formula = f.StringGrid1;
    const CellGrid& counts = f.StringGrid3;
    const TFormulaBar& bar = f.FormulaBar;
    // The flags kept from the typed formula are used only while that formula still describes the
    // lines and there is one flag per line. The size test also keeps the index r - kFirstLine
    // inside builtHydrate; otherwise each line is judged by its Group cell.
    const bool typed =
        form1::FormulaDescribesLines(ws) &&
        bar.builtHydrate.size() + form1::kFirstLine == static_cast<size_t>(counts.RowCount());
    // This first pass settles only which lines are solvent. No scale or count is converted yet, so
    // when nothing is to be left out the function returns before any such cell can raise an error.
    std::vector<chem::MoleculeLine> lines;
    bool anySolvent = false;
    for (int r = form1::kFirstLine; r < counts.RowCount(); ++r) {
        chem::MoleculeLine l;
        l.solvent = typed ? bar.builtHydrate[static_cast<size_t>(r - form1::kFirstLine)]
                          : IsSolventLine(ws, r);
        anySolvent = anySolvent || l.solvent;
        lines.push_back(std::move(l));
    }
    std::vector<std::string> symbols;
    for (int c = form1::kFirstElement; c < f.StringGrid2.ColCount(); ++c)
        symbols.push_back(Trim(f.StringGrid2.Cell(c, form1::ElementRow::Symbol)));
    if (!anySolvent || ws.Form11.KeepSolvent.Checked) return {};
    // The cells convert as the composition calculation converted them just before.
    for (int r = form1::kFirstLine; r < counts.RowCount(); ++r) {
        chem::MoleculeLine& l = lines[static_cast<size_t>(r - form1::kFirstLine)];
        l.scale =
            FloatAt(formula.Cell(form1::FormulaCol::Scale, r), [&] { return mainplace::Scale(r); });
        l.name = formula.Cell(form1::FormulaCol::Name, r);
        // One count per entry of weights, so that counts, weights and symbols share an index.
        // Cells reading "0" are skipped below because the zero is already there, and columns
        // beyond weights are ignored.
        l.counts.assign(weights.size(), 0);
        for (int k = form1::kFirstElement; k < counts.ColCount(); ++k) {
            const std::string& text = counts.Cell(k, r);
            if (text == "0" || static_cast<size_t>(k - form1::kFirstElement) >= weights.size())
                continue;
            l.counts[static_cast<size_t>(k - form1::kFirstElement)] =
                IntAt(text, [&] { return mainplace::Count(f, r, k); });
        }
    }
    return chem::MoleculeWithoutSolvent(lines, symbols, weights, false);
}

}  // namespace

// Cells are read first, then the solvent is taken out, and only then is the text resolved against
// what remains. Throws IonTextError for a text that cannot be resolved and ConversionError for a
// total that is no number; an unreadable weight matters only if it reaches the ion's weight.
IonOfFormula ResolveIon(const Workspace& ws, const std::string& text) {
    // The atoms of M are the totals as the main window shows them (its 15-digit texts), the
    // weights of the parts the element list's atomic weights as it shows them.
    const int cols = ws.Form1.StringGrid4.ColCount();
    const size_t elements = static_cast<size_t>(std::max(cols - form1::kFirstElement, 0));
    std::vector<double> atoms(elements, 0.0), weights(elements, 0.0);
    int unreadWeight = 0;  // the first element whose atomic weight is no number
    for (int c = form1::kFirstElement; c < cols; ++c) {
        const size_t k = static_cast<size_t>(c - form1::kFirstElement);
        atoms[k] = Total(ws, c);
        try {
            weights[k] = Weight(ws, c);
        } catch (const ConversionError&) {
            // NaN spreads through every sum it enters, so a finite ion.weight below shows that
            // this weight was not used. One bad cell thus need not block ions without that
            // element.
            weights[k] = std::numeric_limits<double>::quiet_NaN();
            if (!unreadWeight) unreadWeight = c;
        }
    }
    // M without the solvent of crystallisation. Only when a line is left out do M's atoms and
    // weight come from the lines; otherwise they are the main window's, digit for digit.
    double weightM = ws.fw;
    const chem::Molecule m = MoleculeOfLines(ws, weights);
    // Atoms and weight are replaced together; changing only one would pair the composition of one
    // molecule with the weight of another.
    if (m.leftOut) {
        atoms = m.atoms;
        weightM = m.weight;
    }
    chem::IonComposition ion;
    try {
        ion = chem::ResolveIon(text, atoms, weightM, weights, FormulaLibraryOf(ws));
    } catch (const chem::IonTextError& e) {
        // Rethrown as this namespace's own type, with the same text, so callers need not catch the
        // chem one.
        throw IonTextError(e.what());
    }
    // A part holding an element whose atomic weight is no number stops on that cell, as any
    // handler reading it does.
    if (unreadWeight && !std::isfinite(ion.weight)) Weight(ws, unreadWeight);
    IonOfFormula out;
    out.ion = std::move(ion.ion);
    out.label = std::move(ion.label);
    out.weight = ion.weight;
    out.solventNote = m.leftOut ? m.note + " Tick \"Keep solvent in M\" to keep it." : m.note;
    // totals is indexed by grid column, not by element: entry k of ion.atoms goes to column k +
    // kFirstElement, and the columns before that stay 0. ion.atoms must therefore be no longer
    // than the element columns.
    out.totals.assign(static_cast<size_t>(std::max(cols, 1)), 0.0);
    for (size_t k = 0; k < ion.atoms.size(); ++k)
        out.totals[k + form1::kFirstElement] = ion.atoms[k];
    return out;
}

// Failures to read the masses file or to compute the masses do not leave this function as
// exceptions: they become x.problem, with ready left unset, and the ordinary isotope pattern
// remains usable.
void UpdateExactMasses(Workspace& ws, int charge, const std::string& label, const std::string& note,
                       std::span<const chem::PatternElement> elements) {
    TForm11& f = ws.Form11;
    ExactMassState& x = f.exact;
    // The last exact masses serve again when nothing they were computed from has changed.
    bool keep = f.exactKept && x.ready && x.charge == charge && f.exactCentre == f.mz &&
                SameElements(f.exactElements, elements);
    chem::ExactPattern kept;
    // Moved out before x is reset, which would otherwise wipe the pattern that is to be reused.
    if (keep) kept = std::move(static_cast<chem::ExactPattern&>(x));
    // Cleared first and set again only at the very end, so that an early return cannot leave a
    // failed result marked as reusable.
    f.exactKept = false;
    x = ExactMassState{};
    x.charge = charge;
    x.ionLabel = label;
    x.note = note;
    // Said once the exact masses are known (below).
    const auto sayMismatch = [&x] {
        const std::string m = x.WeightMismatchNote();
        if (!m.empty()) x.note += (x.note.empty() ? "" : "\n") + m;
    };
    // Made only for a problem: most calculations have none.
    auto problem = [](const std::string& why) {
        return "No exact masses: " + why + " The isotope pattern does not need them.";
    };
    // Read again only when the file changed since the last calculation read it.
    const AbundanceFileStamp stamp = FileStampOf(ws, kMassesFileName, 0, f.massesStamp);
    if (stamp.valid && stamp.SameFile(f.massesStamp)) {
        f.massesStamp = stamp;
    } else {
        // The kept pattern was computed from the former contents of the file, so it is dropped
        // even when the elements are the same. An invalid stamp leads here too, and the file is
        // then read at every calculation.
        keep = false;
        // Stamp and masses are emptied before the read; if it fails, the next calculation tries
        // again instead of matching an old stamp.
        f.massesStamp = AbundanceFileStamp{};
        f.masses.clear();
        try {
            f.masses = ReadIsotopeMasses(kMassesFileName);
        } catch (const PlatformError& e) {
            x.problem = problem(e.what());
            return;
        }
        // This stamp was taken before the read, so a change made during the read shows up as a
        // difference next time.
        f.massesStamp = stamp;
    }
    if (!keep) {
        try {
            // Line n of the masses file goes with line n of the abundance table and element n.
            std::vector<const chem::SlotMasses*> lines;
            for (const chem::PatternElement& e : elements) {
                // Run only for the exception it may throw. If the third element has no line, the
                // first two are checked here, and a fault in one of them is reported in place of
                // the missing line.
                if (e.line > static_cast<int>(f.masses.size())) {
                    // The elements before it are judged first, in their order.
                    (void)chem::ExactPatternOf(elements.first(lines.size()), lines, f.mz, charge);
                    // Caught by the handler below, which turns it into the problem text.
                    throw InOutError(std::string(kMassesFileName) + " has no line " +
                                     std::to_string(e.line) + " for " + e.symbol + ".");
                }
                lines.push_back(&f.masses[static_cast<size_t>(e.line - 1)]);
            }
            kept = chem::ExactPatternOf(elements, lines, f.mz, charge);
        } catch (const std::exception& e) {
            x.problem = problem(e.what());
            return;
        }
    }
    // Assigns only the ExactPattern part of x; the charge, label and note set above are kept.
    static_cast<chem::ExactPattern&>(x) = std::move(kept);
    sayMismatch();
    x.ready = true;
    f.exactKept = true;
    // The elements and the centre are copied for the comparison at the next call; the span itself
    // may not outlive this one.
    f.exactElements.assign(elements.begin(), elements.end());
    f.exactCentre = f.mz;
}

// Moving the charge box hides the masses without discarding them: back at the calculated charge
// they show again, with no new calculation.
bool ExactMassesShown(const Workspace& ws) {
    const TForm11& f = ws.Form11;
    return f.exact.ready && !f.calculationStopped && f.SpinEdit1.Value() == f.exact.charge;
}

// Null when the masses are not on show, as well as for a bin that OfBin does not find. The pointer
// should not be kept across UpdateExactMasses, which replaces the state it was taken from.
const chem::CentroidBin* CentroidOfBin(const Workspace& ws, int ii) {
    return ExactMassesShown(ws) ? ws.Form11.exact.OfBin(ii) : nullptr;
}

bool PeaksPlacedExactly(const Workspace& ws) {
    return ExactMassesShown(ws) && !ws.Form11.exact.weightMismatches.empty();
}

// Without weight mismatches this is the plain bin position over the charge. With them a bin takes
// its own centroid, and a bin lacking one is moved by the same distance as the base peak: if that
// sits at 100.00 and its centroid at 100.05, a bin at 101.00 gives 101.05. zAbs must not be 0.
double TableMzOfBin(const Workspace& ws, int ii, int zAbs) {
    const double position = MassOfBin(ws, ii) / zAbs;
    if (!PeaksPlacedExactly(ws)) return position;
    if (const chem::CentroidBin* b = CentroidOfBin(ws, ii)) return b->mz;
    const TForm11& f = ws.Form11;
    const long long lo = std::max(0LL, static_cast<long long>(f.mz) - f.lz);
    const long long hi =
        std::min(static_cast<long long>(f.mc.size()) - 1, static_cast<long long>(f.mz) + f.lz);
    // The base peak is the first bin of exactly 100 that has a centroid. If there is none, the
    // position is returned unshifted.
    for (long long k = lo; k <= hi; ++k)
        if (f.mc[static_cast<size_t>(k)] == 100)
            if (const chem::CentroidBin* b = CentroidOfBin(ws, static_cast<int>(k)))
                return position + (b->mz - MassOfBin(ws, static_cast<int>(k)) / zAbs);
    return position;
}

// Comma and point both serve as the decimal mark and at most one is allowed, so "1,234.5" is
// refused while "1,234" reads as 1.234. Signs, exponents and a mark at either end are refused as
// well. Use value only when the result is true.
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
    // from_chars ignores the locale and knows only the point, hence the replacement above.
    const auto r = std::from_chars(s.data(), s.data() + s.size(), value);
    return r.ec == std::errc() && r.ptr == s.data() + s.size() && std::isfinite(value);
}

// Fills the view step by step and returns at the first thing that is lacking, so whatever was set
// before stays usable: a bad found value still leaves the three m/z texts, and a bad tolerance
// still leaves the error in ppm and mDa.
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
    // The typed text is kept for display, with only the comma changed: "181,0500" appears as
    // "181.0500", with the final zeros that formatting the number again could lose.
    std::string foundPoint = foundText;
    std::replace(foundPoint.begin(), foundPoint.end(), ',', '.');
    double found = 0, tol = 0;
    if (foundText.empty()) {
        v.line = chem::HrmsLine(method, x.ionLabel, x.hill, x.masses.monoisotopicMz, "");
        return v;
    }
    // ReadTypedNumber already refuses a minus sign, so the second test is there for zero.
    if (!ReadTypedNumber(foundText, found) || !(found > 0)) {
        v.error = "The found m/z \"" + foundText + "\" is not a positive number.";
        v.line = chem::HrmsLine(method, x.ionLabel, x.hill, x.masses.monoisotopicMz, "");
        return v;
    }
    v.found = found;
    v.line = chem::HrmsLine(method, x.ionLabel, x.hill, x.masses.monoisotopicMz, foundPoint);
    // Called with tolerance 0 for the deviations alone; its pass result is ignored. The verdict
    // comes from the second call, once the tolerance has proved to be a positive number.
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
