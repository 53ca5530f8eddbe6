#pragma once
// A worksheet between the file and the windows: what the windows hold, taken as a Worksheet value,
// and a Worksheet value put back into the windows. The file format is data/WorksheetFile.h.
#include <string>

#include "data/WorksheetFile.h"

namespace tess {

class Workspace;

// The worksheet of the program's current state. Formula lines that hold no fragment yet (added
// and never filled) are left out, and the found values typed beside them with them. Throws
// InOutError for a state that has no worksheet form (a count that is not a whole number, a group
// number that names no listed group).
Worksheet CaptureWorksheet(const Workspace& ws);

// Replaces the program's worksheet with `sheet` under the data set in use, then recalculates the
// composition and, when the worksheet has fitting data, fills the fitting window as Found_Matching
// does (its calculated columns from the recalculation) and puts the found values and "Selected"
// marks back. The deviation tables and Squares belong to a fit run and start empty. The data files
// must be loaded. An element that the element table lacks or a group file that is not listed
// throws WorksheetError naming all that is missing, before anything changes; a failure of the
// recalculation puts everything back as it was.
void ApplyWorksheet(Workspace& ws, const Worksheet& sheet, const std::string& fileName);

// The isotope pattern of an applied worksheet, when it had one or Correlate_with_MS is ticked:
// calculated as Mass_Spec does, then drawn over the worksheet's x range. A saved range that holds
// none of the pattern (the data set changed since) is not used: the pattern's own range is drawn
// and a message says so. Its failures are those of Mass_Spec and leave the worksheet opened.
void RestoreIsotopePattern(Workspace& ws, const Worksheet& sheet);

// The text a number read from a worksheet gets in a table cell: the general text in the user's
// notation when that reads back to the same double, else every digit needed to do so.
std::string WorksheetCellText(double x);

}  // namespace tess
