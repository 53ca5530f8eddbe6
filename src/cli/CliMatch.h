#pragma once
// tessaline-cli match: the output of a measured peak list against one or more ranked formulas.
#include <string>
#include <vector>

#include "chem/PeakMatch.h"

namespace tess::cli {

// One formula's block: its rank and score, the per-peak table and the sentence.
//
//   1. [Ru(bpy)3]Cl2 (charge 2+): score 0.996
//   calcd m/z   measured m/z  ppm     ppm-offset  calcd %  measured %
//   285.0552    285.0556      +1.5    -0.1        100.0    100.0
//   ...
//   Measured pattern matches [Ru(bpy)3]Cl2 (charge 2+): score 0.996, 10 of 10 peaks ...
std::string MatchPlain(const chem::MatchReport& r, int rank, const std::string& name);

// One JSON object on one line: formula, rank, charge, score, offset_ppm, matched (mz_calculated,
// mz_measured, ppm, ppm_corrected, intensity_calculated, intensity_measured),
// unmatched_calculated (mz, intensity), unmatched_measured (mz, intensity, in_window), line,
// the reading of the list and the masses of the calculated side, and warnings (how the formula
// and its charge were read). Texts go through the one JSON writer (cli/Json.h): UTF-8 always.
std::string MatchJson(const chem::MatchReport& r, int rank, const std::string& formula,
                      const std::string& reading, const std::string& calculatedFrom,
                      const std::vector<std::string>& warnings = {});

}  // namespace tess::cli
