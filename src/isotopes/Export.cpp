#include "isotopes/Export.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "app/Workspace.h"
#include "core/Errors.h"
#include "core/NumberText.h"
#include "core/TextFile.h"
#include "isotopes/DrawnBins.h"
#include "isotopes/ExactMass.h"
#include "isotopes/MassOfBin.h"
#include "isotopes/Plot.h"
#include "isotopes/PlotLayout.h"

namespace tess::form11 {

namespace {

// An intensity for other programs: six significant digits, the full stop whatever the locale,
// no negative zero.
void appendIntensity(std::string& out, double v) {
    char buf[400];
    const auto r = std::to_chars(buf, buf + sizeof buf, v + 0.0, std::chars_format::general, 6);
    if (r.ec != std::errc()) throw InvalidOperation();
    out.append(buf, r.ptr);
}

// The m/z columns are the fixed-decimals texts of every exact mass and m/z column
// (core DecimalsText), the centroid's the chem value of the bin.
void appendRow(std::string& out, const Workspace& ws, int ii, int zAbs, const TableFormat& fmt) {
    const double v = BinIntensity(ws.Form11, ii);
    if (!(v > fmt.threshold)) return;
    out += DecimalsText(TableMzOfBin(ws, ii, zAbs), 4);
    out += fmt.separator;
    appendIntensity(out, v);
    out += fmt.separator;
    out += std::to_string(ii);
    // The exact columns stay empty where exact masses are off (see the HRMS box).
    const bool exact = ExactMassesShown(ws);
    out += fmt.separator;
    if (exact) out += std::to_string(ii + ws.Form11.exact.nominalOffset);
    out += fmt.separator;
    if (const chem::CentroidBin* b = exact ? ws.Form11.exact.OfBin(ii) : nullptr)
        out += DecimalsText(b->mz, 6);
    out += fmt.lineEnd;
}

}  // namespace

std::string PatternTable(const Workspace& ws, TableRows rows, const TableFormat& fmt) {
    const TForm11& f = ws.Form11;
    const int z = f.SpinEdit1.Value();
    if (z == 0) throw DivisionByZero(kChargeZeroMessage);
    const int zAbs = z == INT_MIN ? INT_MAX : std::abs(z);
    std::string out = "m/z";
    out += fmt.separator;
    out += "intensity_percent";
    out += fmt.separator;
    out += "bin";
    out += fmt.separator;
    out += "nominal_mass";
    out += fmt.separator;
    out += "mz";
    out += fmt.lineEnd;
    if (rows == TableRows::Plotted) {
        const int ll = SignificantBins(f);
        const int shift = DrawnBinShift(ws, ll);
        for (int ii = f.mz - ll + shift; ii <= f.mz + ll + shift; ++ii)
            appendRow(out, ws, ii, zAbs, fmt);
    } else {
        for (int ii = f.mz - f.lz; ii <= f.mz + f.lz; ++ii)
            if (BinIntensity(f, ii) > 0.001) appendRow(out, ws, ii, zAbs, fmt);
    }
    return out;
}

bool ExportReady(Workspace& ws) {
    const TForm11& f = ws.Form11;
    // A pattern whose drawing did not happen (a calculation that stopped) has no span of its own.
    if (PatternReady(f) && f.span == SignificantBins(f)) return true;
    ws.platform.ShowMessage(kNoPatternMessage);
    return false;
}

void ExportTable(Workspace& ws, const std::string& path, TableRows rows) {
    if (!ExportReady(ws)) return;
    ReplaceFile(path, PatternTable(ws, rows));
}

}  // namespace tess::form11
