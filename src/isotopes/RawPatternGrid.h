#pragma once
// The isotope window's raw-pattern table: one row per bin of the pattern array, bin r in row r,
// column 0 the bin number, column 1 its value in 18 decimals, column 2 "Calcd" for a non-zero
// value. A large formula has hundreds of thousands of bins, so the table keeps the numbers of the
// last pass and makes a row's texts only when someone reads them.
#include <string>
#include <vector>

#include "core/CellGrid.h"

namespace tess {

class RawPatternGrid final : public GridSource {
  public:
    int ColCount() const { return 3; }
    int RowCount() const { return rows_; }
    // The texts of a cell; outside the table, and before the first pattern, empty.
    std::string Cell(int col, int row) const;
    // The number behind row `row` (0 outside the pattern).
    double Value(int row) const;

    // Shows `mc` as it stands: row count mc.size(), row r = bin r. Bins outside lo..hi must be 0;
    // only lo..hi are copied, so a rewrite costs the width of the pattern, not of the array.
    void Assign(const std::vector<double>& mc, long long lo, long long hi);

    int colCount() const override { return ColCount(); }
    int rowCount() const override { return rows_; }
    std::string text(int col, int row) const override { return Cell(col, row); }
    unsigned long long revision() const override { return revision_; }

  private:
    int rows_ = 2;
    bool filled_ = false;
    long long first_ = 0;         // bin of values_[0]
    std::vector<double> values_;  // bins first_ .. first_ + size - 1; all others are 0
    unsigned long long revision_ = 0;
};

}  // namespace tess
