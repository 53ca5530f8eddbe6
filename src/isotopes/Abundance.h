#pragma once
// The isotope abundance file and its viewer window.
//
// "abundances.txt" has one tab-separated line per element of the element table, in the same
// order: Width, the offsets p1..p9, the abundances x0..x9 in percent, the symbol. Chlorine (35.45,
// reference mass number 35) reads  2  2 0 .. 0  75.7647 24.2353 0 .. 0  Cl : 75.76 % at offset 0,
// 24.24 % two mass units higher.
#include <string>

#include "data/DataSet.h"

namespace tess {

class Workspace;
struct AbundanceFileStamp;

using data::kAbundanceFileName;
inline constexpr const char* kAbundanceCountMessage =
    "The numbers of atoms defined in elems.txt and abundance2.txt are not equal!!  They should be "
    "consistent to each other!!";
// A line never holds more fields than this; further fields are ignored.
inline constexpr int kMaxAbundanceFields = 100;

// Reads "abundances.txt" from the process's current directory into Form12.StringGrid1: row r
// holds the trimmed fields of line r, row 0 the header texts. Returns false after showing the
// line-count message when the file has not exactly nelem lines (the table is then unchanged);
// throws InOutError when the file cannot be read (the table is unchanged too). A file that has not
// changed since the last complete read (same device, inode, size and modification time, and the
// same nelem) is not read again: the table holds it already.
bool LoadAbundanceTable(Workspace& ws);

// The stamp of the data file `name` (bare, in the current folder) as it is now, checked against
// `nelem` elements; not valid when it cannot be taken, or when the file changed so recently that a
// further change could still leave the same stamp. `kept` itself when the data folder's watch
// vouches that nothing changed since it was taken.
AbundanceFileStamp FileStampOf(const Workspace& ws, const char* name, long long nelem,
                               const AbundanceFileStamp& kept);

using data::CheckAbundanceSum;
using data::kAbundanceSumTolerance;

namespace form11 {
// Option > ShowIsotopes (F9): shows the abundance window if hidden, hides it if shown.
void ShowIsotopes1Click(Workspace& ws);
}  // namespace form11

namespace form12 {
// Close: hides the abundance window; nothing when it is hidden already.
void Close1Click(Workspace& ws);
}  // namespace form12

}  // namespace tess
