// Edit > Undo and Redo over a chemist's session in the real windows: three fragments placed, a
// Scale changed, Found_Matching with a found value and a "Selected" mark, a formula line deleted
// in the library, a fragment removed from the library's table. After every command the windows'
// texts are noted; undoing the commands one by one must show each earlier state again, in the
// windows exactly as in the models, and redoing them must come back the same way. Data:
// tests/fixtures/fragments (group 1 solvents: benzene, methane, ethanol, water, acetone).
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QtTest>
#include <functional>

#include "Binding.h"
#include "GridClicks.h"
#include "GridView.h"
#include "LibrarySession.h"
#include "Locale.h"
#include "Recording.h"

using namespace tess;
using tess::ui::GridView;

namespace {

using testing::cellText;
using testing::clickCell;
using testing::doubleClickCell;

QAction* menuAction(ui::App& app, const QString& name) {
    auto* a = app.window(1)->findChild<QAction*>(name);
    if (!a) qFatal("no action %s", qPrintable(name));
    return a;
}

void triggerMenu(ui::App& app, const QString& text) {
    for (QAction* a : static_cast<QMainWindow*>(app.window(1))->menuBar()->actions())
        if (QString(a->text()).remove(QLatin1Char('&')) == text) a->trigger();
}

// What a table shows, row by row, as its view has it.
QStringList viewRows(GridView* g) {
    QStringList rows;
    rows << QStringLiteral("%1x%2").arg(g->model()->rowCount()).arg(g->model()->columnCount());
    for (int r = 0; r < g->model()->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < g->model()->columnCount(); ++c) cells << cellText(g, r, c);
        rows << cells.join(QLatin1Char('|'));
    }
    return rows;
}

// The same from the table itself, without the rows the view keeps as its header.
QStringList modelRows(const CellGrid& g, int fixedRows, int fixedCols) {
    QStringList rows;
    rows << QStringLiteral("%1x%2").arg(g.RowCount() - fixedRows).arg(g.ColCount() - fixedCols);
    for (int r = fixedRows; r < g.RowCount(); ++r) {
        QStringList cells;
        for (int c = fixedCols; c < g.ColCount(); ++c)
            cells << QString::fromStdString(g.Cell(c, r));
        rows << cells.join(QLatin1Char('|'));
    }
    return rows;
}

struct Screen {
    QStringList texts;
    bool operator==(const Screen&) const = default;
};

// Every text undo is about, read from the windows; each table is checked against its model on
// the way, so that a view out of step with its model fails here.
Screen screen(ui::App& app) {
    Screen s;
    struct Table {
        int window;
        const char* name;
        const CellGrid* grid;
        int fixedRows, fixedCols;
    } tables[] = {
        {1, "StringGrid1", &app.ws.Form1.StringGrid1, 1, 0},
        {1, "StringGrid3", &app.ws.Form1.StringGrid3, 1, 0},
        {1, "StringGrid4", &app.ws.Form1.StringGrid4, 1, 0},
        {1, "StringGrid5", &app.ws.Form1.StringGrid5, 1, 0},
        {3, "StringGrid1", &app.ws.Form3.StringGrid1, 1, 1},
        {3, "StringGrid2", &app.ws.Form3.StringGrid2, 0, 0},
        {8, "StringGrid1", &app.ws.Form8.StringGrid1, 0, 0},
        {8, "StringGrid2", &app.ws.Form8.StringGrid2, 0, 0},
    };
    for (const Table& t : tables) {
        auto* g = app.window(t.window)->findChild<GridView*>(QString::fromLatin1(t.name));
        if (!g) qFatal("no table %s", t.name);
        const QStringList shown = viewRows(g);
        const QStringList held = modelRows(*t.grid, t.fixedRows, t.fixedCols);
        if (shown != held)
            qWarning("window %d, %s shows\n%s\nbut holds\n%s", t.window, t.name,
                     qPrintable(shown.join('\n')), qPrintable(held.join('\n')));
        s.texts << QStringLiteral("%1/%2").arg(t.window).arg(t.name) << shown;
        if (shown != held) s.texts << QStringLiteral("OUT OF STEP");
    }
    for (auto [window, name] : {std::pair{1, "Weight"}, {3, "Fragment"}, {3, "Composition"}}) {
        auto* e = app.window(window)->findChild<QLineEdit*>(QString::fromLatin1(name));
        s.texts << QStringLiteral("%1/%2=%3").arg(window).arg(name, e->text());
    }
    return s;
}

}  // namespace

