#pragma once
// The formula as chemists read it: the Hill system order.
#include <string>
#include <vector>

#include "chem/Hill.h"

namespace tess {

class Workspace;

// The Hill formula of symbols and counts is chem::HillFormula (chem/Hill.h).
using chem::HillFormula;

// The Hill formula of the main window's current composition: the totals row of the totals table
// over the symbols of the element list. A total that is not a number (a table as designed, before
// any calculation) counts as 0.
std::string HillFormula(const Workspace& ws);

}  // namespace tess
