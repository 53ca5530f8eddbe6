#include "isotopes/Plot.h"

#include "app/Workspace.h"

namespace tess::form11 {

void Spectrum1Click(Workspace&, RangeMode) {}
void SpinEdit1Change(Workspace&) {}
void SpinEdit2Change(Workspace&) {}

}  // namespace tess::form11