class UndoTest : public QObject {
    Q_OBJECT

  private slots:
    void init() { tess::testing::UsePointDecimals(); }

    void everyCommandTakenBackAndDoneAgain() {
        testing::LibrarySession s;
        ui::App& app = s.app;
        QWidget* library = app.window(3);
        auto* formula = app.window(1)->findChild<GridView*>(QStringLiteral("StringGrid1"));
        auto* table = library->findChild<GridView*>(QStringLiteral("StringGrid2"));
        QAction* undo = menuAction(app, QStringLiteral("Undo"));
        QAction* redo = menuAction(app, QStringLiteral("Redo"));
        QVERIFY(undo->shortcuts().contains(QKeySequence(Qt::CTRL | Qt::Key_Z)));
        QVERIFY(redo->shortcuts().contains(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)));
        QVERIFY(redo->shortcuts().contains(QKeySequence(Qt::CTRL | Qt::Key_Y)));
        QVERIFY(!undo->isEnabled());

        // Each command with the windows just before and just after it.
        std::vector<Screen> before, after;
        std::vector<QString> names;
        const auto command = [&](const QString& name, const std::function<void()>& act) {
            before.push_back(screen(app));
            act();
            QVERIFY2(s.messages.empty(), s.messages.empty() ? "" : s.messages.front().c_str());
            QCOMPARE(undo->text(), QStringLiteral("&Undo ") + name);
            QVERIFY(undo->isEnabled());
            QVERIFY(!redo->isEnabled());
            after.push_back(screen(app));
            names.push_back(name);
        };
        const auto ok = [&] {
            QTest::mouseClick(library->findChild<QPushButton*>(QStringLiteral("OK")),
                              Qt::LeftButton);
        };

        // Loading the data files is no command to undo: the first click only opens the library.
        clickCell(formula, 0, 1);
        QVERIFY(library->isVisible());
        QVERIFY(!undo->isEnabled());
        doubleClickCell(table, 2, 0);
        command(QStringLiteral("Place ethanol in line 1"), ok);
        command(QStringLiteral("Add line 2"), [&] { triggerMenu(app, "Add_Fragment"); });
        doubleClickCell(table, 3, 0);
        command(QStringLiteral("Place water in line 2"), ok);
        command(QStringLiteral("Add line 3"), [&] { triggerMenu(app, "Add_Fragment"); });
        doubleClickCell(table, 0, 0);
        command(QStringLiteral("Place benzene in line 3"), ok);

        // The Scale of water through the amount dialog.
        clickCell(formula, 1, 0);
        auto* amount = app.window(2);
        auto* edit = amount->findChild<QLineEdit*>(QStringLiteral("Edit1"));
        edit->selectAll();
        QTest::keyClicks(edit, QStringLiteral("0.5"));
        command(QStringLiteral("Change Scale of line 2"), [&] {
            QTest::mouseClick(amount->findChild<QPushButton*>(QStringLiteral("OK1")),
                              Qt::LeftButton);
        });

