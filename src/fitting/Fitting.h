#pragma once
// Fitting a formula to elemental-analysis results: the found/calculated tables of the fitting
// window, the two "Found" dialogs and the least-squares optimiser.
//
// Worked example: C 12.011, H 1.008, O 15.999; line 1 C6H6 x 1, line 2 H2O x 0.5 (fw 87.1215).
// Found_Matching gives unit weights 78.114 and 9.0075 and unit "Calcd (%)" 89.6609906854221
// and 10.3390093145779. With line 2 "Selected" and 10 % found for it, Optimize tries the Scales
// 0.51, 0.501, 0.492, 0.483, 0.474, 0.4821, ... and leaves 0.481781874497327 after 74 trials;
// line 2 then reads 9.99996592151995 %.
#include <cstdint>
#include <functional>

namespace tess {

class Workspace;

// What a command that stops before doing anything says, and why: one sentence each.
inline constexpr const char* kNothingSelectedMessage =
    "Nothing to optimize because no formula line is marked \"Selected\": double-click the Opt "
    "cell of each line whose Scale should be fitted, then press Optimize again.";
inline constexpr const char* kNothingFoundMessage =
    "Nothing to optimize because no found value is entered: click a Found cell, enter the "
    "percentage found by analysis, then press Optimize again.";
inline constexpr const char* kEmptyFormulaMessage =
    "Nothing to match because the formula is empty: place a fragment in the first formula line "
    "(click it, or choose Add_Fragment), then choose Found_Matching again.";
// Cancel in Optimize's progress dialog.
inline constexpr const char* kCancelledMessage =
    "Optimize was cancelled: the formula keeps the Scales reached so far (the line being fitted "
    "its last trial value), and the deviation tables are not updated.";

namespace form1 {
// Menu Found_Matching: copies the formula and the results into the fitting window (recomputing
// the unit percentages, not the composition) and shows it. While the first formula line is empty
// it changes nothing and says how to start (kEmptyFormulaMessage).
void FoundMatching1Click(Workspace& ws);
// The optimiser's refresh: composition calculation, then the fitting window's calculated columns.
void OptCalcClick(Workspace& ws);
// The second half of it: the data tables' Scale, Composition and Calcd columns from the formula
// and the results as the last composition calculation left them.
void CopyCalculatedColumns(Workspace& ws);
}  // namespace form1

namespace form8 {
// Column 3 of the unit data table: each unit row's share of the formula weight in %, from
// Scale x sum(atomic weight x atoms per unit) / Weight. Throws DivisionByZero for a Weight of 0.
void CalcUnitW(Workspace& ws);
// Another found column for the units ("Found2 (%)", ...) or for the elements ("Found4 (%)", ...).
void MoreFoundAboveClick(Workspace& ws);
void MoreFoundBelowClick(Workspace& ws);

// Unit data table events, in the order the table sends them: select, mouse press (screen
// position of the press), click; a double click follows the click.
void StringGrid1SelectCell(Workspace& ws, int col, int row);
void StringGrid1MouseDown(Workspace& ws, int screenX, int screenY);
void StringGrid1Click(Workspace& ws);     // opens Form9 on a found cell
void StringGrid1DblClick(Workspace& ws);  // toggles "Selected" in column 0
// Element data table; it has no double-click action (elements are never fitted).
void StringGrid2SelectCell(Workspace& ws, int col, int row);
void StringGrid2MouseDown(Workspace& ws, int screenX, int screenY);
void StringGrid2Click(Workspace& ws);  // opens Form10 on a found cell

// Button "Optimize": fits the Scale of every "Selected" line, one line after the other, to all
// found values of both tables (sum of squared relative deviations), then writes the deviation
// tables and the final sum into Squares. Without a marked line or a found value it changes nothing
// and says what is missing. With Correlate_with_MS ticked the isotope hand-off runs once, after
// the deviation tables, with the final formula. Reports progress after every trial; Cancel stops
// the run there (Cancelled, kCancelledMessage).
void OptimizeClick(Workspace& ws);

// What a fit may cost and a window into it, for tests and benchmarks.
struct OptimizeLimits {
    // Steps allowed for one line before the run stops with TooLarge (a Scale that walks off
    // without the objective ever settling would otherwise hold the program for hours).
    std::int64_t maxStepsPerLine = 1'000'000;
    // Called after every trial Scale has been written, recalculated and scored (Squares shows its
    // objective), with its formula row.
    std::function<void(int row)> afterTrial;
};
void OptimizeClick(Workspace& ws, const OptimizeLimits& limits);

// Scales written outside Optimize (Apply best fit, a nearest formula): the recalculation and the
// tables that Optimize's end writes (OptCalc, Squares, both deviation tables), so that every table
// and Squares show the formula's Scales. Unlike Optimize it does not stop at a found value that is
// not a number or 0: Squares is left empty then, and so is that value's deviation cell, as is
// every deviation cell without a found value.
void ShowScales(Workspace& ws);
// After any command: when the formula's Scales changed while its lines stayed the ones the data
// tables were filled for (same rows, same compositions), the tables follow: their calculated
// columns (the command calculated the composition), and, when a fit's result is on show (Squares
// no longer holds its initial text), Squares and the deviation tables as ShowScales writes them.
// Returns whether they followed. Lines placed, replaced or removed still need Found_Matching. Never
// throws: Scales the unit percentages cannot be calculated for (a formula weight of 0) leave the
// tables out of date.
bool FollowScales(Workspace& ws);
}  // namespace form8

namespace form9 {
// OK: the typed text goes into the unit data table's found cell selected now, and the dialog hides.
void OK1Click(Workspace& ws);
}  // namespace form9

namespace form10 {
// OK: the same for the element data table.
void OK1Click(Workspace& ws);
}  // namespace form10

}  // namespace tess
