/*
 * Compares a measured peak list with the pattern calculated in the isotope window and reports the
 * result as a sentence, a table and a text to copy. Clipboard and file input meet in
 * LoadMeasuredText, which parses the whole list before it changes the state kept in
 * ws.Form11.measured. UpdateMatch then takes the calculated peaks from CalculatedOfWindow, has
 * chem::MatchPeaks pair them with the measured ones and rebuilds the table from the report.
 * Loading and clearing go through Spectrum1Click when a pattern is ready, and straight to
 * UpdateMatch otherwise.
 */
#include "isotopes/Measured.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "app/Workspace.h"
#include "core/Errors.h"
#include "core/NumberText.h"
#include "core/Progress.h"
#include "core/TextFile.h"
#include "data/PeakListReader.h"
#include "isotopes/MassOfBin.h"
#include "isotopes/Plot.h"

namespace tess::form11 {

namespace {

// The sign is decided on the rounded text, not on v: -0.04 at one decimal shows only zeros and
// comes out as "+0.0", while 1.44 gives "+1.4".
std::string Signed(double v, int decimals) {
    std::string t = DecimalsText(v, decimals);
    if (t.find_first_not_of("-0.") == std::string::npos) t = DecimalsText(0, decimals);
    return (t[0] == '-' ? "" : "+") + t;
}

// A tolerance as typed: '.' or ',' as the decimal point, nothing else.
bool ReadTolerance(const std::string& text, double& v) {
    std::string t = Trim(text);
    std::replace(t.begin(), t.end(), ',', '.');
    // Letting only digits and the point through keeps out signs, exponents and "inf", which
    // from_chars could otherwise accept. A second point passes here but stops from_chars early, so
    // "1.2.3" fails the end-of-text check below. "1,000" reads as 1.
    if (t.empty() || t.find_first_not_of("0123456789.") != std::string::npos) return false;
    const auto r = std::from_chars(t.data(), t.data() + t.size(), v);
    return r.ec == std::errc() && r.ptr == t.data() + t.size() && std::isfinite(v) && v > 0;
}

// Charge 0 counts as 1 here, so the division by |z| in CalculatedOfWindow has no zero to meet;
// PatternTable throws for the same setting.
int ChargeOf(const TForm11& f) {
    const int z = f.SpinEdit1.Value();
    return z == 0 ? 1 : z;
}

// Reads m.matched and m.report, so both must be settled before the call; without a match only the
// header row remains. Five pairs and two extra peaks give eight rows.
void FillTable(MeasuredPeaks& m) {
    CellGrid& t = m.Table;
    t.SetRowCount(1);
    const char* head[] = {"calcd m/z",    "measured m/z", "ppm",
                          "ppm - offset", "calcd %",      "measured %"};
    for (int c = 0; c < MatchCol::Count; ++c) t.SetCell(c, 0, head[c]);
    if (!m.matched) return;
    const chem::MatchReport& r = m.report;
    int row = 1;
    t.SetRowCount(1 + static_cast<int>(r.pairs.size() + r.extra.size()));
    for (const chem::PeakPair& p : r.pairs) {
        t.SetCell(MatchCol::Calcd, row, DecimalsText(p.mzCalculated, 4));
        t.SetCell(MatchCol::CalcdPercent, row, DecimalsText(p.intensityCalculated, 1));
        if (p.matched) {
            t.SetCell(MatchCol::Measured, row, DecimalsText(p.mzMeasured, 4));
            t.SetCell(MatchCol::Ppm, row, Signed(p.ppm, 1));
            t.SetCell(MatchCol::PpmCorrected, row, Signed(p.ppmCorrected, 1));
            t.SetCell(MatchCol::MeasuredPercent, row, DecimalsText(p.intensityMeasured, 1));
        } else {
            t.SetCell(MatchCol::Measured, row, "missing");
        }
        ++row;
    }
    // Measured peaks without a calculated partner follow after the pairs, with "extra" standing
    // where the calculated m/z would be.
    for (const chem::Peak& e : r.extra) {
        t.SetCell(MatchCol::Calcd, row, "extra");
        t.SetCell(MatchCol::Measured, row, DecimalsText(e.mz, 4));
        t.SetCell(MatchCol::MeasuredPercent, row, DecimalsText(e.intensity, 1));
        ++row;
    }
}

}  // namespace

std::string IonName(const std::string& formula, int charge) {
    // Widened before negation because -INT_MIN does not fit an int. Charge -2 gives "(charge 2-)".
    const long long zAbs = charge < 0 ? -static_cast<long long>(charge) : charge;
    return formula + " (charge " + std::to_string(zAbs) + (charge < 0 ? "-" : "+") + ")";
}

chem::CalculatedPattern CalculatedOfWindow(const Workspace& ws, std::string* from) {
    const TForm11& f = ws.Form11;
    chem::CalculatedPattern c;
    c.charge = ChargeOf(f);
    // std::abs(INT_MIN) would overflow, so that one value is replaced by INT_MAX.
    const int zAbs = c.charge == INT_MIN ? INT_MAX : std::abs(c.charge);
    const ExactMassState& x = f.exact;
    // The ion label belongs to the charge of the calculation. If the charge box has changed since,
    // the name is built from the formula and the new charge instead, and the neutral bin masses
    // are converted at that charge too.
    if (x.ready && !x.bins.empty()) {
        // The exact centroid of every bin, at the charge the window shows now.
        c.name = x.charge == c.charge && !x.ionLabel.empty() ? x.ionLabel
                                                             : IonName(f.Formula.Text, c.charge);
        for (const chem::CentroidBin& b : x.bins)
            if (b.intensity > 0) c.peaks.push_back({chem::MzOfMass(b.mass, c.charge), b.intensity});
        if (from) *from = "bin centroid m/z: exact bin centroids (AME2020 isotope masses)";
        return c;
    }
    c.name = IonName(f.Formula.Text, c.charge);
    // Without exact masses: the unit-mass bins at the masses the plot gives them, the formula
    // weight plus the bin's distance from the centroid, which may lie some ppm off.
    for (int ii = f.mz - f.lz; ii <= f.mz + f.lz; ++ii) {
        const double v = BinIntensity(f, ii);
        // With formula weight 71 and wcal 72, bin 73 has mass 72 and lies at m/z 36 for charge 2
        // or -2.
        if (v > 0) c.peaks.push_back({MassOfBin(ws, ii) / zAbs, v});
    }
    if (from)
        *from = "bin m/z: nominal bins at average-mass positions (no exact masses: " +
                (x.problem.empty() ? std::string("none calculated") : x.problem) + ")";
    return c;
}

void UpdateMatch(Workspace& ws) {
    TForm11& f = ws.Form11;
    MeasuredPeaks& m = f.measured;
    // Cleared first, so that each early return below leaves no result of an earlier match behind;
    // each also refills the table.
    m.matched = false;
    m.report = {};
    if (!m.loaded) {
        m.Sentence = kNoPeaksText;
        FillTable(m);
        return;
    }
    chem::MatchSettings s;
    double tol = 0;
    if (!ReadTolerance(m.Tolerance.Text, tol)) {
        m.Sentence = "The tolerance \"" + m.Tolerance.Text +
                     "\" is no positive number of ppm: nothing was matched.";
        FillTable(m);
        return;
    }
    s.tolerance = tol;
    if (!PatternReady(f)) {
        m.Sentence = "Calculate a pattern to compare the " + std::to_string(m.peaks.size()) +
                     " measured peaks with.";
        FillTable(m);
        return;
    }
    try {
        const chem::CalculatedPattern c = CalculatedOfWindow(ws, &m.calculatedFrom);
        // matched is set only once MatchPeaks has returned, so an invalid_argument leaves a table
        // with just its header and puts the reason in the sentence.
        m.report = chem::MatchPeaks(c, m.peaks, s);
        m.matched = true;
        m.Sentence = m.report.sentence;
    } catch (const std::invalid_argument& e) {
        m.Sentence = std::string("No match: ") + e.what() + ".";
    }
    FillTable(m);
}

void LoadMeasuredText(Workspace& ws, const std::string& text, const std::string& source) {
    TForm11& f = ws.Form11;
    PeakListReading r;
    {
        // A large file takes a while (a million profile points: seconds): the window shows how far
        // the reading is, and Cancel stops it with the peaks shown as they were.
        Progress progress(ws.platform);
        // Holds progress and source by reference, so it must not be used beyond this block.
        const ProfileProgress step = [&progress, &source](double fraction) {
            progress.Step("Reading the peak list from " + source + "...", fraction,
                          "Cancelled. The measured peaks shown stay as they were.");
        };
        try {
            r = ReadPeakList(text, {.charge = ChargeOf(f), .progress = step});
        } catch (const PeakListError& e) {
            throw InOutError(std::string(e.what()) +
                             " The measured peaks shown stay as they were.");
        }
    }
    MeasuredPeaks& m = f.measured;
    m.loaded = true;
    // The summary is made while r is still whole; the next line moves its peaks out.
    m.reading = "From " + source + ": " + ReadingSummary(r);
    m.peaks = std::move(r.peaks);
    m.source = source;
    if (PatternReady(f))
        Spectrum1Click(ws);
    else
        UpdateMatch(ws);
}

void PastePeaksClick(Workspace& ws) {
    const std::optional<std::string> text = ws.platform.ClipboardText();
    // No text and blank text are treated alike: a message appears and the loaded peaks stay.
    if (!text || Trim(*text).empty()) {
        ws.platform.ShowMessage(kNoClipboardText);
        return;
    }
    LoadMeasuredText(ws, *text, "the clipboard");
}

void OpenPeaksClick(Workspace& ws, const std::string& path) {
    // Read whole first: a list that cannot be read changes nothing.
    std::string text;
    for (const std::string& l : ReadLines(path)) text += l + "\n";
    try {
        LoadMeasuredText(ws, text, BaseNameOf(path));
    } catch (const InOutError& e) {
        // Adds the file name to errors from reading the list; errors from ReadLines, outside the
        // try, pass through as they are.
        throw InOutError(BaseNameOf(path) + ": " + e.what());
    }
}

void ClearPeaksClick(Workspace& ws) {
    TForm11& f = ws.Form11;
    // With loaded false, UpdateMatch drops the report and falls back to the no-peaks sentence. The
    // typed tolerance is kept.
    f.measured.loaded = false;
    f.measured.peaks.clear();
    f.measured.source.clear();
    f.measured.reading.clear();
    if (PatternReady(f))
        Spectrum1Click(ws);
    else
        UpdateMatch(ws);
}

void MatchToleranceApply(Workspace& ws) {
    // Runs even without a pattern or peaks, so the sentence reflects the new tolerance text at
    // once; the redraw needs both.
    UpdateMatch(ws);
    if (PatternReady(ws.Form11) && ws.Form11.measured.loaded)
        Spectrum1Click(ws, {true, false, false});
}

// The table, header row included, is added as tab-separated lines only after a successful match;
// otherwise the text is the sentence and, if there is one, the reading summary.
std::string MatchText(const TForm11& f) {
    const MeasuredPeaks& m = f.measured;
    std::string out = m.Sentence + "\n";
    if (!m.reading.empty()) out += m.reading + "\n";
    if (m.matched) {
        out += "\n";
        for (int r = 0; r < m.Table.RowCount(); ++r) {
            for (int c = 0; c < MatchCol::Count; ++c) out += (c ? "\t" : "") + m.Table.Cell(c, r);
            out += "\n";
        }
    }
    return out;
}

void CopyMatchClick(Workspace& ws) { ws.platform.CopyText(MatchText(ws.Form11)); }

}  // namespace tess::form11
