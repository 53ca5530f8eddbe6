#include "isotopes/Pattern.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "app/Workspace.h"
#include "chem/PatternRoad.h"
#include "composition/CellPlaces.h"
#include "core/CellNumber.h"
#include "core/Errors.h"
#include "core/NumberText.h"
#include "core/Platform.h"
#include "isotopes/Abundance.h"
#include "isotopes/ExactMass.h"
#include "isotopes/MassOfBin.h"
#include "isotopes/Plot.h"
#include "isotopes/PlotLayout.h"
#include "isotopes/VectorWidth.h"

namespace tess::form11 {

namespace {

// a + b for the bin sums, refusing what would not fit an int.
long long AddBins(long long a, long long b, const char* what) {
    long long sum;
    if (__builtin_add_overflow(a, b, &sum) || sum > INT_MAX || sum < INT_MIN)
        throw TooLarge(std::string("The isotope pattern of this formula is too large (") + what +
                       " beyond " + IntToStr(INT_MAX) + ").");
    return sum;
}

// Bins of the window below 0 do not exist and hold nothing.
long long WindowLow(const TForm11& f) { return std::max(0LL, static_cast<long long>(f.mz) - f.lz); }

constexpr const char* kProgressText = "Calculating the isotope pattern";

// However the calculation ends, a progress dialog it may have opened closes.
struct ProgressDoneAtExit {
    Platform& platform;
    ~ProgressDoneAtExit() { platform.ProgressDone(); }
};

void KeepGoingOrStop(Workspace& ws, double fraction) {
    if (!ws.platform.KeepGoing(kProgressText, std::min(1.0, std::max(0.0, fraction))))
        throw Cancelled();
}

// Line `row` of abundances.txt belongs to element `row` of the element table; a file whose lines
// are in another order would silently give another element's isotopes.
void CheckAbundanceSymbol(const Workspace& ws, int row) {
    const std::string file = Trim(ws.Form12.StringGrid1.Cell(form12::AbundanceCol::Symbol, row));
    const std::string table = Trim(ws.Form1.StringGrid2.Cell(row, form1::ElementRow::Symbol));
    if (file != table)
        throw InOutError("Line " + IntToStr(row) + " of " + kAbundanceFileName +
                         " is for the element \"" + file + "\", but element " + IntToStr(row) +
                         " of the element table is \"" + table + "\": the lines of " +
                         kAbundanceFileName + " must follow the element table's order.");
}

// "abundances.txt line 8 (O), x1": a cell of the abundance table named by the file's line and
// the column's header.
std::string AbundancePlace(const CellGrid& abund, int col, int row) {
    const std::string symbol = Trim(abund.Cell(form12::AbundanceCol::Symbol, row));
    return CellPlace(kAbundanceFileName, row, "") + (symbol.empty() ? "" : " (" + symbol + ")") +
           ", " + abund.Cell(col, form12::kHeaderRow);
}

// The offsets p1..p9 and abundances x0..x9 of abundance row `row`.
void ReadSlots(const CellGrid& abund, int row, int p[10], double x[10]) {
    p[0] = 0;
    for (int k = 1; k <= 9; ++k) {
        const int col = form12::AbundanceCol::FirstOffset + k - 1;
        p[k] = IntAt(abund.Cell(col, row), [&] { return AbundancePlace(abund, col, row); });
    }
    for (int k = 0; k <= 9; ++k)
        x[k] =
            static_cast<double>(FloatAt(abund.Cell(form12::AbundanceCol::Abundance0 + k, row), [&] {
                return AbundancePlace(abund, form12::AbundanceCol::Abundance0 + k, row);
            }));
}

// The offsets and abundances of every working element (slot i for element i), converted once per
// change of the abundance table; `read` is false for a line whose fields do not convert, which the
// passes then convert again where they reach it, so that its error comes at the same point as
// ever.
using WorkingSlots = TForm11::ConvertedRow;

std::vector<WorkingSlots> ReadWorkingSlots(Workspace& ws) {
    TForm11& f = ws.Form11;
    const CellGrid& abund = ws.Form12.StringGrid1;
    TForm11::ConvertedAbundances& c = f.converted;
    const char separator = formatSettings().DecimalSeparator;
    if (!c.valid || c.revision != abund.revision() || c.separator != separator) {
        c.rows.assign(static_cast<size_t>(abund.RowCount()), WorkingSlots{});
        c.revision = abund.revision();
        c.separator = separator;
        c.valid = true;
    }
    std::vector<WorkingSlots> slots(static_cast<size_t>(f.nwelem) + 1);
    for (int i = 1; i <= f.nwelem; ++i) {
        const int row = f.workelemnum[i];
        WorkingSlots fresh;
        const bool kept = row >= 0 && static_cast<size_t>(row) < c.rows.size();
        WorkingSlots& s = kept ? c.rows[static_cast<size_t>(row)] : fresh;
        if (!s.tried) {
            try {
                ReadSlots(abund, row, s.p, s.x);
                s.read = true;
            } catch (const ConversionError&) {
                s.read = false;
            }
            s.tried = true;
        }
        slots[static_cast<size_t>(i)] = s;
    }
    return slots;
}

// The elements as the pattern's road takes them (chem/PatternRoad.h).
std::vector<chem::RoadElement> RoadElements(const TForm11& f,
                                            const std::vector<WorkingSlots>& slots) {
    std::vector<chem::RoadElement> road(static_cast<size_t>(f.nwelem));
    for (int i = 1; i <= f.nwelem; ++i) {
        chem::RoadElement& e = road[static_cast<size_t>(i - 1)];
        const WorkingSlots& s = slots[static_cast<size_t>(i)];
        e.atoms = RoundEven(f.nworkelem[i]);
        e.usable = s.read;
        std::copy(std::begin(s.p), std::end(s.p), e.offsets);
        std::copy(std::begin(s.x), std::end(s.x), e.percent);
    }
    return road;
}

// The pattern of every element at once by the powers; what the passes of each element would leave
// behind (the raw-pattern table, Edit5 and Edit6, the last element's slots) is left the same.
void CalculateByPowers(Workspace& ws, const std::vector<WorkingSlots>& slots,
                       const chem::PatternRoad& plan) {
    TForm11& f = ws.Form11;
    bool anyPass = false;
    for (int i = 1; i <= f.nwelem; ++i) {
        f.n1 = static_cast<int>(RoundEven(f.nworkelem[i]));
        std::copy(std::begin(slots[i].p), std::end(slots[i].p), f.p);
        std::copy(std::begin(slots[i].x), std::end(slots[i].x), f.x);
        anyPass = anyPass || f.n1 > 0;
    }
    if (anyPass) {
        f.Edit5.Text = IntToStr(static_cast<long long>(f.mz) - 2LL * f.lz);
        f.Edit6.Text = IntToStr(static_cast<long long>(f.mz) + 2LL * f.lz);
    }
    double atoms = 0;
    for (const chem::ElementAtoms& e : plan.elements) atoms += static_cast<double>(e.atoms);
    const chem::PatternSupport sup = chem::PlacePowers(
        f.mc, f.mz, plan, 300.0, ActiveVectorWidth(),
        [&](double done) { KeepGoingOrStop(ws, atoms > 0 ? done / atoms : 0.0); });
    f.mcLo = sup.lo;
    f.mcHi = sup.hi;
    f.workLeft -= plan.work;
    if (f.nwelem > 0) f.StringGrid2.Assign(f.mc, f.mcLo, f.mcHi);
}

}  // namespace

void CalculateClick(Workspace& ws) {
    TForm11& f = ws.Form11;
    // A calculation that finished left nothing but 0 outside its support mcLo .. mcHi.
    const bool onlySupportWritten = !f.calculationStopped && f.mcLo <= f.mcHi;
    // Whatever stops this calculation leaves no pattern to draw, copy or save; only its end
    // clears this.
    f.calculationStopped = true;
    ProgressDoneAtExit progressDone{ws.platform};
    if (!LoadAbundanceTable(ws)) return;
    const CellGrid& totals = ws.Form1.StringGrid4;
    const CellGrid& elems = ws.Form1.StringGrid2;
    const CellGrid& abund = ws.Form12.StringGrid1;
    const int cols = totals.ColCount();

    // An ion named in the window takes the place of the main window's formula, at its charge.
    f.ionActive = false;
    const bool hasIon = !Trim(f.Ion.Text).empty();
    IonOfFormula ion;
    if (hasIon) {
        ion = ResolveIon(ws, f.Ion.Text);
        f.ionTotals = ion.totals;
        f.ionfw = ion.weight;
        f.ionActive = true;
        auto onChange = std::move(f.SpinEdit1.OnChange);
        f.SpinEdit1.OnChange = nullptr;
        f.SpinEdit1.SetText(IntToStr(ion.ion.charge));
        f.SpinEdit1.OnChange = std::move(onChange);
    }
    auto atoms = [&](int c) -> long double {
        if (hasIon) return c < static_cast<int>(ion.totals.size()) ? ion.totals[c] : 0.0;
        const std::string& total = totals.Cell(c, form1::TotalsRow::Total);
        // Most of the hundred-odd element columns hold a plain 0.
        if (total.size() == 1 && total[0] == '0') return 0.0L;
        return FloatAt(total, [&] { return mainplace::Total(ws.Form1, c); });
    };

    // Working elements. Each total is read once, in column order (the first cell that does not
    // convert stops the calculation, as before); only the columns with atoms are gone through
    // again.
    struct Present {
        int col;
        long double atoms;
    };
    std::vector<Present> present;
    present.reserve(16);
    for (int c = form1::kFirstElement; c < cols; ++c) {
        const long double n = atoms(c);
        if (n > 0) present.push_back({c, n});
    }
    const int count = static_cast<int>(present.size());
    f.nwelem = count;
    f.workelem.assign(count + 3, std::string());
    f.nworkelem.assign(count + 3, 0.0);
    f.workelemw.assign(count + 3, 0.0);
    f.workelemnum.assign(count + 3, 0);
    f.nwelem = 0;
    for (const Present& p : present) {
        const int c = p.col;
        const double n = static_cast<double>(p.atoms);
        if (!(n > 0)) continue;
        const int i = ++f.nwelem;
        f.workelem[i] = Trim(elems.Cell(c, form1::ElementRow::Symbol));
        f.nworkelem[i] = n;
        f.workelemw[i] = static_cast<double>(FloatAt(elems.Cell(c, form1::ElementRow::Weight), [&] {
            return mainplace::AtomicWeight(ws.Form1, c);
        }));
        f.workelemnum[i] = c;
        f.StringGrid1.SetRowCount(i + 1);
        f.StringGrid1.SetCell(WorkingCol::Number, i, IntToStr(i));
        f.StringGrid1.SetCell(WorkingCol::Symbol, i, f.workelem[i]);
        f.StringGrid1.SetCell(WorkingCol::Atoms, i, f.texts.General(f.nworkelem[i]));
        f.StringGrid1.SetCell(WorkingCol::Weight, i, f.texts.General(f.workelemw[i]));
        f.StringGrid1.SetCell(WorkingCol::Element, i, IntToStr(c));
    }

    // The FW box shows fw / |z|, an m/z: anions (negative charges) lie at positive m/z too.
    const int z = f.SpinEdit1.Value();
    if (z == 0) throw DivisionByZero(kChargeZeroMessage);
    f.fw1.Text =
        f.texts.General(PatternWeight(ws) / std::fabs(static_cast<double>(z))).substr(0, 8);

    // A count beyond any pattern is refused by its element before it reaches an integer.
    for (int i = 1; i <= f.nwelem; ++i)
        if (f.nworkelem[i] > static_cast<double>(kMaxPatternPasses))
            throw TooLarge(
                "The isotope pattern of this formula is too large to calculate: it "
                "holds " +
                GeneralText(f.nworkelem[i]) + " atoms of " + f.workelem[i] + "; at most " +
                IntToStr(kMaxPatternPasses) + " atoms are possible.");
    long long mz = 0;
    for (int i = 1; i <= f.nwelem; ++i)
        mz = AddBins(mz, RoundEven(f.workelemw[i] * f.nworkelem[i]), "mz");
    f.mz = static_cast<int>(mz);
    long long lz = 0;
    for (int i = 1; i <= f.nwelem; ++i) {
        CheckAbundanceSymbol(ws, f.workelemnum[i]);
        const int row = f.workelemnum[i];
        const int width = IntAt(abund.Cell(form12::AbundanceCol::Width, row), [&] {
            return AbundancePlace(abund, form12::AbundanceCol::Width, row);
        });
        lz = AddBins(lz, RoundEven(width * f.nworkelem[i]), "lz");
    }
    f.lz = static_cast<int>(lz);

    // Bounds before anything is allocated: a negative centre or window (negative atomic weights or
    // Widths) has no place in the array, and a huge formula would take the machine's memory.
    if (mz < 0 || lz < 0)
        throw InvalidOperation(
            "The isotope pattern cannot be placed: the centre bin mz = " + IntToStr(mz) +
            " and the half-width lz = " + IntToStr(lz) +
            " must not be negative (check the atomic weights and the Width column"
            " of abundances.txt).");
    const long long bins = 3 * lz + mz + 1;
    long long passes = 0;
    for (int i = 1; i <= f.nwelem; ++i)
        if (__builtin_add_overflow(passes, RoundEven(f.nworkelem[i]), &passes)) passes = LLONG_MAX;
    if (bins > kMaxPatternBins || passes > kMaxPatternPasses)
        throw TooLarge("The isotope pattern of this formula is too large to calculate: it needs " +
                       IntToStr(bins) + " bins and " + IntToStr(passes) + " atoms; at most " +
                       IntToStr(kMaxPatternBins) + " bins and " + IntToStr(kMaxPatternPasses) +
                       " atoms are possible.");

    // The lines in use are checked before any arithmetic, whichever way the pattern is computed:
    // a negative abundance, or abundances that do not add up to 100 %, are a damaged line. A
    // field that does not convert keeps its conversion error where the passes convert it.
    const std::vector<WorkingSlots> slots = ReadWorkingSlots(ws);
    for (int i = 1; i <= f.nwelem; ++i) {
        const int row = f.workelemnum[i];
        if (!slots[i].read) continue;
        const double* x = slots[i].x;
        for (int k = 0; k <= 9; ++k)
            if (x[k] < 0)
                throw InOutError("Line " + IntToStr(row) + " of " + kAbundanceFileName + " (" +
                                 f.workelem[i] + ") has a negative abundance, " +
                                 abund.Cell(form12::AbundanceCol::Abundance0 + k, row) +
                                 " %: abundances must be 0 or more.");
        CheckAbundanceSum(row, f.workelem[i], x);
    }

    // The work is known before any arithmetic: a formula too large to finish within a few seconds
    // is refused at once, for its size, instead of after the seconds it would take to find out.
    const std::vector<chem::RoadElement> road = RoadElements(f, slots);
    const chem::PatternRoad plan = chem::PlanPatternRoad(road, mz, lz, bins, kMaxPatternWork);
    if (plan.work > kMaxPatternWork)
        throw TooLarge("The isotope pattern of this formula is too large to calculate: its " +
                       IntToStr(passes) + " atoms over a window of " + IntToStr(2 * lz + 1) +
                       " mass units would take more than " + IntToStr(kMaxPatternWork) +
                       " multiply-adds, more than a few seconds.");

    f.workLeft = kMaxPatternWork;
    // The array keeps its memory from one calculation to the next, and only the last pattern's
    // support is cleared (a 300 kDa protein's array has some 440 000 bins, its pattern about
    // 1 000); a formula one atom larger or smaller resizes it in place, with room to grow, instead
    // of clearing megabytes.
    if (onlySupportWritten) {
        const long long size = static_cast<long long>(f.mc.size());
        const long long from = std::max(0LL, f.mcLo), to = std::min(size - 1, f.mcHi);
        if (from <= to) std::fill(f.mc.begin() + from, f.mc.begin() + to + 1, 0.0);
        if (static_cast<size_t>(bins) > f.mc.capacity())
            f.mc.reserve(static_cast<size_t>(bins + bins / 8));
        f.mc.resize(static_cast<size_t>(bins), 0.0);
    } else {
        f.mc.assign(static_cast<size_t>(bins), 0.0);
    }
    f.mc[static_cast<size_t>(mz)] = 300.0;
    f.mcLo = f.mcHi = mz;

    long long passesDone = 0;
    // Made once for all the elements' passes.
    const PassProgress progress = [&](int done) {
        KeepGoingOrStop(ws, static_cast<double>(passesDone + done) / static_cast<double>(passes));
    };
    if (plan.powers) CalculateByPowers(ws, slots, plan);
    for (int i = 1; i <= f.nwelem && !plan.powers; ++i) {
        const int row = f.workelemnum[i];
        f.n1 = static_cast<int>(RoundEven(f.nworkelem[i]));
        if (slots[i].read) {
            std::copy(std::begin(slots[i].p), std::end(slots[i].p), f.p);
            std::copy(std::begin(slots[i].x), std::end(slots[i].x), f.x);
        } else {
            ReadSlots(abund, row, f.p, f.x);  // throws the line's conversion error
        }
        KeepGoingOrStop(
            ws, passes > 0 ? static_cast<double>(passesDone) / static_cast<double>(passes) : 0.0);
        Isotope1Click(ws, progress);
        passesDone += f.n1;
    }

    // Normalise the window to a largest value of 100.
    const long long lo = WindowLow(f), hi = static_cast<long long>(mz) + lz;
    // The bins of the window outside the passes' support are 0: they change neither the largest
    // value, nor (normalised to 0) the sums of the centroid, so the loops skip them.
    const long long slo = std::max(lo, f.mcLo), shi = std::min(hi, f.mcHi);
    double dymax = f.mc[lo];
    for (long long ii = slo; ii <= shi; ++ii)
        if (f.mc[ii] > dymax) dymax = f.mc[ii];
    f.dymax = dymax;
    if (dymax == 0) {
        // The first division would be mc / 0: 0 / 0 is an invalid operation, anything else / 0 a
        // division by zero. Nothing is normalised.
        if (f.mc[lo] == 0) throw InvalidOperation();
        throw DivisionByZero();
    }
    for (long long ii = slo; ii <= shi; ++ii) {
        // The strongest bin is 100 exactly, and no bin exceeds it: x * 100 / max may round to
        // 100.00000000000001 for x == max, and for an x just below it.
        const double v = f.mc[ii] == dymax ? 100.0 : std::min(100.0, f.mc[ii] * 100 / dymax);
        // Only abundances far outside any real data (huge) get here; the pattern keeps no
        // infinity.
        if (!std::isfinite(v)) throw InvalidOperation("Floating point overflow");
        f.mc[ii] = v;
    }

    // Centroid.
    double popsum = 0, wcal = 0;
    for (long long ii = slo; ii <= shi; ++ii) {
        popsum = popsum + f.mc[ii];
        wcal = wcal + static_cast<double>(ii) * f.mc[ii];
    }
    f.popsum = popsum;
    f.wcal = wcal;
    if (!std::isfinite(popsum) || !std::isfinite(wcal))
        throw InvalidOperation("Floating point overflow");
    if (popsum == 0) {
        // Only negative abundances can cancel the sum; no infinity goes into the centroid.
        if (wcal == 0) throw InvalidOperation();
        throw DivisionByZero();
    }
    f.wcal = wcal / popsum;

    // Every line converted, or the passes would have stopped on it.
    std::vector<chem::PatternElement> elements(static_cast<size_t>(f.nwelem));
    for (int i = 1; i <= f.nwelem; ++i) {
        chem::PatternElement& e = elements[static_cast<size_t>(i - 1)];
        e.symbol = f.workelem[i];
        e.weight = f.workelemw[i];
        e.atoms = f.nworkelem[i];
        e.line = f.workelemnum[i];
        std::copy(std::begin(slots[i].p), std::end(slots[i].p), e.offsets);
        std::copy(std::begin(slots[i].x), std::end(slots[i].x), e.percent);
    }
    std::string note = hasIon ? ion.ion.note : "";
    if (hasIon && !ion.solventNote.empty()) note += (note.empty() ? "" : "\n") + ion.solventNote;
    UpdateExactMasses(ws, z, hasIon ? ion.label : "[M]" + chem::ChargeText(z, false), note,
                      elements);
    f.calculationStopped = false;
    Spectrum1Click(ws);
}

void Isotope1Click(Workspace& ws, const PassProgress& progress) {
    TForm11& f = ws.Form11;
    if (f.n1 > 0) {
        f.Edit5.Text = IntToStr(static_cast<long long>(f.mz) - 2LL * f.lz);
        f.Edit6.Text = IntToStr(static_cast<long long>(f.mz) + 2LL * f.lz);
    }
    chem::PatternSupport s;
    try {
        chem::PatternSupport known{f.mcLo, f.mcHi};
        s = chem::Convolve(f.mc, f.mz, f.lz, f.n1, chem::IsotopeSlots{f.p, f.x}, f.mn, &f.workLeft,
                           progress, &known, ActiveVectorWidth());
        f.mcLo = s.lo;
        f.mcHi = s.hi;
    } catch (const Cancelled&) {
        // The raw table shows the pattern where the passes stopped, as after any failure.
        f.StringGrid2.Assign(f.mc, 0, static_cast<long long>(f.mc.size()) - 1);
        throw;
    }
    f.StringGrid2.Assign(f.mc, s.lo, s.hi);
}

}  // namespace tess::form11
