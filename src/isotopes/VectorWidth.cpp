/*
 * Keeps one program-wide vector width, settled at the first query unless a caller sets it earlier,
 * and accepts only widths that chem lists for this machine.
 */
#include "isotopes/VectorWidth.h"

#include <algorithm>
#include <cstdlib>

#include "chem/ProductLoops.h"

namespace tess {

namespace {

bool Have(int bits) {
    const std::vector<int> widths = chem::ProductVectorWidths();
    return std::find(widths.begin(), widths.end(), bits) != widths.end();
}

int ChosenAtStart() {
    if (const char* env = std::getenv("TESSALINE_VECTOR_WIDTH")) {
        // atoi gives 0 for text with no leading number; a value Have rejects falls through to the
        // front entry, the widest.
        const int bits = std::atoi(env);
        if (Have(bits)) return bits;
    }
    return chem::ProductVectorWidths().front();
}

// 0 means not chosen yet; a successful UseConvolutionVectorWidth before the first query keeps the
// environment variable from being read.
int g_active = 0;

}  // namespace

std::vector<int> ConvolutionVectorWidths() { return chem::ProductVectorWidths(); }

int ActiveVectorWidth() {
    if (g_active == 0) g_active = ChosenAtStart();
    return g_active;
}

bool UseConvolutionVectorWidth(int bits) {
    if (!Have(bits)) return false;
    g_active = bits;
    return true;
}

}  // namespace tess
