#pragma once
// Reading the configuration list, the element table and the fragment group files.
#include <string>

namespace tess {

class Workspace;

namespace form1 {
// Loads Kestra.ini, the element table and the first group into the main window's and the
// fragment library's tables.
void Initialize1Click(Workspace& ws);
}  // namespace form1

// Reads the group file dirinfo0/name into the fragment library's fragment table and sets the
// highest value of its fragment selector.
void LoadGroupFile(Workspace& ws, const std::string& name);

}  // namespace tess
