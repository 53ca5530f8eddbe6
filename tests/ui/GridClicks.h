#pragma once
// Reading and clicking the cells of a grid view as a user does, for the binding tests.
#include <QtTest>

#include "GridView.h"

namespace tess::testing {

inline QString cellText(ui::GridView* g, int row, int col) {
    return g->model()->index(row, col).data().toString();
}

inline void clickCell(ui::GridView* g, int row, int col) {
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {},
                      g->visualRect(g->model()->index(row, col)).center());
}

// A double click comes after the click of its first press, as on the desktop.
inline void doubleClickCell(ui::GridView* g, int row, int col) {
    const QPoint p = g->visualRect(g->model()->index(row, col)).center();
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, p);
    QTest::mouseDClick(g->viewport(), Qt::LeftButton, {}, p);
}

// A dialog opened by a click on a cell stands right beside the cell, below or above it, and
// leaves the cell itself in view.
inline bool besideCell(QWidget* dialog, ui::GridView* g, int row, int col) {
    const QRect r = g->visualRect(g->model()->index(row, col));
    const QRect cell(g->viewport()->mapToGlobal(r.topLeft()), r.size());
    const QRect d = dialog->frameGeometry();
    const int gap = std::min(std::abs(d.top() - cell.bottom()), std::abs(cell.top() - d.bottom()));
    return !d.intersects(cell) && gap <= 8;
}

}  // namespace tess::testing
