// The table every window keeps its data in: growing keeps cells, shrinking drops them.
#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

#include "core/CellGrid.h"

namespace tess {
namespace {

CellGrid filled(int cols, int rows) {
    CellGrid g(cols, rows);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) g.SetCell(c, r, std::to_string(c) + "," + std::to_string(r));
    return g;
}

TEST(CellGrid, GrowingKeepsCellsAndAddsEmptyOnes) {
    CellGrid g = filled(2, 2);
    g.SetColCount(4);
    g.SetRowCount(3);
    EXPECT_EQ(g.ColCount(), 4);
    EXPECT_EQ(g.RowCount(), 3);
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 2; ++c)
            EXPECT_EQ(g.Cell(c, r), std::to_string(c) + "," + std::to_string(r));
    EXPECT_EQ(g.Cell(3, 1), "");
    EXPECT_EQ(g.Cell(0, 2), "");
}

// Cells beyond the new size are gone: growing again does not bring them back.
TEST(CellGrid, ShrinkingDropsCells) {
    struct Case {
        const char* name;
        bool cols;
    };
    for (const Case c : {Case{"columns", true}, Case{"rows", false}}) {
        SCOPED_TRACE(c.name);
        CellGrid g = filled(3, 3);
        if (c.cols) {
            g.SetColCount(1);
            g.SetColCount(3);
        } else {
            g.SetRowCount(1);
            g.SetRowCount(3);
        }
        EXPECT_EQ(g.Cell(0, 0), "0,0");
        EXPECT_EQ(g.Cell(c.cols ? 0 : 1, c.cols ? 1 : 0), c.cols ? "0,1" : "1,0");
        EXPECT_EQ(g.Cell(2, 2), "");
        EXPECT_EQ(g.Cell(c.cols ? 1 : 0, c.cols ? 0 : 1), "");
    }
}

TEST(CellGrid, OutsideReadsEmptyAndWritesAreDropped) {
    CellGrid g = filled(2, 2);
    const auto rev = g.revision();
    for (auto [c, r] : {std::pair{-1, 0}, {0, -1}, {2, 0}, {0, 2}}) {
        EXPECT_EQ(g.Cell(c, r), "");
        g.SetCell(c, r, "x");
    }
    EXPECT_EQ(g.revision(), rev);
    g.SetColCount(3);
    EXPECT_EQ(g.Cell(2, 0), "");
    EXPECT_GT(g.revision(), rev);
}

TEST(CellGrid, ZeroAndNegativeSizes) {
    CellGrid g(0, 0);
    EXPECT_EQ(g.Cell(0, 0), "");
    g.SetRowCount(2);
    g.SetColCount(1);
    g.SetCell(0, 1, "a");
    EXPECT_EQ(g.Cell(0, 1), "a");
    EXPECT_THROW(g.SetRowCount(-1), std::invalid_argument);
    EXPECT_THROW(CellGrid(-1, 1), std::invalid_argument);
    EXPECT_EQ(g.Cell(0, 1), "a");
}

// An equal revision means equal contents, between a table and its copies too: every table made
// and every change gets a revision no table had before, also on another thread.
TEST(CellGrid, ARevisionNamesOneContent) {
    CellGrid a(2, 2), b(2, 2);
    EXPECT_NE(a.revision(), b.revision());  // two tables, each empty: still two revisions
    a.SetCell(0, 0, "x");
    CellGrid copy = a;
    EXPECT_EQ(copy.revision(), a.revision());
    copy.SetCell(0, 0, "x");  // the same text written again changes nothing
    EXPECT_EQ(copy.revision(), a.revision());
    copy.SetCell(0, 0, "w");
    EXPECT_NE(copy.revision(), a.revision());
    copy.SetCell(0, 0, "x");  // back to the same text by a change: still another revision
    a.SetCell(1, 1, "y");
    EXPECT_NE(copy.revision(), a.revision());
    unsigned long long other = 0;
    std::thread([&] {
        CellGrid t(1, 1);
        t.SetCell(0, 0, "z");
        other = t.revision();
    }).join();
    EXPECT_NE(other, a.revision());
    EXPECT_NE(other, copy.revision());
    b = a;
    EXPECT_EQ(b.revision(), a.revision());
    EXPECT_EQ(b.Cell(1, 1), "y");
}

}  // namespace
}  // namespace tess
