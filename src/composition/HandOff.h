#pragma once

namespace tess {

class Workspace;

namespace form1 {
// Mass_Spec: hands the calculated formula to the isotope window, computes its pattern and shows
// the window. Totals C 6, H 6 give the formula text C6H6; C 1, H 4 give C1H4.
void Mass_SpecClick(Workspace& ws);
}  // namespace form1

}  // namespace tess
