#include "isotopes/Save.h"

#include <charconv>
#include <cstdio>
#include <string>

#include "app/Workspace.h"
#include "core/Errors.h"
#include "core/TextFile.h"
#include "isotopes/DrawnBins.h"
#include "isotopes/MassOfBin.h"
#include "isotopes/Plot.h"

namespace tess::form11 {

namespace {

// Fixed notation right-aligned in `width` characters, always with a full stop: the files go to
// other programs, whatever the user's locale. A longer number takes the room it needs.
void appendField(std::string& out, double v, int decimals, int width) {
    char buf[400];
    // + 0.0 turns a negative zero into zero: a minus sign only for negative numbers.
    const auto r =
        std::to_chars(buf, buf + sizeof buf, v + 0.0, std::chars_format::fixed, decimals);
    if (r.ec != std::errc()) throw InvalidOperation();
    const int len = static_cast<int>(r.ptr - buf);
    if (len < width) out.append(static_cast<size_t>(width - len), ' ');
    out.append(buf, r.ptr);
}

void appendMass(std::string& out, const Workspace& ws, int ii) {
    appendField(out, MassOfBin(ws, ii), 2, 8);
}
void appendIntensity(std::string& out, const TForm11& f, int ii) {
    appendField(out, BinIntensity(f, ii), 3, 7);
}

// The saved range belongs to the drawn pattern: span must come from a drawing of the pattern
// that mc holds now, not from an earlier one (a calculation that stopped before its drawing).
bool patternDrawn(const TForm11& f) { return PatternReady(f) && f.span == SignificantBins(f); }

// The lines of the file, bin by bin: fn(line, k, bins) for the k-th of `bins` bins. Line by line,
// so that a large pattern never needs the whole file in memory.
template <typename Fn>
void forEachBin(const Workspace& ws, bool special, Fn fn) {
    const TForm11& f = ws.Form11;
    const long long bins = 2LL * f.span + 1;
    const int shift = DrawnBinShift(ws, f.span);
    std::string line;
    for (long long k = 0; k < bins; ++k) {
        const int ii = static_cast<int>(f.mz - f.span + shift + k);
        line.clear();
        if (special) {
            const std::string tabs(static_cast<size_t>(k) + 1, '\t');
            appendMass(line, ws, ii);
            line += tabs;
            line += '0';
            line += kLineEnd;
            appendMass(line, ws, ii);
            line += tabs;
            appendIntensity(line, f, ii);
            line += kLineEnd;
        } else {
            appendMass(line, ws, ii);
            line += '\t';
            appendIntensity(line, f, ii);
            line += kLineEnd;
        }
        fn(line, k, bins);
    }
}

std::string wholeText(const Workspace& ws, bool special) {
    std::string out;
    forEachBin(ws, special, [&out](const std::string& line, long long, long long) { out += line; });
    return out;
}

std::string megabytes(long long bytes) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f MB", static_cast<double>(bytes) / 1e6);
    return buf;
}

// Closes the desktop's progress display however the save ends.
struct ProgressEnd {
    Platform& platform;
    ~ProgressEnd() { platform.ProgressDone(); }
};

void saveCommand(Workspace& ws, bool special) {
    if (!patternDrawn(ws.Form11)) {
        ws.platform.ShowMessage(kNoPatternMessage);
        return;
    }
    // The size is known before anything is written: Save Special grows with the square of the
    // number of bins (each bin a column of its own).
    const long long bytes = PatternFileBytes(ws, special);
    if (bytes > kMaxPatternFileBytes) {
        const long long bins = 2LL * ws.Form11.span + 1;
        std::string text = std::string(special ? "Save Special" : "Save Normal") +
                           " would write a file of " + megabytes(bytes) + " for " +
                           std::to_string(bins) + " bins";
        if (special) text += ", each in a column of its own";
        text += "; Tessaline writes pattern files of at most " + megabytes(kMaxPatternFileBytes) +
                ". Nothing was saved.";
        if (special)
            text += " Save Normal writes the same bins in " +
                    megabytes(PatternFileBytes(ws, false)) + ", one line each.";
        ws.platform.ShowMessage(text);
        return;
    }

    const auto name_of_file = ws.platform.AskSaveFileName();
    if (!name_of_file) return;
    const std::string& name = *name_of_file;
    // Before the "already exists" question: that question would be pointless.
    if (const std::string why = WhyNotAUserFile(name); !why.empty()) {
        ws.platform.ShowMessage(why);
        return;
    }
    if (const std::string why = WhyNotWritable(name); !why.empty()) {
        ws.platform.ShowMessage(why);
        return;
    }
    // A question, not a notice: Cancel keeps the existing file as it is.
    if (FileExists(name) && ws.platform.Ask("The file already exists!!!!\n\"" + name +
                                                "\"\nReplace it with the pattern?",
                                            {"Replace", "Cancel"}) != 0)
        return;

    PendingFile out(name);
    ProgressEnd end{ws.platform};
    forEachBin(ws, special, [&](const std::string& line, long long k, long long bins) {
        if ((k & 1023) == 1023 &&
            !ws.platform.KeepGoing("Saving the pattern",
                                   static_cast<double>(k) / static_cast<double>(bins)))
            throw Cancelled(
                "Cancelled. The file was not saved; an existing file keeps its content.");
        out.Write(line);
    });
    out.Replace();
}

}  // namespace

long long PatternFileBytes(const Workspace& ws, bool special) {
    const TForm11& f = ws.Form11;
    const long long bins = 2LL * f.span + 1;
    if (bins <= 0) return 0;
    // Save Special's tabs alone: 2 (k + 1) on the two lines of bin k. Beyond the limit no need
    // to look at every mass.
    const long long tabs = special ? bins * (bins + 1) : bins;
    if (tabs > kMaxPatternFileBytes) return tabs + bins * (special ? 28 : 18);
    long long bytes = 0;
    std::string field;
    const int shift = DrawnBinShift(ws, f.span);
    for (long long k = 0; k < bins; ++k) {
        const int ii = static_cast<int>(f.mz - f.span + shift + k);
        field.clear();
        appendMass(field, ws, ii);
        const long long mass = static_cast<long long>(field.size());
        field.clear();
        appendIntensity(field, f, ii);
        const long long intensity = static_cast<long long>(field.size());
        bytes += special ? 2 * (mass + k + 1 + 2) + 1 + intensity : mass + 1 + intensity + 2;
    }
    return bytes;
}

std::string SaveNormalText(const Workspace& ws) { return wholeText(ws, false); }

std::string SaveSpecialText(const Workspace& ws) { return wholeText(ws, true); }

void SaveNormal1Click(Workspace& ws) { saveCommand(ws, false); }

void Save1Click(Workspace& ws) { saveCommand(ws, true); }

}  // namespace tess::form11
