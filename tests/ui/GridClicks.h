#pragma once
// Reading and clicking the cells of a grid view as a user does, for the binding tests.
#include <QtTest>

#include "GridView.h"

namespace tess::testing {

inline QString cellText(ui::GridView* g, int row, int col) {
    return g->model()->index(row, col).data().toString();
}

inline void clickCell(ui::GridView* g, int row, int col) {
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(g->model()->index(row, col)).center());
}

// A double click comes after the click of its first press, as on the desktop.
inline void doubleClickCell(ui::GridView* g, int row, int col) {
    const QPoint p = g->visualRect(g->model()->index(row, col)).center();
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, p);
    QTest::mouseDClick(g->viewport(), Qt::LeftButton, {}, p);
}

}  // namespace tess::testing
