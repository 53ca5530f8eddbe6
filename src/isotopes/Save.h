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

// The two commands: save dialog, "The file already exists!!!!" when the name is taken, then the
// whole file is replaced at once, so a failed write leaves an existing file as it was.
void SaveNormal1Click(Workspace& ws);
void Save1Click(Workspace& ws);

}  // namespace form11

}  // namespace tess
