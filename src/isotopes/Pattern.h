#pragma once

namespace tess {

class Workspace;

namespace form11 {
// "Calculate": the unit-mass isotope pattern of the main window's current formula.
void CalculateClick(Workspace& ws);
}  // namespace form11

}  // namespace tess
