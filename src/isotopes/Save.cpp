#include "isotopes/Save.h"

#include <charconv>
#include <string>

#include "app/Workspace.h"
#include "core/Errors.h"
#include "core/TextFile.h"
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

template <typename Writer>
void saveCommand(Workspace& ws, Writer text) {
    if (!patternDrawn(ws.Form11)) {
        ws.platform.ShowMessage(kNoPatternMessage);
        return;
    }
    const auto name_of_file = ws.platform.AskSaveFileName();
    if (!name_of_file) return;
    // Information only: the file is replaced all the same.
    if (FileExists(*name_of_file)) ws.platform.ShowMessage("The file already exists!!!!");
    ReplaceFile(*name_of_file, text(ws));
}

}  // namespace

std::string SaveNormalText(const Workspace& ws) {
    const TForm11& f = ws.Form11;
    std::string out;
    for (int ii = f.mz - f.span; ii <= f.mz + f.span; ++ii) {
        appendMass(out, ws, ii);
        out += '\t';
        appendIntensity(out, f, ii);
        out += kLineEnd;
    }
    return out;
}

std::string SaveSpecialText(const Workspace& ws) {
    const TForm11& f = ws.Form11;
    std::string out;
    for (int ii = f.mz - f.span, k = 0; ii <= f.mz + f.span; ++ii, ++k) {
        const std::string tabs(static_cast<size_t>(k) + 1, '\t');
        appendMass(out, ws, ii);
        out += tabs;
        out += '0';
        out += kLineEnd;
        appendMass(out, ws, ii);
        out += tabs;
        appendIntensity(out, f, ii);
        out += kLineEnd;
    }
    return out;
}

void SaveNormal1Click(Workspace& ws) { saveCommand(ws, SaveNormalText); }

void Save1Click(Workspace& ws) { saveCommand(ws, SaveSpecialText); }

}  // namespace tess::form11
