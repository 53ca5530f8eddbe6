// The verdict's road through the windows, offscreen: [Ru(bpy)3]Cl2·nH2O from the shipped data set
// (Ru from metals, bpy x 3 from ligands, Cl x 2 from counterions, water from solvents), found
// C 48.10, H 4.88, N 11.20 typed into the Found dialog, the water marked "Selected", Optimize
// (water ≈ 6.03 with its standard error), the verdict, the half-step formulas with 6 H2O first,
// applying it by a double click, and Copy Analysis:
//   Anal. Calcd for C30H36Cl2N6O6Ru: C, 48.13; H, 4.85; N, 11.23. Found: C, 48.10; H, 4.88;
//   N, 11.20.
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QTableView>
#include <QtTest>
#include <filesystem>

#include "Binding.h"
#include "GridClicks.h"
#include "GridView.h"
#include "Locale.h"
#include "Recording.h"
#include "VerdictPanel.h"
#include "composition/Editing.h"
#include "fragments/Library.h"

using namespace tess;
using tess::ui::GridView;

namespace {

using testing::cellText;
using testing::clickCell;
using testing::doubleClickCell;

// A fragment of the shipped groups (Kestra.ini lists metals, ligands, counterions, solvents) on a
// new formula line, as Add_Fragment, the library's selectors and its OK leave it.
void place(ui::App& app, int group, const std::string& name) {
    app.runCommand([&] {
        Workspace& ws = app.ws;
        form1::StringGrid1SelectCell(
            ws, 1, ws.Form1.SpinEdit2.Value() > 0 ? ws.Form1.SpinEdit2.Value() : 1);
        form1::AddFragment1Click(ws);
        ws.Form3.SpinEdit1.SetValue(group);
        for (int f = 1; f <= ws.Form3.SpinEdit2.Value() + 200; ++f) {
            ws.Form3.SpinEdit2.SetValue(f);
            if (Trim(ws.Form3.Fragment.Text) == name) break;
        }
        QVERIFY2(Trim(ws.Form3.Fragment.Text) == name, name.c_str());
        form3::OKClick(ws);
    });
}

// The amount dialog on a line's Scale.
void setScale(ui::App& app, int row, const std::string& scale) {
    app.runCommand([&] {
        form1::StringGrid1SelectCell(app.ws, 0, row);
        app.ws.Form2.Edit1.Text = scale;
        form2::OK1Click(app.ws);
    });
}

void typeFound(ui::App& app, GridView* elements, int row, int col, const QString& value) {
    clickCell(elements, row, col);
    QWidget* found = app.window(10);
    QVERIFY(found->isVisible());
    auto* edit = found->findChild<QLineEdit*>(QStringLiteral("Edit1"));
    edit->selectAll();
    QTest::keyClicks(edit, value);
    QTest::mouseClick(found->findChild<QPushButton*>(QStringLiteral("OK1")), Qt::LeftButton);
}

int elementRow(GridView* elements, const QString& symbol) {
    for (int r = 1; r < elements->model()->rowCount(); ++r)
        if (cellText(elements, r, 0) == symbol) return r;
    return -1;
}

QString modelText(QTableView* t, int row, int col) {
    return t->model()->index(row, col).data().toString();
}

// The verdict table lists the found elements in the element data table's order.
int verdictRow(QTableView* t, const QString& symbol) {
    for (int r = 0; r < t->model()->rowCount(); ++r)
        if (modelText(t, r, 0) == symbol) return r;
    return -1;
}

}  // namespace

class VerdictRoadTest : public QObject {
    Q_OBJECT

  private slots:
    void init() { tess::testing::UsePointDecimals(); }

