#pragma once
// Measured peaks in the isotope window: a peak list pasted or opened beside the calculated
// pattern, drawn mirrored below it, matched peak by peak with the score and its sentence, and a
// table of the pairs. Without a list the window is as it always was.
#include <string>

#include "chem/PeakMatch.h"
#include "core/CellGrid.h"
#include "core/Controls.h"

namespace tess {

class Workspace;
struct TForm11;

namespace form11 {

// The per-peak table: a header row, then one row per calculated peak above the threshold and
// one per extra measured peak in the pattern's range.
struct MatchCol {
    enum : int {
        Calcd = 0,
        Measured = 1,
        Ppm = 2,
        PpmCorrected = 3,
        CalcdPercent = 4,
        MeasuredPercent = 5,
        Count = 6
    };
};

inline constexpr const char* kNoPeaksText =
    "No measured peaks: paste a peak list (m/z and intensity) or open one.";
inline constexpr const char* kNoClipboardText =
    "The clipboard holds no text: copy the peak list (two columns, m/z and intensity) first.";

struct MeasuredPeaks {
    bool loaded = false;
    chem::PeakList peaks;     // as read (profile data centroided), ascending m/z
    std::string source;       // "the clipboard" or the file's name
    std::string reading;      // what was read and how (ReadingSummary)
    EditBox Tolerance{"10"};  // ppm
    // The match against the pattern drawn, made again at every redraw.
    bool matched = false;
    chem::MatchReport report;
    std::string calculatedFrom;  // which masses the calculated side has
    std::string Sentence;        // the score sentence, or why there is none
    CellGrid Table{MatchCol::Count, 1};
};

// How the sentence names a formula at a charge: "[Ru(bpy)3] (charge 2+)".
std::string IonName(const std::string& formula, int charge);

// The pattern drawn as calculated peaks for the match: every bin of the calculation window with
// an intensity, at its m/z for the charge of the window. `from` says which masses were used.
chem::CalculatedPattern CalculatedOfWindow(const Workspace& ws, std::string* from = nullptr);

// Reads `text` as a peak list (profile recognised against the window's charge) and keeps it in
// place of the list before, then redraws. A list that cannot be read throws InOutError naming
// the line, and the list before stays.
void LoadMeasuredText(Workspace& ws, const std::string& text, const std::string& source);
// "Paste Peaks": the clipboard's text.
void PastePeaksClick(Workspace& ws);
// "Open Peaks...": the file at `path`.
void OpenPeaksClick(Workspace& ws, const std::string& path);
// "Clear Peaks": the window as without a list.
void ClearPeaksClick(Workspace& ws);
// "Copy" beside the sentence: the sentence, then the table, tab-separated.
void CopyMatchClick(Workspace& ws);
// The tolerance box was changed and applied: matched again and redrawn.
void MatchToleranceApply(Workspace& ws);

// Matches the list against the pattern as it is now and fills the sentence and the table. Never
// throws: a tolerance that is no positive number, or no pattern, is said in the sentence. Called
// by every redraw.
void UpdateMatch(Workspace& ws);

// The sentence and the table as text for the clipboard.
std::string MatchText(const TForm11& f);

}  // namespace form11

}  // namespace tess
