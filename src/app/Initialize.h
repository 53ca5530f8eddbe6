#pragma once
// Loading the configuration list, the element table and the fragment group files into the
// windows' tables (the typed reading of the same files is data/DataSet.h).
#include <string>

#include "data/DataSet.h"

namespace tess {

class Workspace;

using data::kMaxElements;
using data::kMaxFragments;

namespace form1 {
// Loads Kestra.ini, the element table and the first group into the main window's and the
// fragment library's tables. With Kestra.ini = "elems.txt", "solvents.txt" and an element table
// whose first two lines are "Symbol<TAB>C<TAB>H" and "Weight<TAB>12.011<TAB>1.008": nelem 2,
// ngroup 1, groupf[1] "solvents.txt", and the fragment table holds solvents.txt.
// A missing Kestra.ini shows "Kestra.ini doest not exit!" and then fails on the group file of
// empty name, so the load is repeated by the next guarded command.
void Initialize1Click(Workspace& ws);
}  // namespace form1

// Reads the group file dirinfo0/name (ReadGroupFile) and fills the fragment library's fragment
// table from it, setting the highest value of its fragment selector. With nelem 3 (C, H, N), the
// line "6<TAB>6<TAB>0<TAB> benzene" gives the row benzene, 6, 6, 0; a count written 007 is stored
// as 7. A line with fewer or more than nelem counts, or a count that is not an integer, throws
// InOutError naming the file and the line; the rows read before it and the new row count stay.
void LoadGroupFile(Workspace& ws, const std::string& name);

}  // namespace tess
