// The fitting window as a chemist uses it: Found_Matching from the main window's menu, a found
// value typed into the "Found" dialog, a line marked "Selected" by a double click, Optimize, and
// the fitted Scale in the main window. Data: the described worked example (C 12.011, H 1.008,
// O 15.999; C6H6 x 1, H2O x 0.5; 10 % found for the water gives a Scale near 0.48178), placed
// straight into the main window's tables.
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QtTest>

#include "Binding.h"
#include "GridClicks.h"
#include "GridView.h"
#include "Locale.h"
#include "Recording.h"
#include "composition/Calculate.h"

using namespace tess;
using tess::ui::GridView;

namespace {

using testing::cellText;
using testing::clickCell;
using testing::doubleClickCell;

void placeWorkedExample(ui::App& app) {
    TForm1& f = app.ws.Form1;
    const char* symbols[] = {"C", "H", "O"};
    const char* weights[] = {"12.011", "1.008", "15.999"};
    for (CellGrid* g : {&f.StringGrid2, &f.StringGrid3, &f.StringGrid4}) g->SetColCount(4);
    app.ws.nelem = 3;
    for (int k = 1; k <= 3; ++k) {
        f.StringGrid2.SetCell(k, 0, std::to_string(k));
        f.StringGrid2.SetCell(k, 1, symbols[k - 1]);
        f.StringGrid2.SetCell(k, 2, weights[k - 1]);
    }
    f.StringGrid1.SetRowCount(3);
    f.StringGrid3.SetRowCount(3);
    const char* row1[] = {"1", "C6H6", "benzene"};
    const char* row2[] = {"0.5", "H2O", "water"};
    for (int c = 0; c < 3; ++c) {
        f.StringGrid1.SetCell(c, 1, row1[c]);
        f.StringGrid1.SetCell(c, 2, row2[c]);
    }
    const char* counts1[] = {"6", "6", "0"};
    const char* counts2[] = {"0", "2", "1"};
    for (int k = 1; k <= 3; ++k) {
        f.StringGrid3.SetCell(k, 1, counts1[k - 1]);
        f.StringGrid3.SetCell(k, 2, counts2[k - 1]);
    }
    app.runCommand([&] { form1::Calculate1Click(app.ws); });
}

void foundMatching(ui::App& app) {
    for (QAction* a : static_cast<QMainWindow*>(app.window(1))->menuBar()->actions())
        if (a->text() == QStringLiteral("Found_Matching")) a->trigger();
}

}  // namespace

class FittingWindowTest : public QObject {
    Q_OBJECT

  private slots:
    void init() { tess::testing::UsePointDecimals(); }