    void rutheniumTrisBipyridineHydrate() {
        testing::TempDir dir;
        std::filesystem::copy(TESSALINE_DATAFILES_DIR, dir.path(),
                              std::filesystem::copy_options::recursive);
        ui::App app(dir.path());
        std::vector<std::string> messages;
        app.platform.messageHook = [&](const std::string& m) { messages.push_back(m); };
        app.platform.sleepHook = [](int) {};

        place(app, 1, "Ru");
        place(app, 2, "bpy");
        place(app, 3, "Cl");
        place(app, 4, "water");
        setScale(app, 2, "3");
        setScale(app, 3, "2");
        QVERIFY2(messages.empty(), messages.empty() ? "" : messages.front().c_str());
        QCOMPARE(QString::fromStdString(app.ws.Form1.Weight.Text), QStringLiteral("658.549"));

        for (QAction* a : static_cast<QMainWindow*>(app.window(1))->menuBar()->actions())
            if (a->text() == QStringLiteral("Found_Matching")) a->trigger();
        QWidget* fitting = app.window(8);
        QVERIFY(fitting->isVisible());
        auto* units = fitting->findChild<GridView*>(QStringLiteral("StringGrid1"));
        auto* elements = fitting->findChild<GridView*>(QStringLiteral("StringGrid2"));
        auto* panel = fitting->findChild<ui::VerdictPanel*>(QStringLiteral("Verdict"));
        QVERIFY(units && elements && panel);
        auto* summary = panel->findChild<QLabel*>(QStringLiteral("VerdictSummary"));
        QVERIFY(summary->text().startsWith(QStringLiteral("Enter found values")));

        typeFound(app, elements, elementRow(elements, "C"), 3, QStringLiteral("48.10"));
        typeFound(app, elements, elementRow(elements, "H"), 3, QStringLiteral("4.88"));
        typeFound(app, elements, elementRow(elements, "N"), 3, QStringLiteral("11.20"));
        // One water: the found values are far from the calculated ones.
        QVERIFY2(summary->text().startsWith(QStringLiteral("Fails the \u00b10.4 criterion")),
                 qPrintable(summary->text()));
        auto* table = panel->findChild<QTableView*>(QStringLiteral("VerdictTable"));
        const int c = verdictRow(table, QStringLiteral("C"));
        QVERIFY(c >= 0);
        QCOMPARE(modelText(table, c, 1), QStringLiteral("54.72"));  // 100 * 360.33 / 658.549
        QCOMPARE(table->model()->index(c, 3).data(Qt::BackgroundRole).value<QColor>().red(), 0xf8);

        doubleClickCell(units, 4, 0);
        QCOMPARE(cellText(units, 4, 0), QStringLiteral("Selected"));
        // The least-squares best fit is there at once, before any Optimize, and offered.
        auto* statistics = panel->findChild<QLabel*>(QStringLiteral("FitStatistics"));
        QVERIFY2(statistics->text().contains(QStringLiteral("water: Scale 6.132 (6.13229965551)")),
                 qPrintable(statistics->text()));
        auto* bestLine = panel->findChild<QLabel*>(QStringLiteral("BestFitLine"));
        auto* applyBest = panel->findChild<QPushButton*>(QStringLiteral("ApplyBestFit"));
        QVERIFY(bestLine && applyBest);
        QCOMPARE(bestLine->text(),
                 QStringLiteral("The formula has 1; the least-squares best fit is 6.13 \u00b1 0.06 "
                                "(6.1323): 5.1323 higher. Largest |Calcd \u2212 Found|: 6.62 (C) "
                                "at the formula's Scale, 0.12 (C) at the best fit."));
        QVERIFY(applyBest->isVisibleTo(panel));

        QTest::mouseClick(fitting->findChild<QPushButton*>(QStringLiteral("Optimize")),
                          Qt::LeftButton);
        QVERIFY2(messages.empty(), messages.empty() ? "" : messages.front().c_str());
        const double water = QString::fromStdString(app.ws.Form1.StringGrid1.Cell(0, 4)).toDouble();
        QVERIFY2(std::fabs(water - 6.03) < 0.005, qPrintable(QString::number(water, 'g', 15)));
        // The walk stops at 6.0273, away from the best fit: said, by how much, and offered.
        QCOMPARE(bestLine->text(),
                 QStringLiteral("Optimize stopped at 6.0273; the least-squares best fit is 6.13 "
                                "\u00b1 0.06 (6.1323): 0.105 higher. Largest |Calcd \u2212 Found|: "
                                "0.03 (H) at Optimize's Scale, 0.12 (C) at the best fit. Optimize "
                                "stops where a step no longer changes a shown percentage; the best "
                                "fit minimises the same sum at full precision."));
        auto* deviations = fitting->findChild<GridView*>(QStringLiteral("StringGrid4"));
        auto* squares = fitting->findChild<QLineEdit*>(QStringLiteral("Squares"));
        const QString walkedSquares = squares->text();
        QVERIFY(applyBest->isVisibleTo(panel));
        QVERIFY2(statistics->text().contains(QStringLiteral("water: Scale 6.132 (6.132")),
                 qPrintable(statistics->text()));
        QVERIFY2(statistics->text().contains(QStringLiteral("standard error 0.0")),
                 qPrintable(statistics->text()));
        QVERIFY(statistics->text().contains(QStringLiteral("2 degrees of freedom")));
        QVERIFY2(summary->text().startsWith(QStringLiteral("Passes the \u00b10.4 criterion")),
                 qPrintable(summary->text()));
        QCOMPARE(table->model()->index(c, 3).data(Qt::BackgroundRole).value<QColor>().green(),
                 0xf0);

        // Apply best fit: the formula takes the least-squares Scale, and the offer goes. Every
        // table, Squares and the verdict show it (C 47.98, H 4.87, N 11.19 at 6.1323 waters).
        QTest::mouseClick(applyBest, Qt::LeftButton);
        QCOMPARE(QString::fromStdString(app.ws.Form1.StringGrid1.Cell(0, 4)),
                 QStringLiteral("6.13229965551"));
        QCOMPARE(cellText(units, 4, 1), QStringLiteral("6.13229965551"));
        QVERIFY(!applyBest->isVisibleTo(panel));
        QVERIFY(summary->text().startsWith(QStringLiteral("Passes")));
        QVERIFY(squares->text() != walkedSquares);
        // One sign: the deviation table and the verdict's Δ column, both calculated minus found,
        // and their headers say so.
        QCOMPARE(table->model()->headerData(3, Qt::Horizontal).toString(),
                 QStringLiteral("\u03941 (Calcd \u2212 Found)"));
        QCOMPARE(deviations->model()->index(0, 0).data().toString(),
                 QStringLiteral("Calcd \u2212 Found"));
        for (const auto& [symbol, deviation] :
             {std::pair<QString, QString>{QStringLiteral("C"), QStringLiteral("-0.12")},
              {QStringLiteral("H"), QStringLiteral("-0.01")},
              {QStringLiteral("N"), QStringLiteral("-0.01")}}) {
            QCOMPARE(cellText(deviations, elementRow(elements, symbol), 0), deviation);
            QCOMPARE(modelText(table, verdictRow(table, symbol), 3), deviation);
        }

        // The half-step formulas: 6 H2O first and passing, 6.5 and 5.5 failing.
        auto* step = panel->findChild<QComboBox*>(QStringLiteral("Step"));
        step->setCurrentIndex(step->findText(QStringLiteral("0.5")));
        auto* alternatives = panel->findChild<QTableView*>(QStringLiteral("Alternatives"));
        QCOMPARE(alternatives->model()->rowCount(), 3);
        QCOMPARE(modelText(alternatives, 0, 0), QStringLiteral("C30H36Cl2N6O6Ru"));
        QCOMPARE(modelText(alternatives, 0, 1), QStringLiteral("6 \u00d7 water"));
        const int last = alternatives->model()->columnCount() - 1;
        QCOMPARE(modelText(alternatives, 0, last), QStringLiteral("passes"));
        QCOMPARE(modelText(alternatives, 1, 1), QStringLiteral("6.5 \u00d7 water"));
        QCOMPARE(modelText(alternatives, 1, last), QStringLiteral("fails"));
        QCOMPARE(modelText(alternatives, 2, 1), QStringLiteral("5.5 \u00d7 water"));

        // A double click applies it: the formula line, the weight and the tables follow.
        const QPoint p = alternatives->visualRect(alternatives->model()->index(0, 1)).center();
        QTest::mouseClick(alternatives->viewport(), Qt::LeftButton, {}, p);
        QTest::mouseDClick(alternatives->viewport(), Qt::LeftButton, {}, p);
        QCOMPARE(QString::fromStdString(app.ws.Form1.StringGrid1.Cell(0, 4)), QStringLiteral("6"));
        QCOMPARE(QString::fromStdString(app.ws.Form1.Weight.Text), QStringLiteral("748.624"));
        QCOMPARE(cellText(elements, elementRow(elements, "C"), 2), QStringLiteral("48.13"));
        QCOMPARE(modelText(table, c, 1), QStringLiteral("48.13"));
        QVERIFY(summary->text().startsWith(QStringLiteral("Passes")));

        const QString expected = QStringLiteral(
            "Anal. Calcd for C30H36Cl2N6O6Ru: C, 48.13; H, 4.85; N, 11.23. "
            "Found: C, 48.10; H, 4.88; N, 11.20.");
        auto* text = panel->findChild<QLineEdit*>(QStringLiteral("AnalysisText"));
        QCOMPARE(text->text(), expected);
        QGuiApplication::clipboard()->clear();
        QTest::mouseClick(panel->findChild<QPushButton*>(QStringLiteral("CopyAnalysis")),
                          Qt::LeftButton);
        QCOMPARE(QGuiApplication::clipboard()->text(), expected);

        // The solvate form, since the water is the fitted line.
        auto* form = panel->findChild<QComboBox*>(QStringLiteral("AnalysisForm"));
        QVERIFY(form->isEnabled());
        form->setCurrentIndex(1);
        QCOMPARE(text->text(),
                 QStringLiteral("Anal. Calcd for C30H24Cl2N6Ru\u00b76H2O: C, 48.13; H, 4.85; "
                                "N, 11.23. Found: C, 48.10; H, 4.88; N, 11.20."));
        QVERIFY2(messages.empty(), messages.empty() ? "" : messages.front().c_str());
    }
};

QTEST_MAIN(VerdictRoadTest)
#include "VerdictRoadTest.moc"
