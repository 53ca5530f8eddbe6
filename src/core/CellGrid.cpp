#include "core/CellGrid.h"

#include <stdexcept>

namespace tess {

namespace {
const std::string kEmpty;

void checkSize(int n) {
    if (n < 0) throw std::invalid_argument("negative table size");
}
}  // namespace

CellGrid::CellGrid(int cols, int rows) : cols_(cols), rows_(rows) {
    checkSize(cols);
    checkSize(rows);
    cells_.resize(static_cast<size_t>(cols) * rows);
}

void CellGrid::SetColCount(int cols) {
    checkSize(cols);
    if (cols == cols_) return;
    std::vector<std::string> cells(static_cast<size_t>(cols) * rows_);
    const int keep = std::min(cols, cols_);
    for (int r = 0; r < rows_; ++r)
        for (int c = 0; c < keep; ++c)
            cells[static_cast<size_t>(r) * cols + c] =
                std::move(cells_[static_cast<size_t>(r) * cols_ + c]);
    cells_ = std::move(cells);
    cols_ = cols;
    ++revision_;
}

void CellGrid::SetRowCount(int rows) {
    checkSize(rows);
    if (rows == rows_) return;
    cells_.resize(static_cast<size_t>(cols_) * rows);
    rows_ = rows;
    ++revision_;
}

const std::string& CellGrid::Empty() { return kEmpty; }

void CellGrid::SetCell(int col, int row, std::string text) {
    if (!Contains(col, row)) return;
    cells_[static_cast<size_t>(row) * cols_ + col] = std::move(text);
    ++revision_;
}

}  // namespace tess
