#pragma once
// File > Save Normal and Save Special: the pattern as text for a spreadsheet or plotting program.
// Both write the bins mz - span .. mz + span (span: the significant bins of the last drawing) with
// their masses for the whole formula (not divided by the charge) and their intensities.
#include <string>

namespace tess {

class Workspace;

namespace form11 {

// One line per bin: mass (%8.2f), tab, intensity (%7.3f); full stop, CR LF, no header.
// The worked example (bins 71, 73, 75 at 100, 66.667, 11.111; fw 71, wcal 72) starts with
// "   67.00\t  0.000".
std::string SaveNormalText(const Workspace& ws);
// Two lines per bin, the k-th bin (from 0) in column k + 1: mass, k + 1 tabs, "0"; then mass,
// k + 1 tabs, intensity. A plotting program reading each column as a series draws one stick each.
std::string SaveSpecialText(const Workspace& ws);

// The largest pattern file the save commands write. Save Special puts every bin in a column of
// its own, so its size grows with the square of the bins: 2,000 bins make 4 MB, 10,000 bins
// 100 MB (already more columns than a spreadsheet shows), 100,000 bins 10 GB.
inline constexpr long long kMaxPatternFileBytes = 200LL * 1000 * 1000;

// The exact size of the file a save would write now (beyond the limit, a lower bound).
long long PatternFileBytes(const Workspace& ws, bool special);

// The two commands: a file larger than kMaxPatternFileBytes is refused before the dialog; the
// dialog; a file Tessaline reads itself (WhyNotAUserFile) is refused; an existing file is
// replaced only when the user answers "Replace" to "The file already exists!!!!"; then the
// file is written line by line under a temporary name and put in place at once, so that a
// failed (or cancelled) write leaves an existing file as it was.
void SaveNormal1Click(Workspace& ws);
void Save1Click(Workspace& ws);

}  // namespace form11

}  // namespace tess