        // The fitting window: its tables, a found value for water and its "Selected" mark.
        command(QStringLiteral("Found_Matching"), [&] { triggerMenu(app, "Found_Matching"); });
        auto* units = app.window(8)->findChild<GridView*>(QStringLiteral("StringGrid1"));
        clickCell(units, 2, 4);
        auto* found = app.window(9)->findChild<QLineEdit*>(QStringLiteral("Edit1"));
        found->selectAll();
        QTest::keyClicks(found, QStringLiteral("10.50"));
        command(QStringLiteral("Enter found for line 2"), [&] {
            QTest::mouseClick(app.window(9)->findChild<QPushButton*>(QStringLiteral("OK1")),
                              Qt::LeftButton);
        });
        clickCell(units, 2, 0);
        command(QStringLiteral("Select line 2"), [&] { doubleClickCell(units, 2, 0); });
        QCOMPARE(cellText(units, 2, 0), QStringLiteral("Selected"));

        // Line 3 deleted from the library, then a fragment removed from the group's table.
        clickCell(formula, 2, 1);
        command(QStringLiteral("Delete line 3"), [&] {
            QTest::mouseClick(library->findChild<QPushButton*>(QStringLiteral("Delete")),
                              Qt::LeftButton);
        });
        clickCell(formula, 0, 1);
        clickCell(table, 4, 0);
        command(QStringLiteral("Remove fragment 5 (acetone)"), [&] {
            QTest::mouseClick(library->findChild<QPushButton*>(QStringLiteral("Remove")),
                              Qt::LeftButton);
        });

        // Back, one command at a time, to the state after the load.
        auto* status = static_cast<QMainWindow*>(app.window(1))->statusBar();
        for (size_t i = names.size(); i-- > 0;) {
            QCOMPARE(undo->text(), QStringLiteral("&Undo ") + names[i]);
            undo->trigger();
            QVERIFY(s.messages.empty());
            QCOMPARE(status->currentMessage(), QStringLiteral("Undone: ") + names[i] + ".");
            QCOMPARE(redo->text(), QStringLiteral("&Redo ") + names[i]);
            const Screen now = screen(app);
            QVERIFY2(now == before[i], qPrintable(QStringLiteral("after undoing ") + names[i] +
                                                  "\n" + now.texts.join('\n') + "\nexpected\n" +
                                                  before[i].texts.join('\n')));
        }
        QVERIFY(!undo->isEnabled());
        QCOMPARE(undo->text(), QStringLiteral("&Undo"));
        // The dialogs opened on the states taken back are closed.
        QVERIFY(!app.window(2)->isVisible());
        QVERIFY(!app.window(9)->isVisible());

        // And forward again.
        for (size_t i = 0; i < names.size(); ++i) {
            QCOMPARE(redo->text(), QStringLiteral("&Redo ") + names[i]);
            redo->trigger();
            QCOMPARE(status->currentMessage(), QStringLiteral("Redone: ") + names[i] + ".");
            QVERIFY2(screen(app) == after[i],
                     qPrintable(QStringLiteral("after redoing ") + names[i]));
        }
        QVERIFY(!redo->isEnabled());

