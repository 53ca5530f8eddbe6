#pragma once
// The verdict over the fitting window's tables: the tables read into a verdict::Input, the best
// fit and a nearest formula written back into the formula, and the panel's report. The
// computation itself is chem/Verdict.h.
#include <optional>
#include <string>
#include <vector>

#include "chem/Verdict.h"

namespace tess {

class Workspace;

namespace verdict {

// Reads the tables. A Scale, count or atomic weight that is not a number throws ConversionError
// naming its place, as the composition calculation would; found texts never throw.
Input ReadInput(const Workspace& ws);

// Writes the best fit's Scales (12 significant digits, FittedScaleText) into the selected formula
// rows and recalculates as Apply of a nearest formula does (form8::ShowScales: the composition,
// the data tables, Squares and the deviation tables).
void ApplyBestFit(Workspace& ws, const BestFit& best);

// Writes the combination's Scales into the formula table and recalculates (form8::ShowScales).
void ApplyAlternative(Workspace& ws, const Alternatives& alts, int index);

// ---- The panel's state and everything it shows ------------------------------------------------

// What the user chose and what the last fit was. The statistics belong to a fit: they are shown
// while the selected lines, their Scales and the found values are as Optimize left them.
struct State {
    std::optional<std::string> fit;  // FitSignature right after the last Optimize
    long double step = 1;            // whole molecules unless the user asks for halves or quarters
    int determination = 0;
    bool solvate = false;
};
std::string FitSignature(const Workspace& ws);
// After Optimize has run to its end.
void NoteOptimized(const Workspace& ws, State& state);

struct Report {
    std::string problem;      // the tables cannot be read (the platform's text)
    Table table;              // of the formula as it stands (the one that will be published)
    bool fitCurrent = false;  // the Scales are as Optimize left them
    BestFit best;
    // The statistics at the best fit when there is one (statisticsAtBest), else at the formula's
    // Scales, where they say why there is no best fit.
    Statistics statistics;
    bool statisticsAtBest = false;
    std::string statisticsNote;  // why no statistics are shown
    // Where the formula's Scales (Optimize's, while they stand) and the best fit differ, when a
    // Scale differs at the four decimals shown (offerBestFit): "Optimize stopped at 7.0029; the
    // least-squares best fit is 5.7 ± 0.9 (5.7057): 1.2972 lower. Largest |Calcd − Found|: 0.40
    // (H) at Optimize's Scale, 1.48 (C) at the best fit. Optimize stops where ..."
    // The statistics and the nearest formulas are those of the best fit.
    std::string bestFitLine;
    bool offerBestFit = false;
    Alternatives alternatives;     // ranked around the best fit when there is one
    std::string alternativesNote;  // around what they are ranked
    Analysis analysis;             // of the best-ranked nearest formula, when lines are selected
    std::string analysisNote;      // which formula the line is written for
};
// Never throws: a table that cannot be read gives a report with only `problem`.
Report MakeReport(const Workspace& ws, const State& state);

}  // namespace verdict
}  // namespace tess
