#include "core/CellGrid.h"

#include <atomic>
#include <stdexcept>

namespace tess {

namespace {
const std::string kEmpty;

void checkSize(int n) {
    if (n < 0) throw std::invalid_argument("negative table size");
}

// Every new table and every change gets a revision that no table has had before, so that an equal
// revision means equal contents, also between a table and a copy of it: undo tells a command that
// changed nothing by its tables' revisions, without comparing thousands of cells. Each thread takes
// revisions from a block of its own, so that a change costs no atomic operation.
unsigned long long NextRevision() {
    constexpr unsigned long long kBlock = 1ULL << 20;
    static std::atomic<unsigned long long> blocks{0};
    thread_local unsigned long long next = 0, end = 0;
    if (next == end) {
        next = (blocks.fetch_add(1, std::memory_order_relaxed) + 1) * kBlock;
        end = next + kBlock;
    }
    return next++;
}
}  // namespace

CellGrid::CellGrid(int cols, int rows) : cols_(cols), rows_(rows), revision_(NextRevision()) {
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
    revision_ = NextRevision();
}

void CellGrid::SetRowCount(int rows) {
    checkSize(rows);
    if (rows == rows_) return;
    cells_.resize(static_cast<size_t>(cols_) * rows);
    rows_ = rows;
    revision_ = NextRevision();
}

const std::string& CellGrid::Empty() { return kEmpty; }

void CellGrid::SetCell(int col, int row, std::string text) {
    if (!Contains(col, row)) return;
    std::string& cell = cells_[static_cast<size_t>(row) * cols_ + col];
    // The same text again is no change: views, undo and caches keyed by the revision keep what
    // they have (a calculation of an unchanged formula writes every cell as it was).
    if (cell == text) return;
    cell = std::move(text);
    revision_ = NextRevision();
}

}  // namespace tess