        // A new command after an undo drops what could have been redone.
        undo->trigger();
        undo->trigger();
        QVERIFY(redo->isEnabled());
        clickCell(formula, 0, 0);
        edit->selectAll();
        QTest::keyClicks(edit, QStringLiteral("2"));
        QTest::mouseClick(amount->findChild<QPushButton*>(QStringLiteral("OK1")), Qt::LeftButton);
        QCOMPARE(undo->text(), QStringLiteral("&Undo Change Scale of line 1"));
        QVERIFY(!redo->isEnabled());
    }

    // The first formula built loads the data files in the same command; undo goes back to the
    // empty formula, not to a program without its data.
    void theFirstFormulaBuiltIsUndoneToo() {
        testing::LibrarySession s;
        ui::App& app = s.app;
        auto* box = app.window(1)->findChild<QLineEdit*>(QStringLiteral("FormulaBox"));
        auto* formula = app.window(1)->findChild<GridView*>(QStringLiteral("StringGrid1"));
        QTest::keyClicks(box, QStringLiteral("C2H6O"));
        QTest::keyClick(box, Qt::Key_Return);
        QVERIFY(s.messages.empty());
        QCOMPARE(formula->model()->rowCount(), 3);  // C, H, O
        QAction* undo = menuAction(app, QStringLiteral("Undo"));
        QCOMPARE(undo->text(), QStringLiteral("&Undo Build C2H6O"));
        const Screen built = screen(app);
        undo->trigger();
        QCOMPARE(formula->model()->rowCount(), 1);
        QCOMPARE(cellText(formula, 0, 1), QString());
        QVERIFY(screen(app) != built);
        QVERIFY(app.ws.init_check != 0);  // the data stay loaded
        menuAction(app, QStringLiteral("Redo"))->trigger();
        QVERIFY(screen(app) == built);
    }

    // Browsing the library is no command to undo; browsing away from unsaved edits is.
    void browsingIsNoCommandButLosingEditsIs() {
        testing::LibrarySession s;
        ui::App& app = s.app;
        QWidget* library = app.window(3);
        auto* formula = app.window(1)->findChild<GridView*>(QStringLiteral("StringGrid1"));
        auto* table = library->findChild<GridView*>(QStringLiteral("StringGrid2"));
        QAction* undo = menuAction(app, QStringLiteral("Undo"));
        clickCell(formula, 0, 1);
        clickCell(table, 1, 0);
        clickCell(table, 3, 0);
        auto* group = library->findChild<QSpinBox*>(QStringLiteral("SpinEdit1"));
        group->stepUp();  // ligands
        group->stepDown();
        QVERIFY(!undo->isEnabled());
        clickCell(table, 2, 0);  // ethanol

        // An edit stored with Update, then another group: the edit is gone from the table (the
        // group file was never written) and comes back with Undo.
        auto* name = library->findChild<QLineEdit*>(QStringLiteral("Fragment"));
        name->selectAll();
        QTest::keyClicks(name, QStringLiteral("ethyl alcohol"));
        QTest::mouseClick(library->findChild<QPushButton*>(QStringLiteral("Update")),
                          Qt::LeftButton);
        QCOMPARE(undo->text(), QStringLiteral("&Undo Update fragment 3 (ethyl_alcohol)"));
        group->stepUp();
        QCOMPARE(undo->text(), QStringLiteral("&Undo Choose group ligands.txt"));
        undo->trigger();
        QCOMPARE(cellText(table, 2, 0), QStringLiteral("ethyl_alcohol"));
        QCOMPARE(library->findChild<QLineEdit*>(QStringLiteral("Group"))->text(),
                 QStringLiteral("solvents.txt"));
        QCOMPARE(group->value(), 1);
        QVERIFY(s.messages.empty());
    }

    // SaveToFile says what it wrote in the window's status line; the write is no command to undo.
    void saveToFileSaysWhatItSaved() {
        testing::LibrarySession s;
        ui::App& app = s.app;
        QWidget* library = app.window(3);
        auto* formula = app.window(1)->findChild<GridView*>(QStringLiteral("StringGrid1"));
        clickCell(formula, 0, 1);
        QTest::mouseClick(library->findChild<QPushButton*>(QStringLiteral("Save")), Qt::LeftButton);
        QVERIFY(s.messages.empty());
        auto* hint = library->findChild<QLabel*>(QStringLiteral("Hint"));
        QCOMPARE(hint->text(), QStringLiteral("Saved solvents.txt: 5 fragments"));
        QVERIFY(!menuAction(app, QStringLiteral("Undo"))->isEnabled());
        // The next command brings the hint back.
        library->findChild<QSpinBox*>(QStringLiteral("SpinEdit2"))->stepUp();
        QVERIFY(hint->text() != QStringLiteral("Saved solvents.txt: 5 fragments"));
    }
};

QTEST_MAIN(UndoTest)
#include "UndoTest.moc"
