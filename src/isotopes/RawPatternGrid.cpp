/*
 * Keeps a copy of the pattern's occupied slice, set by Assign, and makes texts from it only when
 * Cell reads a row through Value.
 */
#include "isotopes/RawPatternGrid.h"

#include <algorithm>

#include "core/NumberText.h"

namespace tess {

double RawPatternGrid::Value(int row) const {
    const long long i = static_cast<long long>(row) - first_;
    if (i < 0 || i >= static_cast<long long>(values_.size())) return 0.0;
    return values_[static_cast<size_t>(i)];
}

std::string RawPatternGrid::Cell(int col, int row) const {
    // Row 0 is the fixed header row and stays empty.
    if (!filled_ || row < 1 || row >= rows_ || col < 0 || col > 2) return {};
    if (col == 0) return IntToStr(row);
    const double v = Value(row);
    if (col == 1) return ValueText18(v);
    return v != 0 ? "Calcd" : "";
}

void RawPatternGrid::Assign(const std::vector<double>& mc, long long lo, long long hi) {
    const long long n = static_cast<long long>(mc.size());
    lo = std::max(lo, 0LL);
    // An empty mc gives hi = -1, which leads to the clearing branch.
    hi = std::min(hi, n - 1);
    if (lo <= hi) {
        // With lo..hi = 71..75 five values are kept and first_ becomes 71, so Value(73) reads
        // values_[2].
        values_.assign(mc.begin() + lo, mc.begin() + hi + 1);
        first_ = lo;
    } else {
        values_.clear();
        first_ = 0;
    }
    rows_ = static_cast<int>(n);
    filled_ = true;
    ++revision_;
}

}  // namespace tess
