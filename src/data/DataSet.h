#pragma once
// A data folder read once into chem values, by explicit path: Kestra.ini (the element table's
// name, then one group file per line), the element table, every group file, abundances.txt and
// masses.txt. The command line and any other front end compute from this; the windows load the
// same files into their tables as described (app/Initialize.h), through the same readers.
//
// With the shipped folder: 120 elements (H is 1, C 6, Ru 44, D and T 119 and 120), the groups
// metals, ligands, counterions and solvents, 120 abundance lines and 120 mass lines.
#include <optional>
#include <string>
#include <vector>

#include "chem/Abundances.h"
#include "chem/ElementTable.h"
#include "chem/ExactMass.h"
#include "chem/Formula.h"
#include "core/Errors.h"

namespace tess::data {

inline constexpr const char* kConfigFileName = "Kestra.ini";
inline constexpr const char* kAbundanceFileName = "abundances.txt";

// The most elements an element table may define (TABs in its first line). The tables grow with
// the element list, so the limit only keeps a wrong file from building absurd tables; the
// periodic table with room for labelled isotopes fits many times over.
inline constexpr int kMaxElements = 1000;
// The most fragments one group file may hold.
inline constexpr int kMaxFragments = 100000;
// The most group files Kestra.ini may list.
inline constexpr int kMaxGroups = 100;

// Kestra.ini is not there: the folder is no data folder (yet).
struct NoConfigList : InOutError {
    using InOutError::InOutError;
};

struct DataSet {
    std::string folder;
    std::string elementTableName;  // line 1 of Kestra.ini
    char decimalSeparator = '.';   // of the element table's weights, used for every number read
    chem::ElementTable elements;
    chem::FormulaLibrary library;  // the same elements, and every group Kestra.ini lists
    // One line per element; empty with `abundanceFault` set when the file cannot be used.
    chem::AbundanceTable abundances;
    std::string abundanceFault;
    // One line per element, when masses.txt is there and reads whole; else `massesFault`.
    std::optional<std::vector<chem::SlotMasses>> masses;
    std::string massesFault;
};

// Reads the data folder `folder`. Throws NoConfigList when Kestra.ini is missing, and InOutError
// naming the file (and line) when Kestra.ini or the element table cannot be used: no element
// table named, no TAB-separated symbols, more than kMaxElements elements, a weight that is a
// number but not positive, more than kMaxGroups groups. Group files that do not read whole keep
// their fault in the library (named when a formula needs them); abundance and mass faults are
// kept in the data set (named when a pattern or a mass needs them). Never changes the current
// directory, never writes.
DataSet LoadDataSet(const std::string& folder);

// The decimal separator of an element table's weights line ("Weight<TAB>12.011<TAB>..."): ','
// when its fields hold a comma and no full stop, else '.'.
char WeightsDecimalSeparator(const std::string& weightsLine);

// Throws InOutError naming the line of abundances.txt (`row`, for the element `symbol`) and the
// sum, when the abundances of a line in use do not add up to 100 within the tolerance.
void CheckAbundanceSum(int row, const std::string& symbol, const double x[10]);

// How far the abundances x0..x9 of a line in use may add up away from 100 %. The reference
// compositions add up to 100 within 0.011 (their last digits are rounded); a damaged line (a
// digit lost or doubled, an isotope left out or written twice) is off by far more than this.
inline constexpr double kAbundanceSumTolerance = 0.5;

}  // namespace tess::data
