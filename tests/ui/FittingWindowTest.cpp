// The fitting window as a chemist uses it: Found_Matching from the main window's menu, a found
// value typed into the "Found" dialog, a line marked "Selected" by a double click, Optimize, and
// the fitted Scale in the main window. Data: the described worked example (C 12.011, H 1.008,
// O 15.999; C6H6 x 1, H2O x 0.5; 10 % found for the water gives a Scale near 0.48178), placed
// straight into the main window's tables.
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

#include "Binding.h"
#include "GridClicks.h"
#include "GridView.h"
#include "Locale.h"
#include "Recording.h"
#include "VerdictPanel.h"
#include "composition/Calculate.h"
#include "fitting/Forms.h"
#include "fitting/Verdict.h"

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

    // The verdict under the tables is made again only when something it reads changed (an
    // isotope click changes nothing of it): each table it reads, changed between two commands,
    // still shows at the next one, as the report of the tables as they are says.
    void verdictFollowsEveryTableItReads() {
        testing::TempDir dir;
        ui::App app(dir.path());
        app.platform.messageHook = [](const std::string&) {};
        placeWorkedExample(app);
        foundMatching(app);
        QWidget* fitting = app.window(8);
        auto* panel = fitting->findChild<ui::VerdictPanel*>(QStringLiteral("Verdict"));
        QVERIFY(panel);
        auto* summary = panel->findChild<QLabel*>(QStringLiteral("VerdictSummary"));
        auto* table = panel->findChild<QTableView*>(QStringLiteral("VerdictTable"));
        auto* statistics = panel->findChild<QLabel*>(QStringLiteral("FitStatistics"));
        QVERIFY(summary && table && statistics);
        TForm8& f8 = app.ws.Form8;
        int carbon = -1;
        for (int r = 1; r < f8.StringGrid2.RowCount(); ++r)
            if (f8.StringGrid2.Cell(form8::ElementCol::Elem, r) == "C") carbon = r;
        QVERIFY(carbon > 0);

        // What the panel shows against the report of the tables as they are now.
        auto expectShown = [&](const char* step) {
            const verdict::Report rep = verdict::MakeReport(app.ws, verdict::State{});
            QVERIFY2(rep.problem.empty(), step);
            QVERIFY2(summary->text() == QString::fromStdString(rep.table.summary), step);
            QVERIFY2(table->model()->rowCount() == static_cast<int>(rep.table.rows.size()), step);
            for (size_t i = 0; i < rep.table.rows.size(); ++i)
                QVERIFY2(table->model()->index(static_cast<int>(i), 1).data().toString() ==
                             QString::fromStdString(rep.table.rows[i].calcdText),
                         step);
        };
        auto shownText = [&] {
            QString t = summary->text() + QLatin1Char('|') + statistics->text();
            for (int r = 0; r < table->model()->rowCount(); ++r)
                t += QLatin1Char('|') + table->model()->index(r, 1).data().toString();
            return t;
        };
        struct Change {
            const char* step;
            std::function<void()> make;
        };
        const Change changes[] = {
            {"found C typed into the element data",
             [&] { f8.StringGrid2.SetCell(form8::ElementCol::FirstFound, carbon, "80.00"); }},
            {"the weight of C in the element table",
             [&] { app.ws.Form1.StringGrid2.SetCell(1, 2, "13.011"); }},
            {"the count of C in line 1", [&] { app.ws.Form1.StringGrid3.SetCell(1, 1, "7"); }},
            {"the Scale of line 2", [&] { app.ws.Form1.StringGrid1.SetCell(0, 2, "2"); }},
            {"the water marked Selected in the unit data",
             [&] { f8.StringGrid1.SetCell(form8::UnitCol::Opt, 2, "Selected"); }},
        };
        for (const Change& c : changes) {
            const QString before = shownText();
            c.make();
            app.runCommand([] {});
            expectShown(c.step);
            QVERIFY2(shownText() != before, c.step);
        }
        QVERIFY(summary->text().startsWith(QStringLiteral("Fails")));
        QCOMPARE(statistics->text().contains(QStringLiteral("Mark the lines")), false);

        // A command of the isotope window alone leaves every text as it was.
        const QString shown = summary->text() + statistics->text();
        app.runCommand([&] { app.ws.Form11.SpinEdit2.SetValue(3); });
        QCOMPARE(summary->text() + statistics->text(), shown);
        expectShown("after an isotope-window command");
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
