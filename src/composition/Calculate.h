#pragma once

namespace tess {

class Workspace;

namespace form1 {
// The composition calculation: totals, formula weight, percentages and the results table from
// the formula table, the atom-count table and the element list. Runs after every change of the
// formula. Example: C 12.011, H 1.008, O 15.999; lines C6H6 x 1 and H2O x 0.5 give the totals
// C 6, H 7, O 0.5, fw 87.1215 and the percentages 82.72, 8.10 and 9.18.
void Calculate1Click(Workspace& ws);
}  // namespace form1

}  // namespace tess
