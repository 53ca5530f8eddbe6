#include "composition/Calculate.h"

#include "app/Workspace.h"

namespace tess::form1 {

void Calculate1Click(Workspace&) {}

}  // namespace tess::form1
