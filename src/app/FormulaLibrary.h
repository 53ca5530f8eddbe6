#pragma once
// The typed formula reader's view of the windows' data: the element list as loaded and every
// group file Kestra.ini lists, read from disk (the library window's table and its unsaved edits
// are not used) through the workspace's cache of group files.
#include "chem/Formula.h"

namespace tess {

class Workspace;

// The window models name the typed reader's values as their own.
using chem::FormulaError;
using chem::FormulaLibrary;
using chem::FormulaLine;
using chem::FormulaReading;
using chem::kMaxAtoms;
using chem::kMaxBracketDepth;
using chem::kMaxFormulaBytes;
using chem::ParseFormula;
using chem::ReadFormula;

chem::FormulaLibrary FormulaLibraryOf(const Workspace& ws);

}  // namespace tess
