#include "composition/HandOff.h"

#include "app/Workspace.h"

namespace tess::form1 {

void Mass_SpecClick(Workspace&) {}

}  // namespace tess::form1