    void fitsTheWaterOfTheWorkedExample() {
        testing::TempDir dir;
        ui::App app(dir.path());
        std::vector<std::string> messages;
        app.platform.messageHook = [&](const std::string& m) { messages.push_back(m); };
        placeWorkedExample(app);
        QWidget* fitting = app.window(8);
        QVERIFY(!fitting->isVisible());

        foundMatching(app);
        QVERIFY(fitting->isVisible());
        QCOMPARE(fitting->windowTitle(),
                 QStringLiteral("Experimental Data Obtained for Elements and Fragments"));
        auto* units = fitting->findChild<GridView*>(QStringLiteral("StringGrid1"));
        auto* elements = fitting->findChild<GridView*>(QStringLiteral("StringGrid2"));
        QVERIFY(units && elements);
        // No fixed header row: the headers are row 0 of the table.
        QCOMPARE(cellText(units, 0, 4), QStringLiteral("Found1 (%)"));
        QCOMPARE(cellText(units, 2, 2), QStringLiteral("H2O"));
        QVERIFY(cellText(units, 2, 3).startsWith(QStringLiteral("10.339")));
        QCOMPARE(cellText(elements, 1, 2), QStringLiteral("82.72"));

        // The found value through the dialog, which opens beside the clicked cell.
        QWidget* found = app.window(9);
        clickCell(units, 2, 4);
        QVERIFY(found->isVisible());
        QVERIFY(testing::besideCell(found, units, 2, 4));
        auto* edit = found->findChild<QLineEdit*>(QStringLiteral("Edit1"));
        QCOMPARE(edit->text(), QString());
        edit->selectAll();
        QTest::keyClicks(edit, QStringLiteral("10"));
        QTest::mouseClick(found->findChild<QPushButton*>(QStringLiteral("OK1")), Qt::LeftButton);
        QVERIFY(!found->isVisible());
        QCOMPARE(cellText(units, 2, 4), QStringLiteral("10"));

        // "Selected" by a double click on the line's Opt cell; a click there opens nothing.
        doubleClickCell(units, 2, 0);
        QCOMPARE(cellText(units, 2, 0), QStringLiteral("Selected"));
        QVERIFY(!found->isVisible());

        QTest::mouseClick(fitting->findChild<QPushButton*>(QStringLiteral("Optimize")),
                          Qt::LeftButton);
        QVERIFY2(messages.empty(), messages.empty() ? "" : messages.front().c_str());

        // The fitted Scale in the main window's formula table (under its fixed header row).
        auto* formula = app.window(1)->findChild<GridView*>(QStringLiteral("StringGrid1"));
        const double scale = cellText(formula, 1, 0).toDouble();
        QVERIFY2(std::fabs(scale - 0.48178) < 1e-5, qPrintable(cellText(formula, 1, 0)));
        QCOMPARE(cellText(units, 2, 1), cellText(formula, 1, 0));
        QVERIFY(std::fabs(cellText(units, 2, 3).toDouble() - 9.99997) < 2e-5);
        auto* squares = fitting->findChild<QLineEdit*>(QStringLiteral("Squares"));
        bool ok = false;
        squares->text().toDouble(&ok);
        QVERIFY2(ok, qPrintable(squares->text()));
        auto* deviations = fitting->findChild<GridView*>(QStringLiteral("StringGrid3"));
        QVERIFY(cellText(deviations, 2, 0).startsWith(QStringLiteral("-")));
    }

    void elementDialogMoreColumnsAndClosing() {
        testing::TempDir dir;
        ui::App app(dir.path());
        std::vector<std::string> messages;
        app.platform.messageHook = [&](const std::string& m) { messages.push_back(m); };
        placeWorkedExample(app);
        foundMatching(app);
        QWidget* fitting = app.window(8);
        auto* elements = fitting->findChild<GridView*>(QStringLiteral("StringGrid2"));
        QWidget* found = app.window(10);

        clickCell(elements, 1, 2);  // Calcd (%) of C: nothing opens
        QVERIFY(!found->isVisible());
        clickCell(elements, 0, 3);  // header row: nothing opens
        QVERIFY(!found->isVisible());

        QTest::mouseClick(fitting->findChild<QPushButton*>(QStringLiteral("MoreFoundBelow")),
                          Qt::LeftButton);
        QCOMPARE(elements->model()->columnCount(), 7);
        QCOMPARE(cellText(elements, 0, 6), QStringLiteral("Found4 (%)"));
        clickCell(elements, 1, 6);
        QVERIFY(found->isVisible());
        auto* edit = found->findChild<QLineEdit*>(QStringLiteral("Edit1"));
        edit->selectAll();
        QTest::keyClicks(edit, QStringLiteral("82.5"));
        QTest::keyClick(edit, Qt::Key_Return);
        QVERIFY(!found->isVisible());
        QCOMPARE(cellText(elements, 1, 6), QStringLiteral("82.5"));

        // A double click on the element table changes nothing.
        doubleClickCell(elements, 1, 0);
        QCOMPARE(cellText(elements, 1, 0), QStringLiteral("C"));

        // Closing hides the window and keeps what was typed for the next Found_Matching.
        found->close();
        fitting->close();
        QVERIFY(!fitting->isVisible());
        QVERIFY(!app.ws.Form8.Window.Visible);
        foundMatching(app);
        QVERIFY(fitting->isVisible());
        QCOMPARE(cellText(elements, 1, 6), QStringLiteral("82.5"));
        QVERIFY(messages.empty());
    }
};

QTEST_MAIN(FittingWindowTest)
#include "FittingWindowTest.moc"
