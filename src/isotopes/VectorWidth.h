#pragma once
// The vector width the isotope window's pattern runs at (chem's loops take it as an argument): the
// widest the machine has, or the one named by the environment variable TESSALINE_VECTOR_WIDTH
// (512, 256 or 128) when the machine has it; benchmarks compare widths so.
#include <vector>

namespace tess {

// The vector widths this machine can run, widest first.
std::vector<int> ConvolutionVectorWidths();

// The width in use.
int ActiveVectorWidth();

// Tests run the pattern at every width: makes `bits` the width in use. False (and nothing changed)
// when the machine does not have it.
bool UseConvolutionVectorWidth(int bits);

}  // namespace tess
