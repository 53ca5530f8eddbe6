#pragma once
// A table of text cells addressed (column, row) from 0. Every table of every window is one; numbers
// live in it as text and are converted on every use.
#include <string>
#include <vector>

namespace tess {

// What a view needs to show a table. CellGrid is one; a table whose texts are made on demand
// (the raw isotope pattern, hundreds of thousands of rows) can be another.
class GridSource {
  public:
    virtual ~GridSource() = default;
    virtual int colCount() const = 0;
    virtual int rowCount() const = 0;
    virtual std::string text(int col, int row) const = 0;
    // Bumped on every change, so that a view can tell whether it must refresh.
    virtual unsigned long long revision() const = 0;
};

class CellGrid final : public GridSource {
  public:
    CellGrid(int cols, int rows);

    int ColCount() const { return cols_; }
    int RowCount() const { return rows_; }
    // Growing keeps the cells and adds empty ones; shrinking drops the cells beyond the new size.
    void SetColCount(int cols);
    void SetRowCount(int rows);

    // Reading outside the table gives empty text, as the platform's grids do; writing outside it
    // is dropped (nothing shows or reads such a cell).
    const std::string& Cell(int col, int row) const {
        if (!Contains(col, row)) return Empty();
        return cells_[static_cast<size_t>(row) * cols_ + col];
    }
    void SetCell(int col, int row, std::string text);
    bool Contains(int col, int row) const {
        return col >= 0 && row >= 0 && col < cols_ && row < rows_;
    }

    int colCount() const override { return cols_; }
    int rowCount() const override { return rows_; }
    std::string text(int col, int row) const override { return Cell(col, row); }
    unsigned long long revision() const override { return revision_; }

  private:
    static const std::string& Empty();

    int cols_;
    int rows_;
    std::vector<std::string> cells_;  // row-major: row r holds cells_[r*cols_ .. r*cols_+cols_-1]
    unsigned long long revision_ = 0;
};

}  // namespace tess
