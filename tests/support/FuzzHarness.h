#pragma once
// One run of each outside-data reader on bytes from a fuzzer. The fuzz targets (tools/fuzz) call
// these; ./test replays every input the fuzzers ever found a fault with (tests/fixtures/fuzz).
// A reader may refuse its input with a PlatformError; anything else escaping, a crash, a hang or
// a sanitizer report is a fault.
#include <string>
#include <vector>

namespace tess::fuzz {

// Splits an input at the marker lines "@@@" into its files.
std::vector<std::string> SplitParts(const std::string& bytes);

// Kestra.ini, the element table (elems.txt) and the first group (g1.txt), loaded through the
// lazy-load guard in a scratch folder.
void RunInitialize(const std::string& bytes);
// A group file read into a loaded three-element library, then shown as its fragments would be.
void RunGroupFile(const std::string& bytes);
// An abundance file used by the pattern calculation of a fixed formula (C6H6Cl).
void RunAbundance(const std::string& bytes);
// The text-to-number conversions and the number texts of what they give.
void RunNumbers(const std::string& bytes);
// A worksheet file read and opened into a loaded three-element program (C, H, O; one group). What
// opens must save to a text that opens to the same text again.
void RunWorksheet(const std::string& bytes);

// A typed formula read against a small fixed library: it reads or is refused with a position; every
// line it gives is a positive amount within the limit.
void RunFormula(const std::string& bytes);

}  // namespace tess::fuzz
