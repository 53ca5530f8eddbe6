#pragma once
// The pattern as a table for spreadsheets and scripts: the File > Export Table... CSV, the text
// that Copy puts beside the picture, and the command line's pattern output. Unlike the two
// described save formats these hold the plot's positions (m/z, charge applied) and a header.
#include <string>

namespace tess {

class Workspace;

namespace form11 {

// Which bins a table holds.
enum class TableRows {
    Plotted,      // every bin of the plotting window mz - span .. mz + span, as drawn
    Significant,  // every bin of the calculation window above 0.001 %, in ascending order
};

struct TableFormat {
    char separator = ',';
    const char* lineEnd = "\r\n";
    // Only bins whose intensity exceeds this (percent); below 0 keeps every bin of the rows.
    double threshold = -1;
};

// Header "m/z,intensity_percent,bin,nominal_mass,mz", then one row per bin: m/z = mass / |z|
// with 4 decimals (the described position of the plot), the intensity with 6 significant digits,
// the bin number, the nominal mass of the ion on that bin (the sum of its isotopes' mass
// numbers, not divided by the charge) and the bin's exact centroid m/z with 6 decimals, electrons
// taken into account; always a full stop as decimal separator. The last two stay empty without
// exact masses (ExactMassState::problem says why), the centroid also for a bin too weak to
// carry one. The worked example (bins 71, 73, 75 at 100, 66.667, 11.111; fw 71, wcal 72) at
// charge 1 gives for its plotted bins 68 .. 74 the rows "67.0000,0,68,," .. "70.0000,100,71,,"
// .. "72.0000,66.6667,73,,", "73.0000,0,74,,". Throws DivisionByZero for charge 0.
std::string PatternTable(const Workspace& ws, TableRows rows, const TableFormat& format = {});

// File > Export Table...: the CSV of `rows` written to `path` (replaced whole, as every file the
// program writes). Before a pattern has been drawn it says so and writes nothing.
void ExportTable(Workspace& ws, const std::string& path, TableRows rows);

// True when a pattern has been calculated and drawn, so that it can be exported; otherwise
// shows the "no pattern yet" message and returns false.
bool ExportReady(Workspace& ws);

}  // namespace form11

}  // namespace tess
