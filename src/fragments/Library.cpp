#include "fragments/Library.h"

#include "app/Workspace.h"

namespace tess {

std::string CompositionText(const CellGrid&, int, int, const CellGrid&, int) { return {}; }

namespace form3 {
void SpinEdit1Change(Workspace&) {}
void SpinEdit2Change(Workspace&) {}
}  // namespace form3

}  // namespace tess
