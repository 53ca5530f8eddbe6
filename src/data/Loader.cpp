#include "data/Loader.h"

#include "app/Workspace.h"

namespace tess {

namespace form1 {
void Initialize1Click(Workspace&) {}
}  // namespace form1

void LoadGroupFile(Workspace&, const std::string&) {}

}  // namespace tess
