// Placeholder bodies; the fragment library work replaces them.
#include "composition/Editing.h"

#include "app/Workspace.h"

namespace tess {
namespace form1 {
void StringGrid1SelectCell(Workspace&, int, int) {}
void StringGrid1MouseDown(Workspace&, int, int) {}
void StringGrid1Click(Workspace&) {}
void AddFragment1Click(Workspace&) {}
void AddClick(Workspace&) {}
}  // namespace form1
namespace form2 {
void OK1Click(Workspace&) {}
}  // namespace form2
}  // namespace tess
