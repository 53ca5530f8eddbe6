#include "isotopes/Pattern.h"

#include "app/Workspace.h"

namespace tess::form11 {

void CalculateClick(Workspace&) {}

}  // namespace tess::form11
